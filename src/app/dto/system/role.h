#pragma once
// Reply records of roles shared by sign-in, role and user administration.

#include <cstdint>
#include <string>
#include <tuple>

#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::dto::system {

// A row of the role list, the roles of a user and the roles offered to a user.
struct RoleListResponse {
  std::int64_t RoleId = 0;
  std::string RoleName;
  std::int64_t RoleSort = 0;
  bool MenuCheckStrictly = false;  // column value 1
  std::string Status;
  std::string Remark;
  datetime::Datetime CreateTime;
  bool Flag = false;  // not a column: set where a user's roles are offered

  static constexpr auto kFields = std::make_tuple(
      dal::Field{&RoleListResponse::RoleId, "role_id", "roleId"},
      dal::Field{&RoleListResponse::RoleName, "role_name", "roleName"},
      dal::Field{&RoleListResponse::RoleSort, "role_sort", "roleSort"},
      dal::Field{&RoleListResponse::MenuCheckStrictly, "menu_check_strictly", "menuCheckStrictly"},
      dal::Field{&RoleListResponse::Status, "status", "status"},
      dal::Field{&RoleListResponse::Remark, "remark", "remark"},
      dal::Field{&RoleListResponse::CreateTime, "create_time", "createTime"},
      dal::Field{&RoleListResponse::Flag, "", "flag"});
};

}  // namespace kv::dto::system
