/*
 * Administers roles and their links to menus and users. The request-level calls check names,
 * existence or the default role first and answer with a refusal text, then hand over to the
 * methods that run the SQL and let database errors through. Creating, updating and deleting a role
 * and granting users go through InTransaction, which opens a transaction or joins the caller's,
 * depending on the executor the service was built on. The two menu-permission calls near the end
 * differ: they drop database errors and report nothing.
 */
#include "app/service/system/role_service.h"

#include "app/dto/list_frame.h"
#include "app/model/system/access_control.h"
#include "app/service/first_row.h"
#include "app/service/system/user_service.h"
#include "framework/dal/where.h"
#include "framework/datetime/datetime.h"

namespace kv::service::system {

namespace {

namespace model = kv::model::system;

constexpr const char* kRoleColumns =
    "SELECT role_id, role_name, role_sort, menu_check_strictly, status, remark, create_time"
    " FROM sys_role ";

// Ends in a space because kByName or kById is appended directly.
constexpr const char* kSelectRoleDetail =
    "SELECT role_id, role_name, role_sort, menu_check_strictly, status, remark FROM sys_role ";

// BINARY: the name must match exactly, whatever the column's collation.
constexpr const char* kByName = "WHERE role_name = BINARY ? ORDER BY role_id DESC LIMIT 1";
constexpr const char* kById = "WHERE role_id = ? ORDER BY role_id DESC LIMIT 1";

// Leaves out disabled roles, unlike kSelectRoleIdsOfUser, which reads the link table alone.
constexpr const char* kSelectRolesOfUser =
    "SELECT r.role_id, r.role_name, r.role_sort, r.menu_check_strictly, r.status, r.remark,"
    " r.create_time FROM sys_role r INNER JOIN sys_user_role ur ON ur.role_id = r.role_id"
    " WHERE ur.user_id = ? AND r.status = '0'";

constexpr const char* kSelectRoleNamesOfUser =
    "SELECT r.role_name FROM sys_role r INNER JOIN sys_user_role ur ON ur.role_id = r.role_id"
    " WHERE ur.user_id = ? AND r.status = '0'";

constexpr const char* kAllocatedFrom =
    " FROM sys_user u INNER JOIN sys_user_role ur ON ur.user_id = u.user_id";
constexpr const char* kUnallocatedFrom =
    " FROM sys_user u LEFT JOIN sys_user_role ur ON ur.user_id = u.user_id";

constexpr const char* kInsertRole =
    "INSERT INTO sys_role (role_name, role_sort, menu_check_strictly, status, remark, create_by,"
    " create_time, update_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kCountRole = "SELECT COUNT(*) FROM sys_role WHERE role_id = ?";
constexpr const char* kInsertRoleMenu =
    "INSERT INTO sys_role_menu (role_id, menu_id) VALUES (?, ?)";
constexpr const char* kDeleteRoleMenusOfRole = "DELETE FROM sys_role_menu WHERE role_id = ?";
constexpr const char* kInsertUserRole =
    "INSERT INTO sys_user_role (user_id, role_id) VALUES (?, ?)";
// Ends in AND so that an IN list of user ids can follow; the role id therefore has to be the first
// parameter.
constexpr const char* kDeleteUserRoles = "DELETE FROM sys_user_role WHERE role_id = ? AND ";

// Whatever the roles' status, deleted roles included.
constexpr const char* kSelectRoleIdsOfUser = "SELECT role_id FROM sys_user_role WHERE user_id = ?";

constexpr const char* kDeleteRoleMenus = "DELETE FROM sys_role_menu WHERE menu_id = ? AND ";

// BINARY: the name must match exactly, whatever the column's collation.
constexpr const char* kSelectMenuIdByName =
    "SELECT menu_id FROM sys_menu WHERE menu_name = BINARY ? ORDER BY menu_id LIMIT 1";

// Takes role and menu twice, once for the row to insert and once for the test, so that repeating
// it adds no second link.
constexpr const char* kLinkRoleMenuUnlessLinked =
    "INSERT INTO sys_role_menu (role_id, menu_id) SELECT ?, ? FROM DUAL"
    " WHERE NOT EXISTS (SELECT 1 FROM sys_role_menu WHERE role_id = ? AND menu_id = ?)";

constexpr const char* kDefaultRoleName = "超级管理员";

// The ids arrive as texts; one that does not parse as a number is skipped.
std::vector<std::int64_t> RoleIdsOfUser(dal::Executor& db, std::int64_t userId) {
  std::vector<std::int64_t> ids;
  for (const auto& s : dal::Pluck(db, kSelectRoleIdsOfUser, dal::Args(userId))) {
    bool ok = false;
    std::int64_t id = dal::ParseInt(s, ok);
    if (ok) ids.push_back(id);
  }
  return ids;
}

// Runs a change in a transaction of its own on the pool, or inside the caller's transaction.
template <typename F>
void InTransaction(dal::Executor& ex, F&& change) {
  // The executor's runtime type decides. On a pool, a change that throws skips the Commit; on any
  // other executor the commit is left to the caller. The change must use the executor it is
  // handed, since statements sent to the pool itself would run outside the transaction.
  if (auto* pool = dynamic_cast<dal::Db*>(&ex)) {
    dal::Tx tx = pool->Begin();
    change(static_cast<dal::Executor&>(tx));
    tx.Commit();
  } else {
    change(ex);
  }
}

// Sends one insert per id without removing duplicates; an empty list writes nothing.
void LinkMenus(dal::Executor& ex, std::int64_t roleId, const std::vector<std::int64_t>& menuIds) {
  for (std::int64_t menuId : menuIds) ex.Exec(kInsertRoleMenu, dal::Args(roleId, menuId));
}

constexpr const char* kErrNoRole = "角色不存在";

// The stored role of a change, its name given to `storedName` when asked for; nothing for an id
// without a role.
std::optional<RoleDetailResponse> StoredRole(RoleService& roles, std::int64_t roleId,
                                             std::string* storedName) {
  // A RoleId of 0 marks the empty record returned when no row was found; storedName is then left
  // untouched.
  RoleDetailResponse role = roles.GetRoleByRoleId(roleId);
  if (role.RoleId == 0) return std::nullopt;
  if (storedName) *storedName = role.RoleName;
  return role;
}

// The built-in name stands in when the stored one is empty, so that the brackets in the message
// are not blank.
std::string DisableRefusal(const std::string& name) {
  return "系统默认角色【" + (name.empty() ? std::string(kDefaultRoleName) : name) + "】不能停用";
}

}  // namespace

PageOfRows<RoleListResponse> RoleService::GetRoleList(bool paging, const RoleListRequest& req) {
  dal::Where w;
  w.Text("role_name", req.RoleName, true);
  w.Eq("status", req.Status);
  w.Text("remark", req.Remark, true);
  w.Between("create_time", req.CreateTimeBegin, req.CreateTimeEnd);
  // Roles may share a sort value; the id breaks the tie, so the order is fixed and pages do not
  // overlap.
  constexpr const char* kOrder = " ORDER BY role_sort, role_id";
  PageOfRows<RoleListResponse> out;
  dto::Selection sel = dto::ParseSelections(req.Selections);
  // Selected ids are added to the other filters rather than replacing them: a selected role that
  // fails the status filter is not returned.
  if (sel.kind == dto::Selection::Ids) {
    dal::Params ps;
    std::string in = dal::In("role_id", sel.ids, ps);
    w.And(in, std::move(ps));
  }
  // A selection returns its rows in one piece, without a count or paging. NoIds reaches this
  // branch with no id condition added.
  if (sel.kind == dto::Selection::Ids || sel.kind == dto::Selection::NoIds) {
    out.rows =
        dal::ReadAll<RoleListResponse>(DB.Query(kRoleColumns + w.Sql() + kOrder, w.Params()));
    return out;
  }
  // Uses the same condition and parameters as the row query below, so the total and the pages
  // describe the same set.
  out.total = dal::QueryInt(DB, "SELECT COUNT(*) FROM sys_role " + w.Sql(), w.Params());
  if (!paging) {
    out.rows =
        dal::ReadAll<RoleListResponse>(DB.Query(kRoleColumns + w.Sql() + kOrder, w.Params()));
    return out;
  }
  out.rows = dto::PageRows<RoleListResponse>(DB, kRoleColumns + w.Sql() + kOrder, w.Params(),
                                             req.PageNum, req.PageSize);
  return out;
}

RoleDetailResponse RoleService::GetRoleByRoleId(std::int64_t roleId) {
  return FirstRowOrEmpty<RoleDetailResponse>(DB, std::string(kSelectRoleDetail) + kById,
                                             dal::Args(roleId));
}

RoleDetailResponse RoleService::GetRoleByRoleName(const std::string& roleName) {
  return FirstRowOrEmpty<RoleDetailResponse>(DB, std::string(kSelectRoleDetail) + kByName,
                                             dal::Args(roleName));
}

std::vector<RoleListResponse> RoleService::GetRoleListByUserId(std::int64_t userId) {
  return dal::ReadAll<RoleListResponse>(DB.Query(kSelectRolesOfUser, dal::Args(userId)));
}

std::vector<std::string> RoleService::GetRoleNamesByUserId(std::int64_t userId) {
  return dal::Pluck(DB, kSelectRoleNamesOfUser, dal::Args(userId));
}

PageOfRows<UserListResponse> RoleService::GetUserListByRoleId(
    const RoleAuthUserAllocatedListRequest& req, bool allocated) {
  dal::Where w;
  if (allocated) {
    // The inner join gives one row per link, and this condition narrows it to the links of the
    // requested role.
    w.And("ur.role_id = ?", dal::Args(req.RoleId));
  } else {
    // The left join leaves ur empty just for users without any role link, so a user who holds some
    // other role is not listed, and RoleId plays no part.
    w.And("ur.user_id IS NULL");
  }
  w.Text("u.user_name", req.UserName, true);
  w.Text("u.phonenumber", req.Phonenumber, true);
  const std::string from = allocated ? kAllocatedFrom : kUnallocatedFrom;
  PageOfRows<UserListResponse> out;
  out.total = dal::QueryInt(DB, "SELECT COUNT(*)" + from + " " + w.Sql(), w.Params());
  // Ordered by id so that pages do not overlap.
  out.rows = dto::PageRows<UserListResponse>(
      DB, kUserListSelect + from + " " + w.Sql() + " ORDER BY u.user_id", w.Params(), req.PageNum,
      req.PageSize);
  return out;
}

// A role is stored and renamed only with its name.
const rules::Table<CreateRoleRequest>& RoleRules() {
  // Built on the first call and kept for the life of the program, which makes returning a
  // reference valid.
  static const rules::Table<CreateRoleRequest> t{
      rules::For<CreateRoleRequest>::Required(&CreateRoleRequest::RoleName, "角色名称")};
  return t;
}

std::string RoleService::Create(const CreateRoleRequest& req, const std::string& by) {
  if (std::string refusal = RoleRules().Refusal(dal::DB(), req); !refusal.empty()) return refusal;
  // The lookup compares names byte for byte, so names that differ in case count as different roles
  // here.
  if (GetRoleByRoleName(req.RoleName).RoleId > 0) {
    return "新增角色" + req.RoleName + "失败，该角色名称已经存在！";
  }
  SaveRole role;
  role.RoleName = req.RoleName;
  role.RoleSort = req.RoleSort;
  role.MenuCheckStrictly = req.MenuCheckStrictly ? 1 : 0;
  role.Status = req.Status;
  role.Remark = req.Remark;
  role.CreateBy = by;
  // A request without a menu list creates the role with no menu links.
  CreateRole(role, req.MenuIds.value_or(std::vector<std::int64_t>{}));
  return "";
}

// An update writes only the values it is given (an empty name keeps the stored one), so it needs
// no rule of its own.
std::string RoleService::Update(const UpdateRoleRequest& req, const std::string& by) {
  // Finding the role itself is no conflict: role 5 may send its own name again, but is refused the
  // name that role 3 holds.
  auto same = GetRoleByRoleName(req.RoleName);
  if (same.RoleId > 0 && same.RoleId != req.RoleId) {
    return "修改成角色 " + req.RoleName + " 失败，该角色名已经存在！";
  }
  // An empty status passes because UpdateRole does not write it, so the default role can still
  // have its other values changed.
  if (req.RoleId == model::kDefaultRoleId && !req.Status.empty() &&
      req.Status != model::kStatusEnabled) {
    return DisableRefusal(GetRoleByRoleId(req.RoleId).RoleName);
  }
  SaveRole role;
  role.RoleId = req.RoleId;
  role.RoleName = req.RoleName;
  role.RoleSort = req.RoleSort;
  // Set to 1 or 0 in every case, so an update stores this flag even when it is false, whereas a
  // RoleSort of 0 keeps the stored value.
  role.MenuCheckStrictly = req.MenuCheckStrictly ? 1 : 0;
  role.Status = req.Status;
  role.Remark = req.Remark;
  role.UpdateBy = by;
  UpdateRole(role, req.MenuIds);
  return "";
}

std::string RoleService::ChangeStatus(std::int64_t roleId, const std::string& status,
                                      const std::string& by, std::string* storedName) {
  auto stored = StoredRole(*this, roleId, storedName);
  if (!stored) return kErrNoRole;
  if (roleId == model::kDefaultRoleId && !status.empty() && status != model::kStatusEnabled) {
    return DisableRefusal(stored->RoleName);
  }
  // The fields left unset are skipped by UpdateRole, so the name, sort value, flag and remark stay
  // as stored.
  SaveRole role;
  role.RoleId = roleId;
  role.Status = status;
  role.UpdateBy = by;
  // nullopt keeps the menu links; an empty list would delete them all.
  UpdateRole(role, std::nullopt);
  return "";
}

std::string RoleService::Remove(const std::vector<std::int64_t>& roleIds,
                                std::vector<std::string>* names) {
  std::vector<std::string> found;
  for (std::int64_t id : roleIds) {
    auto role = GetRoleByRoleId(id);
    // Returns from inside the loop, before anything is deleted: with 1 as the default role, the
    // list 5, 1, 7 removes none of the three.
    if (id == model::kDefaultRoleId) {
      std::string name = role.RoleName.empty() ? kDefaultRoleName : role.RoleName;
      return "选中的角色名称【" + name + "】为系统默认，不能被删除！";
    }
    // An id without a role adds no name, but it does not stop the deletion of the others.
    if (role.RoleId > 0) found.push_back(role.RoleName);
  }
  DeleteRole(roleIds);
  // The names are collected before the deletion, while the rows can still be read, and handed over
  // once it has succeeded.
  if (names) *names = std::move(found);
  return "";
}

std::string RoleService::Grant(std::int64_t roleId, const std::vector<std::int64_t>& userIds,
                               std::string* storedName) {
  // The existence test comes before the insert, so an unknown role id gets a refusal and no links.
  if (!StoredRole(*this, roleId, storedName)) return kErrNoRole;
  AuthUserSelectAll(roleId, userIds);
  return "";
}

std::string RoleService::Withdraw(std::int64_t roleId, const std::vector<std::int64_t>& userIds,
                                  std::string* storedName) {
  if (!StoredRole(*this, roleId, storedName)) return kErrNoRole;
  AuthUserDelete(roleId, userIds);
  return "";
}

void RoleService::CreateRole(const SaveRole& role, const std::vector<std::int64_t>& menuIds) {
  InTransaction(DB, [&](dal::Executor& tx) {
    // One reading of the clock fills both create_time and update_time, so a new role shows the two
    // as equal.
    auto now = datetime::Datetime::Now();
    auto res =
        tx.Exec(kInsertRole,
                dal::Params{role.RoleName, role.RoleSort,
                            role.MenuCheckStrictly ? dal::Param(*role.MenuCheckStrictly)
                                                   : dal::Param(nullptr),
                            role.Status.empty() ? std::string(model::kStatusEnabled) : role.Status,
                            role.Remark, role.CreateBy, dal::ToParam(now), dal::ToParam(now)});
    // The links need the id generated by the insert. Sharing its transaction means that a failing
    // link also keeps the role from being committed.
    LinkMenus(tx, static_cast<std::int64_t>(res.insertId), menuIds);
  });
}

void RoleService::UpdateRole(const SaveRole& role,
                             const std::optional<std::vector<std::int64_t>>& menuIds) {
  std::string set;
  dal::Params ps;
  // Adds the column text and its parameter together, which keeps placeholders and values in step.
  // A name and a status give "role_name = ?, status = ?", with the two values in that order.
  auto column = [&](const char* name, dal::Param v) {
    set.append(set.empty() ? "" : ", ").append(name).append(" = ?");
    ps.push_back(std::move(v));
  };
  if (!role.RoleName.empty()) column("role_name", role.RoleName);
  if (role.RoleSort != 0) column("role_sort", role.RoleSort);
  // Tests whether the value is present, not whether it is non-zero, so a 0 is written too.
  if (role.MenuCheckStrictly) column("menu_check_strictly", *role.MenuCheckStrictly);
  if (!role.Status.empty()) column("status", role.Status);
  if (!role.UpdateBy.empty()) column("update_by", role.UpdateBy);
  if (!role.Remark.empty()) column("remark", role.Remark);
  if (set.empty()) return;
  // Added after the test for an empty set, so the timestamp alone does not cause a write.
  column("update_time", dal::ToParam(datetime::Datetime::Now()));
  // The id belongs to the placeholder in WHERE and must therefore come after all column values.
  ps.push_back(role.RoleId);
  const std::string sql = "UPDATE sys_role SET " + set + " WHERE role_id = ?";

  InTransaction(DB, [&](dal::Executor& tx) {
    // Links for an id without a role would wait for whichever role gets that id later.
    if (dal::QueryInt(tx, kCountRole, dal::Args(role.RoleId)) == 0) return;
    tx.Exec(sql, ps);
    // No list leaves the links alone. A list replaces them: the old ones are deleted first, so an
    // empty list ends with none.
    if (!menuIds) return;
    tx.Exec(kDeleteRoleMenusOfRole, dal::Args(role.RoleId));
    LinkMenus(tx, role.RoleId, *menuIds);
  });
}

void RoleService::DeleteRole(const std::vector<std::int64_t>& roleIds) {
  InTransaction(DB, [&](dal::Executor& tx) {
    dal::Params ps;
    // Both tables name the column role_id, so one condition and one parameter list serve the two
    // deletes.
    std::string in = dal::In("role_id", roleIds, ps);
    tx.Exec("DELETE FROM sys_role WHERE " + in, ps);
    tx.Exec("DELETE FROM sys_role_menu WHERE " + in, ps);
  });
}

void RoleService::AuthUserSelectAll(std::int64_t roleId, const std::vector<std::int64_t>& userIds) {
  // In a transaction opened here, one failing insert keeps all the other links from being
  // committed as well.
  InTransaction(DB, [&](dal::Executor& tx) {
    for (std::int64_t userId : userIds) tx.Exec(kInsertUserRole, dal::Args(userId, roleId));
  });
}

void RoleService::AuthUserDelete(std::int64_t roleId, const std::vector<std::int64_t>& userIds) {
  // The role id goes in first, then In appends the user ids: role 3 with users 7 and 8 binds 3, 7,
  // 8, matching the order in the text.
  dal::Params ps = dal::Args(roleId);
  std::string sql = kDeleteUserRoles + dal::In("user_id", userIds, ps);
  DB.Exec(sql, ps);
}

// Takes the menu away from every role linked to the user, so other users holding those roles lose
// it as well.
void RoleService::RemoveMenuPermission(std::int64_t userId, std::int64_t menuId) {
  try {
    auto roleIds = RoleIdsOfUser(DB, userId);
    // Without roles there is no link to remove, and the IN list would have no ids.
    if (roleIds.empty()) return;
    dal::Params params = dal::Args(menuId);
    std::string sql = kDeleteRoleMenus + dal::In("role_id", roleIds, params);
    DB.Exec(sql, params);
  } catch (const dal::DbError&) {
  }
}

// Gives the menu to each role linked to the user, disabled ones included, and thereby to the other
// holders of those roles.
void RoleService::EnsureMenuPermission(std::int64_t userId, const std::string& menuName) {
  try {
    auto menu = dal::Pluck(DB, kSelectMenuIdByName, dal::Args(menuName));
    // An unknown menu name ends the call quietly; nothing is created for it.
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

// An unexpected value is kept in the text, so "2" gives "未知状态(2)" and the log still shows what was
// sent.
std::string RoleStatusLogText(const std::string& status) {
  if (status == "0") return "启用";
  if (status == "1") return "停用";
  return "未知状态(" + status + ")";
}

// Differs from the log wording: "0" reads "正常" here, a state rather than an action, and an
// unexpected value is not repeated.
std::string RoleStatusExportText(const std::string& status) {
  if (status == "0") return "正常";
  if (status == "1") return "停用";
  return "未知";
}

}  // namespace kv::service::system
