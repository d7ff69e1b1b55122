#pragma once
// What a row of a kind must hold before it is stored, written once per kind: the import checks
// every sheet row against the kind's table (its messages name the row, "第 3 行的编号为空！"),
// and the create and update routes check their body against the same table (the same message
// without the row, "编号不能为空"), so the two can never disagree.
//
//   using T = service::rules::For<dto::rsda::SaveTraining>;
//   const service::rules::Table<SaveTraining>& TrainingRules() {
//     static const service::rules::Table<SaveTraining> t{
//         T::Required(&SaveTraining::TrainingId, "培训编号"),
//         T::Date(&SaveTraining::StartTime, "开始时间")};
//     return t;
//   }
//   std::string refusal = TrainingRules().Refusal(db, body);            // a body; "" = stored
//   auto fault = TrainingRules().FirstFault(db, cellOf, rules::kPresence);  // a sheet row
//   if (fault) errors.Add(fault->AtRow(row.number));
//
// A rule names a member of the record by pointer; its key is the member's JSON key in the
// record's declaration, which is also the key by which an import finds the row's cell. A JSON
// body's typed members (dates, truth values, numbers) were read by the binder, which refuses what
// does not parse with its own message; the form rules check text members and sheet cells.

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/excel/importer.h"
#include "common/utils/parse_date.h"
#include "framework/dal/db.h"
#include "framework/dal/record.h"
#include "framework/dal/value.h"

namespace kv::service::rules {

enum class Check {
  Required,  // a value: a non-blank text, a date that is set, a number that is not zero
  Date,      // a text that is empty or reads as a date (utils::ParseDate)
  OneOf,     // a text that is empty or one of the listed values
  Person,    // the number of a stored person (the kind's lookup); an empty one passes
};

// Which rules a check runs: the presence rules (Required, Person), the form rules (Date, OneOf).
// An import runs its own row checks (a number taken, say) between the two. An update that keeps
// its row's stored person (kUpdate) leaves out the rules on the person's number: the Person rule
// and the Required rule of the same member.
enum Phase : unsigned {
  kRequired = 1u << 0,
  kPerson = 1u << 1,
  kForm = 1u << 2,
  kPresence = kRequired | kPerson,
  kUpdate = kRequired | kForm,
  kAll = kRequired | kPerson | kForm,
};

// One broken rule, worded for a sheet row or for a body.
struct Fault {
  Check check = Check::Required;
  std::string name;                   // the field as the messages name it
  std::string value;                  // Person: the number
  std::string allowed;                // OneOf: "是 或者 否"
  const char* personText = nullptr;   // Person: "编号 %s 在基础档案数据中不存在！"

  // "第 3 行的编号为空！", "第 3 行的 出生日期 格式不正确，请输入有效的日期格式！", ... (values
  // HTML-escaped, as every row message of an import's list)
  std::string AtRow(int row) const {
    if (check == Check::Person) {
      return excel::ImportMessage(std::string("第 %d 行的") + personText, row, value);
    }
    return excel::ImportMessage("第 %d 行的" + Format(false), row, name);
  }
  // "编号不能为空", "出生日期 格式不正确，请输入有效的日期格式！", ...
  std::string Alone() const {
    if (check == Check::Person) return excel::FormatMessage(personText, {value}, true);
    std::string format = Format(true);
    if (format.starts_with(' ')) format.erase(0, 1);
    return excel::FormatMessage(format, {name}, true);
  }

 private:
  // The message after "第 N 行的", the name as %s.
  std::string Format(bool alone) const {
    switch (check) {
      case Check::Required:
        return alone ? "%s不能为空" : "%s为空！";
      case Check::Date:
        return " %s 格式不正确，请输入有效的日期格式！";
      case Check::OneOf:
        return " %s 值不正确，只能为 " + allowed;
      case Check::Person:
        break;
    }
    return "";
  }
};

// Whether a stored person carries the number (the kind's notion of stored: active, or any).
using PersonLookup = bool (*)(dal::Db&, const std::string&);

template <typename R>
struct Rule {
  Check check = Check::Required;
  std::string_view key;   // the member's JSON key
  std::string_view name;  // the field in messages
  std::vector<std::string_view> allowed;
  PersonLookup person = nullptr;
  const char* personText = nullptr;
  std::function<bool(const R&)> missing;             // the member holds no value
  std::function<const std::string*(const R&)> text;  // the member's text; empty for a typed one

  Phase phase() const {
    switch (check) {
      case Check::Required:
        return kRequired;
      case Check::Person:
        return kPerson;
      default:
        return kForm;
    }
  }
};

// The rules over records of type R: For<R>::Required(&R::Bid, "编号"). A member of a base of R
// (the model a wire form inherits) is named by its own pointer.
template <typename R>
struct For {
  template <typename C, typename M>
  static Rule<R> Required(M C::*member, std::string_view name) {
    return Make(Check::Required, member, name);
  }
  // A required sheet cell whose member is a number: a body cannot tell an absent number from
  // zero, which is a value, so a body passes.
  template <typename C, typename M>
  static Rule<R> RequiredCell(M C::*member, std::string_view name) {
    Rule<R> r = Make(Check::Required, member, name);
    r.missing = [](const R&) { return false; };
    return r;
  }
  template <typename C, typename M>
  static Rule<R> Date(M C::*member, std::string_view name) {
    return Make(Check::Date, member, name);
  }
  template <typename C, typename M>
  static Rule<R> OneOf(M C::*member, std::string_view name,
                       std::initializer_list<std::string_view> allowed) {
    Rule<R> r = Make(Check::OneOf, member, name);
    r.allowed = allowed;
    return r;
  }
  // `text` words the refusal with the number as %s; a sheet row's message puts "第 N 行的"
  // before it.
  template <typename C>
  static Rule<R> Person(std::string C::*member, PersonLookup lookup, const char* text) {
    Rule<R> r = Make(Check::Person, member, "");
    r.person = lookup;
    r.personText = text;
    return r;
  }

 private:
  template <typename C, typename M>
  static Rule<R> Make(Check check, M C::*member, std::string_view name) {
    static_assert(std::is_base_of_v<C, R>, "the member belongs to the record");
    Rule<R> r;
    r.check = check;
    r.key = dal::detail::FieldOf(R::kFields, member).json;
    r.name = name;
    r.missing = [member](const R& rec) { return IsMissing(rec.*member); };
    if constexpr (std::is_same_v<M, std::string>) {
      r.text = [member](const R& rec) { return &(rec.*member); };
    }
    return r;
  }

  // A text is missing when it is blank (an import trims its cells); another member when its
  // codec calls it empty (an unset date, a zero number).
  template <typename M>
  static bool IsMissing(const M& v) {
    if constexpr (std::is_same_v<M, std::string>) {
      return excel::IsBlank(v);
    } else {
      return dal::Codec<M>::IsEmpty(v);
    }
  }
};

// The text of a sheet row's field by JSON key (nullopt: the sheet has no such column, which
// Required refuses like an empty cell and the other rules pass).
using CellLookup = std::function<std::optional<std::string>(std::string_view key)>;
// The title an import gives a field in its form messages (the column display title; "" keeps
// the rule's name).
using TitleLookup = std::function<std::string(std::string_view key)>;

template <typename R>
class Table {
 public:
  Table(std::initializer_list<Rule<R>> rules) : rules_(rules) {}

  // The first broken rule of those phases for a body; nullopt when every rule holds.
  std::optional<Fault> FirstFault(dal::Db& db, const R& record, unsigned phases = kAll) const {
    for (const auto& r : rules_) {
      if (!Runs(r, phases)) continue;
      std::optional<std::string> value;
      if (r.text) value = std::string(excel::TrimSpace(*r.text(record)));
      if (auto f = Broken(db, r, r.missing(record), value, std::string(r.name))) return f;
    }
    return std::nullopt;
  }

  // The same for a sheet row whose trimmed cells are found by key; the form messages name the
  // field by `title` when given.
  std::optional<Fault> FirstFault(dal::Db& db, const CellLookup& cell, unsigned phases,
                                  const TitleLookup& title = nullptr) const {
    for (const auto& r : rules_) {
      if (!Runs(r, phases)) continue;
      std::optional<std::string> value = cell(r.key);
      std::string trimmed = value ? std::string(excel::TrimSpace(*value)) : std::string();
      std::string name = title && r.phase() == kForm ? title(r.key) : std::string();
      if (name.empty()) name = r.name;
      if (auto f = Broken(db, r, trimmed.empty(), trimmed, name)) return f;
    }
    return std::nullopt;
  }

  // The refusal of a create or an update: the first broken rule's message without a row; "".
  std::string Refusal(dal::Db& db, const R& record, unsigned phases = kAll) const {
    auto f = FirstFault(db, record, phases);
    return f ? f->Alone() : std::string();
  }

  const std::vector<Rule<R>>& All() const { return rules_; }

 private:
  bool Runs(const Rule<R>& r, unsigned phases) const {
    if (!(r.phase() & phases)) return false;
    if (r.check != Check::Required || (phases & kPerson)) return true;
    for (const auto& p : rules_) {
      if (p.check == Check::Person && p.key == r.key) return false;  // the person's number
    }
    return true;
  }

  static std::optional<Fault> Broken(dal::Db& db, const Rule<R>& r, bool missing,
                                     const std::optional<std::string>& text, std::string name) {
    Fault f;
    f.check = r.check;
    f.name = std::move(name);
    switch (r.check) {
      case Check::Required:
        if (missing) return f;
        break;
      case Check::Date:
        if (text && !text->empty() && !utils::ParseDate(*text)) return f;
        break;
      case Check::OneOf:
        if (text && !text->empty()) {
          bool listed = false;
          for (auto a : r.allowed) listed = listed || *text == a;
          if (listed) break;
          for (std::size_t i = 0; i < r.allowed.size(); ++i) {
            if (i) f.allowed += " 或者 ";
            f.allowed += r.allowed[i];
          }
          return f;
        }
        break;
      case Check::Person:
        if (text && !text->empty() && !r.person(db, *text)) {
          f.value = *text;
          f.personText = r.personText;
          return f;
        }
        break;
    }
    return std::nullopt;
  }

  std::vector<Rule<R>> rules_;
};

}  // namespace kv::service::rules
