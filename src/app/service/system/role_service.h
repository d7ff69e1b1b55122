#pragma once
// The role lookups of sign-in and the two link adjustments that every login makes.

#include <cstdint>
#include <string>
#include <vector>

#include "app/dto/system/role.h"
#include "framework/dal/db.h"

namespace kv::service::system {

using dto::system::RoleListResponse;

class RoleService {
 public:
  explicit RoleService(dal::Executor& db) : DB(db) {}

  // The user's enabled roles (flag false); [] on failure.
  std::vector<RoleListResponse> GetRoleListByUserId(std::int64_t userId);

  // Unlinks the menu entry from every role the user is linked to. Errors are ignored.
  void RemoveMenuPermission(std::int64_t userId, std::int64_t menuId);
  // Links the first menu entry of that exact name (lowest id) to every role the user is linked
  // to, unless already linked. Errors are ignored.
  void EnsureMenuPermission(std::int64_t userId, const std::string& menuName);

  dal::Executor& DB;
};

}  // namespace kv::service::system
