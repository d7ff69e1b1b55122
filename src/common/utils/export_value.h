#pragma once
// From a record's field to an export cell: find the field by the name that the column display
// settings store, then turn its value into what the cell shows.
//
//   for (const auto& col : columns) {
//     auto v = utils::FindFieldValue(row, col.FieldName);   // "birthDate" or "birth_date"
//     cells.push_back(v ? utils::FormatExportValue(*v) : utils::CellValue(std::string()));
//   }

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "framework/dal/decimal.h"
#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::utils {

// A field's value, whatever its member type. Lists, nested records and JSON members travel as
// their JSON; an empty optional is null.
using FieldValue =
    std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, Decimal,
                 datetime::Date, datetime::Datetime, datetime::TimePoint, nlohmann::json>;

// What a cell receives.
using CellValue = std::variant<std::string, std::int64_t, std::uint64_t, double>;

// Null, false, a zero real, a zero decimal and a zero date give ""; true gives "是"; dates
// "yyyy-MM-dd", date-times "yyyy-MM-dd HH:mm:ss" in their own zone; integers (0 included), texts
// and other reals unchanged; a non-zero decimal its exact text; other JSON its text.
CellValue FormatExportValue(const FieldValue& value);

template <typename M>
FieldValue ToFieldValue(const M& v) {
  if constexpr (std::is_same_v<M, bool>) {
    return v;
  } else if constexpr (std::is_integral_v<M> && std::is_unsigned_v<M> && sizeof(M) == 8) {
    return static_cast<std::uint64_t>(v);
  } else if constexpr (std::is_integral_v<M>) {
    return static_cast<std::int64_t>(v);
  } else if constexpr (std::is_floating_point_v<M>) {
    return static_cast<double>(v);
  } else if constexpr (std::is_same_v<M, std::string>) {
    return v;
  } else if constexpr (std::is_same_v<M, Decimal> || std::is_same_v<M, datetime::Date> ||
                       std::is_same_v<M, datetime::Datetime> ||
                       std::is_same_v<M, datetime::TimePoint>) {
    return v;
  } else if constexpr (requires {
                         typename M::value_type;
                         v.has_value();
                         *v;
                       }) {
    return v ? ToFieldValue(*v) : FieldValue{};
  } else {
    return nlohmann::json(v);
  }
}

template <typename M>
CellValue FormatExportValue(const M& v) {
  return FormatExportValue(ToFieldValue(v));
}

// Index of the declared field that `name` names: the field whose name (its JSON key with the
// first letter capitalised: "birthDate" -> "BirthDate") equals `name`, else equals
// ToCamelCase(name), so "BirthDate", "birthDate" and "birth_date" all find it. Fields without
// a JSON key are never sent to a client and are not found. -1 when none matches.
int FindFieldIndex(const std::vector<std::string>& fieldNames, std::string_view name);

// The field names of a declaration, in declaration order ("" for fields without a JSON key).
template <dal::Record T>
const std::vector<std::string>& FieldNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& f : dal::Meta<T>::Fields()) {
      std::string n(f.json);
      if (!n.empty() && n[0] >= 'a' && n[0] <= 'z') n[0] = static_cast<char>(n[0] - 'a' + 'A');
      out.push_back(std::move(n));
    }
    return out;
  }();
  return names;
}

// The value of the field of `record` that `name` names (see FindFieldIndex), or nullopt.
// Fields of embedded records are part of the declaration (tuple_cat of the embedded kFields).
template <dal::Record T>
std::optional<FieldValue> FindFieldValue(const T& record, std::string_view name) {
  int i = FindFieldIndex(FieldNames<T>(), name);
  if (i < 0) return std::nullopt;
  std::optional<FieldValue> out;
  dal::Meta<T>::Visit(static_cast<std::size_t>(i),
                      [&](const auto& f) { out = ToFieldValue(record.*(f.member)); });
  return out;
}

}  // namespace kv::utils
