#pragma once
// Roles: the list with filters and paging, lookups, create and update with the role's menu
// entries, delete, the users of a role (allocated and unallocated lists, grant, withdrawal),
// the role lookups of sign-in and the two link adjustments that every login makes.
//
// Role 1 is the system's default role, which data clearing keeps with its menu links: it can
// be neither deleted nor disabled.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/dto/system/role.h"
#include "app/dto/system/user.h"
#include "app/service/row_rules.h"
#include "framework/dal/db.h"

namespace kv::service::system {

using dto::system::CreateRoleRequest;
using dto::system::RoleAuthUserAllocatedListRequest;
using dto::system::RoleDetailResponse;
using dto::system::RoleListRequest;
using dto::system::RoleListResponse;
using dto::system::SaveRole;
using dto::system::UpdateRoleRequest;
using dto::system::UserListResponse;

template <typename Row>
struct PageOfRows {
  std::vector<Row> rows;
  std::int64_t total = 0;
};

class RoleService {
 public:
  // On the pool each change runs in its own transaction; on a transaction it joins that one.
  explicit RoleService(dal::Executor& db) : DB(db) {}

  // Reads report no errors: a failed read looks like no rows (or a record of zeros).

  // Roles by sort and id, filtered. An empty or "all" selection counts the rows and, with
  // paging, gives one page; an id list gives exactly those roles (all filtered roles when no
  // id reads), unpaged, with total 0.
  PageOfRows<RoleListResponse> GetRoleList(bool paging, const RoleListRequest& req);
  // The role with that id; zeros when none.
  RoleDetailResponse GetRoleByRoleId(std::int64_t roleId);
  // The role with exactly that name (of several, the highest id); zeros when none.
  RoleDetailResponse GetRoleByRoleName(const std::string& roleName);
  // The user's enabled roles (flag false); [] on failure.
  std::vector<RoleListResponse> GetRoleListByUserId(std::int64_t userId);
  // The names of the user's enabled roles: the profile shows them, and needs nothing else.
  std::vector<std::string> GetRoleNamesByUserId(std::int64_t userId);
  // Users linked to the role (allocated) or users without any role link at all (unallocated),
  // filtered by user name and phone number substrings, counted and paged.
  PageOfRows<UserListResponse> GetUserListByRoleId(const RoleAuthUserAllocatedListRequest& req,
                                                   bool allocated);

  // The handlers' operations: each returns the refusal text ("" on success) and lets a
  // dal::DbError through. `by` is the signed-in user's name.
  std::string Create(const CreateRoleRequest& req, const std::string& by);
  std::string Update(const UpdateRoleRequest& req, const std::string& by);
  // `storedName` receives the role's stored name, for the log.
  std::string ChangeStatus(std::int64_t roleId, const std::string& status, const std::string& by,
                           std::string* storedName);
  // `names` receives the names of the roles found, for the log.
  std::string Remove(const std::vector<std::int64_t>& roleIds, std::vector<std::string>* names);
  // Grant to, or withdraw from, the users; "角色不存在" for a role without a row.
  std::string Grant(std::int64_t roleId, const std::vector<std::int64_t>& userIds,
                    std::string* storedName);
  std::string Withdraw(std::int64_t roleId, const std::vector<std::int64_t>& userIds,
                       std::string* storedName);

  // The transactions behind them.
  void CreateRole(const SaveRole& role, const std::vector<std::int64_t>& menuIds);
  // Writes only the non-empty fields (nothing at all, links included, when there is none);
  // present menu ids, [] included, replace the role's links. A role id without a row changes
  // nothing and links nothing.
  void UpdateRole(const SaveRole& role, const std::optional<std::vector<std::int64_t>>& menuIds);
  // Deletes the roles and their menu links; their user links stay.
  void DeleteRole(const std::vector<std::int64_t>& roleIds);
  void AuthUserSelectAll(std::int64_t roleId, const std::vector<std::int64_t>& userIds);
  void AuthUserDelete(std::int64_t roleId, const std::vector<std::int64_t>& userIds);

  // Unlinks the menu entry from every role the user is linked to. Errors are ignored.
  void RemoveMenuPermission(std::int64_t userId, std::int64_t menuId);
  // Links the first menu entry of that exact name (lowest id) to every role the user is linked
  // to, unless already linked. Errors are ignored.
  void EnsureMenuPermission(std::int64_t userId, const std::string& menuName);

  dal::Executor& DB;
};

// "启用" for "0", "停用" for "1", else "未知状态(" + status + ")": the status in log titles.
std::string RoleStatusLogText(const std::string& status);
// "正常" for "0", "停用" for "1", else "未知": the status column of the role workbook.
std::string RoleStatusExportText(const std::string& status);

}  // namespace kv::service::system
