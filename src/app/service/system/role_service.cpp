#include "app/service/system/role_service.h"

namespace kv::service::system {

namespace {

constexpr const char* kSelectRolesOfUser =
    "SELECT r.role_id, r.role_name, r.role_sort, r.menu_check_strictly, r.status, r.remark,"
    " r.create_time FROM sys_role r INNER JOIN sys_user_role ur ON ur.role_id = r.role_id"
    " WHERE ur.user_id = ? AND r.status = '0'";

// Whatever the roles' status, deleted roles included.
constexpr const char* kSelectRoleIdsOfUser = "SELECT role_id FROM sys_user_role WHERE user_id = ?";

constexpr const char* kDeleteRoleMenus = "DELETE FROM sys_role_menu WHERE menu_id = ? AND ";

// BINARY: the name must match exactly, whatever the column's collation.
constexpr const char* kSelectMenuIdByName =
    "SELECT menu_id FROM sys_menu WHERE menu_name = BINARY ? ORDER BY menu_id LIMIT 1";

constexpr const char* kLinkRoleMenuUnlessLinked =
    "INSERT INTO sys_role_menu (role_id, menu_id) SELECT ?, ? FROM DUAL"
    " WHERE NOT EXISTS (SELECT 1 FROM sys_role_menu WHERE role_id = ? AND menu_id = ?)";

std::vector<std::int64_t> RoleIdsOfUser(dal::Executor& db, std::int64_t userId) {
  std::vector<std::int64_t> ids;
  for (const auto& s : dal::Pluck(db, kSelectRoleIdsOfUser, dal::Args(userId))) {
    bool ok = false;
    std::int64_t id = dal::ParseInt(s, ok);
    if (ok) ids.push_back(id);
  }
  return ids;
}

}  // namespace

std::vector<RoleListResponse> RoleService::GetRoleListByUserId(std::int64_t userId) {
  try {
    return dal::ReadAll<RoleListResponse>(DB.Query(kSelectRolesOfUser, dal::Args(userId)));
  } catch (const dal::DbError&) {
    return {};
  }
}

void RoleService::RemoveMenuPermission(std::int64_t userId, std::int64_t menuId) {
  try {
    auto roleIds = RoleIdsOfUser(DB, userId);
    if (roleIds.empty()) return;
    dal::Params params = dal::Args(menuId);
    std::string sql = kDeleteRoleMenus + dal::In("role_id", roleIds, params);
    DB.Exec(sql, params);
  } catch (const dal::DbError&) {
  }
}

void RoleService::EnsureMenuPermission(std::int64_t userId, const std::string& menuName) {
  try {
    auto menu = dal::Pluck(DB, kSelectMenuIdByName, dal::Args(menuName));
    if (menu.empty()) return;
    bool ok = false;
    std::int64_t menuId = dal::ParseInt(menu.front(), ok);
    if (!ok) return;
    for (std::int64_t roleId : RoleIdsOfUser(DB, userId)) {
      DB.Exec(kLinkRoleMenuUnlessLinked, dal::Args(roleId, menuId, roleId, menuId));
    }
  } catch (const dal::DbError&) {
  }
}

}  // namespace kv::service::system
