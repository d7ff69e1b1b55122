#pragma once
// Shared by the reference-data tests (beside support/api_support.h): a clerk whose permissions
// each test grants.

#include <string>

#include "support/api_support.h"

namespace reftest {

// The super administrator (passes every permission check) and user 2, a clerk whose only
// permissions are those the test grants through role 2.
inline constexpr const char* kClerkSetup = R"SQL(
DELETE FROM sys_user WHERE user_id > 1;
DELETE FROM sys_role WHERE role_id > 1;
DELETE FROM sys_user_role WHERE user_id > 1;
DELETE FROM sys_role_menu WHERE role_id > 1;
DELETE FROM sys_menu WHERE menu_id >= 9000;
INSERT INTO sys_user (user_id, user_name, nick_name, status) VALUES (2, 'clerk', 'Clerk', '0');
INSERT INTO sys_role (role_id, role_name, role_sort, status) VALUES (2, 'clerks', 2, '0');
INSERT INTO sys_user_role (user_id, role_id) VALUES (2, 2);
)SQL";

// Grants the clerk a permission string through a menu entry of role 2.
inline void GrantClerk(const std::string& perm, int menuId) {
  kvtest::Env::Get().Sql(
      "INSERT INTO sys_menu (menu_id, menu_name, parent_id, menu_type, perms, status) "
      "VALUES (" +
      std::to_string(menuId) + ", 'p', 0, 'F', '" + perm +
      "', '0');"
      "INSERT INTO sys_role_menu (role_id, menu_id) VALUES (2, " +
      std::to_string(menuId) + ");");
}

}  // namespace reftest
