#pragma once
// The record kinds kept per person (and training): one descriptor per kind says what sets it
// apart, everything else (service, handlers, routes) is one template over the descriptor.
//
// A descriptor derives from StandardKind and gives:
//   types      Record (the table), Wire (dal::JsonOnly of it), CreateBody, UpdateBody, ListRow
//              (record plus person columns), Filter (KV_KIND_FILTER_FIELDS + its filters),
//              ImportRequired (the required import titles the header must carry)
//   keys       kKey ("training"), kCapitalised ("Training"), kFieldShowTable
//   query      kPersonSelect (the person columns of the join, "" = no join), kTextFilters,
//              kDateRanges, kUpdateColumns
//   export     Widths(), kRedFields, TemplateExcluded(), TemplateRows()
//   row rules  Rules(): the rules::Table over Wire that the import checks per row and the
//              create and update check their body against (required values in order, the
//              person, dates), so that the two refuse alike
//   log titles CreateTitle(body, personName), UpdateTitle(body, personName), kDeleteTitle (%s
//              the labels), kImportTitle (%d the count), DeleteLabel(row)
// and overrides the hooks below where it needs them; StandardKind's are empty. Leave, injuries
// and party fees add their number ranges in KindFilters, their statuses in PrepareUpdate and
// ImportDerive, numbering in BeforeInsert, pictures in AfterLogged and the delete hooks, and
// their own routes in RegisterFurtherRoutes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/service/row_rules.h"
#include "framework/dal/db.h"
#include "framework/dal/where.h"

namespace kv::service::rsda {

// An active master record carries the number: the Person rule of the per-person kinds.
bool ActivePersonExists(dal::Db& db, const std::string& bid);
inline constexpr const char* kErrNoActivePerson = "编号 %s 在基础档案数据中不存在！";

// A text filter: the filter record's member and the column it compares.
template <typename Filter>
struct TextFilter {
  std::string Filter::*value;
  const char* column;
};

// A date range: both ends given, "column BETWEEN ? AND ?"; one end alone adds nothing.
template <typename Filter>
struct DateRangeFilter {
  std::string Filter::*begin;
  std::string Filter::*end;
  const char* column;
};

// What a write is, for the hooks that differ between them.
enum class KindWrite { Create, Update, Import };

struct StandardKind {
  // The rows name a person by `bid`; their lists join the person's master record.
  static constexpr bool kPerPerson = true;

  // Kind filters beyond the text filters and date ranges.
  template <typename Filter>
  static void KindFilters(const Filter&, dal::Where&) {}

  // Refusals before a create or an update is written ("" lets it through); nothing is written
  // and no log row when one refuses.
  template <typename Body>
  static std::string CreateCheck(dal::Db&, const Body&) {
    return "";
  }
  template <typename Body>
  static std::string UpdateCheck(dal::Db&, const Body&) {
    return "";
  }
  // Values an update derives before it is written.
  template <typename Body>
  static void PrepareUpdate(Body&) {}

  // Inside the insert transaction of a create or an import row: before the insert (derived
  // values), and after it with the new id.
  template <typename Wire>
  static void BeforeInsert(dal::Tx&, Wire&, KindWrite) {}
  template <typename Wire>
  static void AfterInsert(dal::Tx&, const Wire&, std::int64_t, KindWrite) {}
  // Inside the update transaction, after the row's columns were written.
  template <typename Body>
  static void AfterUpdate(dal::Tx&, const Body&) {}

  // The text that answers a failed write in place of the database's own ("" keeps it): a
  // unique key's refusal, for example. For an import, `row` is the sheet row and the text one
  // row message.
  template <typename Wire>
  static std::string DbRefusal(const dal::DbError&, const Wire&, KindWrite, int /*row*/) {
    return "";
  }

  // Import: per-import state of the checks, the check after the required cells' empty checks
  // (and, for per-person kinds, the person check) of a row, the cross checks after the date
  // checks, and the values derived into a kept row's wire form.
  struct ImportContext {};
  template <typename Required, typename Context>
  static std::string ImportRowCheck(dal::Db&, const Required&, int /*row*/, Context&) {
    return "";
  }
  // The cross checks see the row's cell texts by field key and whether a date check failed.
  template <typename Wire, typename Values>
  static void ImportCrossChecks(const Wire&, const Values& /*cells*/, int /*row*/,
                                bool /*dateFailed*/, std::vector<std::string>& /*out*/) {}
  template <typename Wire>
  static void ImportDerive(Wire&) {}

  // After a create's or an update's log row (the record's id; for an update the body's): work
  // outside the transaction, such as attaching files. A text answers code 500 while the record
  // and its log row stay.
  template <typename Context, typename Body>
  static std::string AfterLogged(Context&, const Body&, std::int64_t, KindWrite) {
    return "";
  }

  // Delete: the dependent rows, inside the delete transaction, giving what the work after the
  // commit needs (the stored paths of their files, say); that work runs after the commit.
  static std::vector<std::string> DeleteDependents(dal::Tx&, const std::vector<std::int64_t>&) {
    return {};
  }
  static void AfterDeleteCommitted(const std::vector<std::string>&) {}
  // The label of a deleted row in the log title.
  template <typename Row>
  static std::string DeleteLabel(const Row& r) {
    return "[" + r.Bid + "_" + r.Name + "]";
  }

  // How often a create or an import re-runs its insert transaction after a deadlock.
  static constexpr int kDeadlockRetries = 0;

  // Template columns left out (field keys).
  static std::vector<std::string> TemplateExcluded() { return {}; }

  // Routes of the kind after its seven.
  template <typename Group>
  static void RegisterFurtherRoutes(Group&) {}
};

}  // namespace kv::service::rsda
