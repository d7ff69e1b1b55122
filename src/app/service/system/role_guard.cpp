/*
 * Decides whether the acting user may change role links or a role: an empty text allows it, any
 * other is the refusal. The super administrator passes each check at once. The user-side check
 * compares the wanted links with the stored ones, while the role-side checks judge the ids alone,
 * without a query.
 */
#include "app/service/system/role_guard.h"

#include <algorithm>
#include <set>

#include "app/model/system/access_control.h"

namespace kv::service::system {

namespace {

namespace model = kv::model::system;

constexpr const char* kStoredRoles = "SELECT role_id FROM sys_user_role WHERE user_id = ?";

bool IsSuper(std::int64_t actor) { return actor == model::kSuperAdminUserId; }

}  // namespace

std::string UserRolesRefusal(dal::Db& db, std::int64_t actor, std::int64_t userId,
                             const std::vector<std::int64_t>& roleIds) {
  if (IsSuper(actor)) return "";
  std::set<std::int64_t> stored;
  // An id of 0 or less has no stored links, so every wanted role counts as a change.
  if (userId > 0) {
    for (const auto& v : dal::Pluck(db, kStoredRoles, dal::Args(userId)))
      stored.insert(std::atoll(v.c_str()));
  }
  std::set<std::int64_t> wanted(roleIds.begin(), roleIds.end());
  std::vector<std::int64_t> changed;
  // Holds roles granted and roles removed alike: stored {2, 3} and wanted {3, 4} give {2, 4}. The
  // sets supply the sorted input the algorithm needs.
  std::set_symmetric_difference(stored.begin(), stored.end(), wanted.begin(), wanted.end(),
                                std::back_inserter(changed));
  if (changed.empty()) return "";
  if (userId == actor) return kErrOwnRoles;
  if (std::find(changed.begin(), changed.end(), model::kDefaultRoleId) != changed.end())
    return kErrSuperRoleOnly;
  return "";
}

std::string RoleUsersRefusal(std::int64_t actor, std::int64_t roleId,
                             const std::vector<std::int64_t>& userIds) {
  if (IsSuper(actor)) return "";
  if (roleId == model::kDefaultRoleId) return kErrSuperRoleOnly;
  if (std::find(userIds.begin(), userIds.end(), actor) != userIds.end()) return kErrOwnRoles;
  return "";
}

std::string RoleEditRefusal(std::int64_t actor, std::int64_t roleId) {
  if (IsSuper(actor) || roleId != model::kDefaultRoleId) return "";
  return kErrSuperRoleChange;
}

}  // namespace kv::service::system
