#pragma once
// One declaration per record drives its SQL column list, row reading, insert and update
// binding, JSON, request binding and spreadsheet columns.
//
//   struct SysRole {
//     std::int64_t RoleId = 0;
//     std::string RoleName;
//     Datetime CreateTime;
//     static constexpr std::string_view kTable = "sys_role";
//     static constexpr auto kFields = std::make_tuple(
//         dal::Field{&SysRole::RoleId, "role_id", "roleId", dal::kPrimaryKey | dal::kAuto},
//         dal::Field{&SysRole::RoleName, "role_name", "roleName", 0, "角色名称", 20},
//         dal::Field{&SysRole::CreateTime, "create_time", "createTime"});
//   };
//
// A field with an empty column is not stored (JSON or request only); one with an empty JSON
// key is not sent. Records without kTable are request or reply records.

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "framework/dal/value.h"

namespace kv::dal {

enum FieldFlag : unsigned {
  kPrimaryKey = 1u << 0,
  kAuto = 1u << 1,       // assigned by the database (auto increment) when zero
  kOmitEmpty = 1u << 2,  // left out of JSON when empty
  kNoInsert = 1u << 3,   // never written by Insert (database default)
  kNoUpdate = 1u << 4,   // never written by Update (creation data)
  kRequired = 1u << 5,   // a required column of an import template
  kBindRequired = 1u << 6,  // request binding fails when the key is missing, null, 0 or ""
};

template <typename R, typename M>
struct Field {
  using Record = R;
  using Member = M;
  M R::*member;
  std::string_view column;
  std::string_view json;
  unsigned flags = 0;
  std::string_view title = {};  // spreadsheet column title
  double width = 0;             // spreadsheet column width
};
template <typename R, typename M>
Field(M R::*, const char*, const char*) -> Field<R, M>;
template <typename R, typename M>
Field(M R::*, const char*, const char*, unsigned) -> Field<R, M>;
template <typename R, typename M>
Field(M R::*, const char*, const char*, unsigned, const char*) -> Field<R, M>;
template <typename R, typename M>
Field(M R::*, const char*, const char*, unsigned, const char*, double) -> Field<R, M>;
template <typename R, typename M>
Field(M R::*, const char*, const char*, unsigned, const char*, int) -> Field<R, M>;

template <typename T>
concept Record = requires { std::tuple_size<std::remove_cvref_t<decltype(T::kFields)>>::value; };

template <typename T>
concept Table = Record<T> && requires {
  { T::kTable } -> std::convertible_to<std::string_view>;
};

// Calls f(field) for every declared field, in declaration order.
template <Record T, typename F>
constexpr void ForEachField(F&& f) {
  std::apply([&](const auto&... fd) { (f(fd), ...); }, T::kFields);
}

// ---- declarations taken from another record's ----------------------------------------------
//
// A reply record that shows some fields of a table inherits the table's record and picks those
// fields by member, so column, JSON key, flags, title and width stay written once, in the model:
//
//   struct DepartmentListResponse : model::baseset::SysDepartment {
//     static constexpr auto kFields = dal::Pick(SysDepartment::kFields,
//                                               &SysDepartment::DeptId, &SysDepartment::DeptName);
//   };
//
// The fields come in the order of the members named. A member without a field in the
// declaration does not compile. JsonOnly drops the columns (and the storage flags) of the fields,
// for a request record that is bound by JSON key only.

namespace detail {

// Keeps the first field of `member` (fields of other member types never match).
template <typename R, typename M>
constexpr void Match(const Field<R, M>& f, M R::*member, const Field<R, M>*& found) {
  if (!found && f.member == member) found = &f;
}
template <typename F, typename P, typename Found>
constexpr void Match(const F&, P, Found&) {}

template <typename Fields, typename R, typename M>
constexpr Field<R, M> FieldOf(const Fields& fields, M R::*member) {
  const Field<R, M>* found = nullptr;
  std::apply([&](const auto&... f) { (Match(f, member, found), ...); }, fields);
  if (!found) throw std::logic_error("dal::Pick: the member is not declared");
  return *found;
}

template <typename R, typename M>
constexpr Field<R, M> WithoutColumn(Field<R, M> f) {
  f.column = {};
  f.flags &= ~static_cast<unsigned>(kPrimaryKey | kAuto | kNoInsert | kNoUpdate);
  return f;
}

}  // namespace detail

// The fields of `fields` (a record's kFields) that declare the given members, in that order.
template <typename Fields, typename... Members>
constexpr auto Pick(const Fields& fields, Members... members) {
  return std::make_tuple(detail::FieldOf(fields, members)...);
}

// The same fields without columns: JSON keys, titles, widths, kOmitEmpty and kRequired stay.
template <typename Fields>
constexpr auto JsonOnly(const Fields& fields) {
  return std::apply([](const auto&... f) { return std::make_tuple(detail::WithoutColumn(f)...); },
                    fields);
}

// A view of one field that does not depend on the member type.
struct FieldInfo {
  std::string_view column, json, title;
  unsigned flags;
  double width;
};

template <Record T>
struct Meta {
  static constexpr std::size_t N = std::tuple_size_v<std::remove_cvref_t<decltype(T::kFields)>>;

  static const std::array<FieldInfo, N>& Fields() {
    static const std::array<FieldInfo, N> fields = [] {
      std::array<FieldInfo, N> a{};
      std::size_t i = 0;
      ForEachField<T>([&](const auto& f) {
        a[i++] = FieldInfo{f.column, f.json, f.title, f.flags, f.width};
      });
      return a;
    }();
    return fields;
  }

  // Index of the field stored in `column`, or -1.
  static int ByColumn(std::string_view column) {
    static const auto index = [] {
      std::unordered_map<std::string_view, int> m;
      for (std::size_t i = 0; i < N; ++i)
        if (!Fields()[i].column.empty()) m.emplace(Fields()[i].column, static_cast<int>(i));
      return m;
    }();
    auto it = index.find(column);
    return it == index.end() ? -1 : it->second;
  }

  // Index of the field sent under the JSON key `key`, or -1.
  static int ByJson(std::string_view key) {
    for (std::size_t i = 0; i < N; ++i)
      if (Fields()[i].json == key) return static_cast<int>(i);
    return -1;
  }

  // The column of the field sent under `key` (for sort names from a request), or "".
  static std::string_view ColumnOfJson(std::string_view key) {
    int i = ByJson(key);
    return i < 0 ? std::string_view() : Fields()[i].column;
  }

  static int PrimaryKey() {
    for (std::size_t i = 0; i < N; ++i)
      if (Fields()[i].flags & kPrimaryKey) return static_cast<int>(i);
    return -1;
  }

  // "`a`,`b`,..." of every stored field, optionally qualified by a table alias.
  static std::string ColumnList(std::string_view alias = {}) {
    std::string s;
    for (const auto& f : Fields()) {
      if (f.column.empty()) continue;
      if (!s.empty()) s += ',';
      if (!alias.empty()) s.append(alias).append(".");
      s.append("`").append(f.column).append("`");
    }
    return s;
  }

  // Runs f(field) for the field at a runtime index.
  template <typename F>
  static void Visit(std::size_t index, F&& f) {
    VisitImpl(index, f, std::make_index_sequence<N>{});
  }

 private:
  template <typename F, std::size_t... I>
  static void VisitImpl(std::size_t index, F& f, std::index_sequence<I...>) {
    ((I == index ? (f(std::get<I>(T::kFields)), 0) : 0), ...);
  }
};

// Field value as a statement parameter.
template <typename R, typename M>
Param FieldParam(const Field<R, M>& f, const R& r) {
  return Codec<M>::ToParam(r.*(f.member));
}

// JSON of a declared record: every field with a JSON key, beside each other in one object.
template <Record T>
json ToJson(const T& r) {
  json j = json::object();
  ForEachField<T>([&](const auto& f) {
    if (f.json.empty()) return;
    using M = typename std::remove_cvref_t<decltype(f)>::Member;
    const M& v = r.*(f.member);
    if ((f.flags & kOmitEmpty) && Codec<M>::IsEmpty(v)) return;
    j[std::string(f.json)] = Codec<M>::ToJson(v);
  });
  return j;
}

// Fills the fields whose keys the object holds; absent keys and nulls leave a field as it was.
template <Record T>
void FromJson(const json& j, T& r) {
  if (!j.is_object())
    throw BindError("json: cannot unmarshal " + std::string(j.type_name()) + " into object");
  ForEachField<T>([&](const auto& f) {
    if (f.json.empty()) return;
    auto it = j.find(std::string(f.json));
    if (it == j.end() || it->is_null()) return;
    using M = typename std::remove_cvref_t<decltype(f)>::Member;
    Codec<M>::FromJson(*it, r.*(f.member), f.json);
  });
}

// Nested records in lists and fields.
template <Record T>
struct Codec<T> {
  static json ToJson(const T& v) { return dal::ToJson(v); }
  static void FromJson(const json& j, T& out, std::string_view) { dal::FromJson(j, out); }
  static bool IsEmpty(const T&) { return false; }
};

// One function pointer per declared field of T, in declaration order: &Op::template At<I>, for
// code that picks a field's function once by its index and then runs it per row.
template <Record T, typename Op>
const auto& FieldFunctions() {
  static constexpr auto table = []<std::size_t... I>(std::index_sequence<I...>) {
    return std::array{&Op::template At<I>...};
  }(std::make_index_sequence<Meta<T>::N>{});
  return table;
}

}  // namespace kv::dal

namespace nlohmann {
template <typename T>
struct adl_serializer<T, std::enable_if_t<kv::dal::Record<T>>> {
  static void to_json(json& j, const T& v) { j = kv::dal::ToJson(v); }
  static void from_json(const json& j, T& v) { kv::dal::FromJson(j, v); }
};
}  // namespace nlohmann
