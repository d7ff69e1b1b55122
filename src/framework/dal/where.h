#pragma once
// Conditions built from fixed fragments, every value bound.
//
//   dal::Where w;
//   w.Eq("status", req.Status);                     // skipped when the value is empty
//   w.Text("user_name", req.UserName, req.SearchMode == "1");  // substring or exact
//   w.And("create_time >= ?", {begin});
//   auto rows = dal::Find<SysUser>(db, w.Sql() + " ORDER BY user_id", w.Params());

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
