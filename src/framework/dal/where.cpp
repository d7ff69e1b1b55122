/*
 * Grows the condition text and the parameter list together, with And as the one place that appends
 * to both, so placeholders and values stay in the same order.
 */
#include "framework/dal/where.h"

namespace kv::dal {

Where& Where::And(std::string_view condition, dal::Params params) {
  if (!sql_.empty()) sql_ += " AND ";
  sql_ += "(";
  // The brackets keep an OR inside one condition from mixing with the AND that joins it to the
  // next.
  sql_.append(condition);
  sql_ += ")";
  for (auto& p : params) params_.push_back(std::move(p));
  return *this;
}

Where& Where::Eq(std::string_view column, const std::string& value) {
  if (value.empty()) return *this;
  return And(std::string(column) + " = ?", {value});
}

Where& Where::Eq(std::string_view column, std::int64_t value, bool when) {
  if (!when) return *this;
  return And(std::string(column) + " = ?", {value});
}

Where& Where::Text(std::string_view column, const std::string& value, bool substring) {
  if (value.empty()) return *this;
  if (substring) return And(std::string(column) + " LIKE ?", {LikeContains(value)});
  return And(std::string(column) + " = ?", {value});
}

Where& Where::Between(std::string_view column, const std::string& begin, const std::string& end) {
  if (begin.empty() || end.empty()) return *this;
  return And(std::string(column) + " BETWEEN ? AND ?", {begin, end});
}

namespace {
void AppendLikeEscaped(std::string& p, std::string_view value) {
  for (char ch : value) {
    // The backslash is LIKE's default escape character in MySQL, so it needs escaping as well:
    // 5%_a becomes 5\%\_a and matches just those four characters.
    if (ch == '%' || ch == '_' || ch == '\\') p += '\\';
    p += ch;
  }
}
}  // namespace

std::string LikeContains(std::string_view value) {
  std::string p = "%";
  AppendLikeEscaped(p, value);
  p += '%';
  return p;
}

std::string LikePrefix(std::string_view value) {
  std::string p;
  AppendLikeEscaped(p, value);
  p += '%';
  return p;
}

}  // namespace kv::dal
