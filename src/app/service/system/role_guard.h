#pragma once
// Who may change which role links. The super administrator's role (role 1) carries every
// permission, so only user 1 grants or removes it or changes its menus and users; and nobody
// but user 1 changes their own role links, so that a user holding only the role-assignment
// permission cannot widen their own rights.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/dal/db.h"

namespace kv::service::system {

inline constexpr const char* kErrSuperRoleOnly = "只有超级管理员可以授予或取消超级管理员角色";
inline constexpr const char* kErrSuperRoleChange = "只有超级管理员可以修改超级管理员角色的菜单和用户";
inline constexpr const char* kErrOwnRoles = "不能修改自己的角色";

// A user's role links set to `roleIds` by `actor` (user role assignment, user add and edit):
// "" when allowed, else the refusal. Links that stay as stored are no change.
std::string UserRolesRefusal(dal::Db& db, std::int64_t actor, std::int64_t userId,
                             const std::vector<std::int64_t>& roleIds);

// Users granted to or taken from a role by `actor`: "" when allowed, else the refusal.
std::string RoleUsersRefusal(std::int64_t actor, std::int64_t roleId,
                             const std::vector<std::int64_t>& userIds);

// A change of the role itself (its menus, name, status) by `actor`.
std::string RoleEditRefusal(std::int64_t actor, std::int64_t roleId);

}  // namespace kv::service::system
