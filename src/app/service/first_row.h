#pragma once
// The single-record read of the services: the first row of a query as a declared record, or a
// record of zeros when there is no row. A failed read throws dal::DbError (logged by the database
// layer with the caller's file and line), which the engine answers as a failure.
//
//   RoleDetailResponse r = service::FirstRowOrEmpty<RoleDetailResponse>(
//       DB, "SELECT role_id, role_name FROM sys_role WHERE role_id = ?", dal::Args(id));

#include <source_location>
#include <string_view>

#include "framework/dal/db.h"

namespace kv::service {

template <dal::Record T>
T FirstRowOrEmpty(dal::Executor& ex, std::string_view sql, const dal::Params& params,
                  std::source_location where = std::source_location::current()) {
  dal::ResultSet rs = ex.Query(sql, params, where);
  if (!rs.empty()) {
    T out{};
    dal::ReadRow(rs, 0, out);
    return out;
  }
  return T{};
}

}  // namespace kv::service
