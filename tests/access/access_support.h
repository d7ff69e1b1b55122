#pragma once
// Shared by the access-control tests (beside support/api_support.h): a fixture of users, roles
// and menu entries, and grants to a role.

#include <string>

#include "support/api_support.h"

namespace accesstest {

// Users 2 clerk, 3 nobody (no roles); role 2 "clerks" held by the clerk; the menu tree of the
// installation stays as seeded.
inline constexpr const char* kPeople = R"SQL(
DELETE FROM sys_user WHERE user_id > 1;
DELETE FROM sys_role WHERE role_id > 1;
DELETE FROM sys_user_role WHERE user_id > 1 OR role_id > 1;
DELETE FROM sys_role_menu WHERE role_id > 1;
DELETE FROM sys_menu WHERE menu_id >= 9000;
DELETE FROM sys_oper_log;
INSERT INTO sys_user (user_id, user_name, nick_name, phonenumber, status) VALUES
  (2, 'clerk', 'Clerk', '13800000002', '0'), (3, 'nobody', 'Nobody', '13900000003', '0');
INSERT INTO sys_role (role_id, role_name, role_sort, status) VALUES (2, 'clerks', 2, '0');
INSERT INTO sys_user_role (user_id, role_id) VALUES (2, 2);
)SQL";

// Links the menu entry carrying exactly that permission string to the role.
inline void GrantToRole(int roleId, const std::string& perm) {
  kvtest::Env::Get().Sql("INSERT INTO sys_role_menu (role_id, menu_id) SELECT " +
                         std::to_string(roleId) + ", menu_id FROM sys_menu WHERE perms = '" + perm +
                         "' ORDER BY menu_id LIMIT 1");
}

}  // namespace accesstest
