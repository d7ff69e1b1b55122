#pragma once
// Conditions built from fixed fragments, every value bound.
//
//   dal::Where w;
//   w.Eq("status", req.Status);                     // skipped when the value is empty
//   w.Text("user_name", req.UserName, req.SearchMode == "1");  // substring or exact
//   w.Between("create_time", req.CreateTimeBegin, req.CreateTimeEnd);  // both ends or nothing
//   w.Range("salary", req.SalaryBegin, req.SalaryEnd);   // optional bounds, 0 one of them
//   w.And("create_time >= ?", {begin});
//   auto rows = dal::Find<SysUser>(db, w.Sql() + " ORDER BY user_id", w.Params());

#include <optional>
#include <string>
#include <string_view>

#include "framework/dal/value.h"

namespace kv::dal {

class Where {
 public:
  // A fixed condition with its parameters.
  Where& And(std::string_view condition, Params params = {});
  // column = value, when value is not empty.
  Where& Eq(std::string_view column, const std::string& value);
  Where& Eq(std::string_view column, std::int64_t value, bool when = true);
  // Substring match (LIKE with the value's wildcards escaped) or exact match; skipped when empty.
  Where& Text(std::string_view column, const std::string& value, bool substring);
  // column BETWEEN begin AND end, only when both ends are given: one end alone adds nothing
  // (the date and time ranges of the search forms, which send both or neither).
  Where& Between(std::string_view column, const std::string& begin, const std::string& end);
  // A number range of optional bounds, 0 one of them (an empty query key binds as none):
  // both "column BETWEEN ? AND ?", the lower alone "column >= ?", the upper alone "column <= ?".
  template <typename T>
  Where& Range(std::string_view column, const std::optional<T>& begin,
               const std::optional<T>& end) {
    const std::string c(column);
    if (begin && end) return And(c + " BETWEEN ? AND ?", Args(*begin, *end));
    if (begin) return And(c + " >= ?", Args(*begin));
    if (end) return And(c + " <= ?", Args(*end));
    return *this;
  }

  bool Empty() const { return sql_.empty(); }
  // "WHERE ..." or "".
  std::string Sql() const { return sql_.empty() ? std::string() : "WHERE " + sql_; }
  // The conditions alone, "" when none.
  const std::string& Conditions() const { return sql_; }
  const dal::Params& Params() const { return params_; }

 private:
  std::string sql_;
  dal::Params params_;
};

// A LIKE pattern that matches `value` anywhere, with %, _ and \ taken literally.
std::string LikeContains(std::string_view value);
// A LIKE pattern that matches values beginning with `value` (%, _ and \ taken literally).
std::string LikePrefix(std::string_view value);

}  // namespace kv::dal
