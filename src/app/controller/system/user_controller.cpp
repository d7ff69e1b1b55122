/*
 * Manages user accounts: listing, detail, create, edit, removal, passwords, status and role
 * assignment. Handlers that change one existing account mostly start with ChangedUser, which
 * protects the super administrator and loads the stored row, then write through UpdateStored or
 * the service. Helpers returning false or an empty optional have already answered, so the caller
 * must return without a second reply. After a successful write comes the log row, and then the
 * ending of sessions where a password changed, an account was disabled or a user was removed.
 */
#include "app/controller/system/user_controller.h"

#include <algorithm>
#include <optional>

#include "app/controller/handler_support.h"
#include "app/dto/system/user.h"
#include "app/model/system/access_control.h"
#include "app/model/system/sys_oper_log.h"
#include "app/security/security.h"
#include "app/service/system/oper_log_writer.h"
#include "app/service/system/role_service.h"
#include "app/service/system/role_guard.h"
#include "app/service/system/user_service.h"
#include "common/password/password.h"
#include "common/utils/strconv.h"
#include "framework/dal/db.h"
#include "framework/response/response.h"

namespace kv::controller::system {

namespace {

namespace ms = model::system;
namespace ds = dto::system;
using service::system::EndUserSessions;
using service::system::HashNewPassword;
using service::system::RoleService;
using service::system::UserService;

constexpr const char* kErrNoUser = "用户不存在";

// The signed-in user as id and name. The defaults, 0 and an empty name, remain when the request
// has no signed-in user.
struct Operator {
  std::int64_t id = 0;
  std::string name;
};

Operator OperatorOf(const web::Context& c) {
  Operator op;
  if (auto u = security::GetAuthUser(c)) {
    op.id = u->UserId;
    op.name = u->UserName;
  }
  return op;
}

// Whether a change of these users would touch the super administrator by someone else.
bool TouchesSuperAdmin(const web::Context& c, const std::vector<std::int64_t>& userIds) {
  // One match in the list is enough: ids 7, 8 and the super administrator's count as touching,
  // unless that administrator is the one asking.
  bool touches = std::find(userIds.begin(), userIds.end(), ms::kSuperAdminUserId) != userIds.end();
  return touches && security::GetAuthUserId(c) != ms::kSuperAdminUserId;
}

// An empty status means that the request does not change it, so it must not count as disabling and
// end sessions. Any other value than the enabled one does count.
bool Disables(const std::string& status) { return !status.empty() && status != ms::kStatusEnabled; }

std::string StatusText(const std::string& status) {
  if (status == "0") return "启用";
  if (status == "1") return "停用";
  // An unknown value is kept in the text, so "7" logs as 未知状态(7).
  return "未知状态(" + status + ")";
}

// The user with the roles the user holds that are enabled; no roles for an id without a user.
ds::AuthUserInfoResponse UserWithRoles(dal::Db& db, std::int64_t userId) {
  ds::UserDetailResponse user = UserService(db).GetUserByUserId(userId);
  // Worked out from the id rather than read from the row, and set before the user is moved into
  // the reply.
  user.Admin = user.UserId == ms::kSuperAdminUserId;
  std::vector<ds::RoleListResponse> roles;
  // An id without a user comes back with UserId 0, and the role query is then skipped.
  if (user.UserId > 0) roles = RoleService(db).GetRoleListByUserId(user.UserId);
  return ds::AuthUserInfoResponse(std::move(user), std::move(roles));
}

// Every role, without the default role unless the user is the super administrator.
std::vector<ds::RoleListResponse> RoleChoices(dal::Db& db, std::int64_t userId) {
  auto roles = RoleService(db).GetRoleList(false, ds::RoleListRequest{}).rows;
  if (userId != ms::kSuperAdminUserId) {
    // The default role is offered only when the account being looked at is the super
    // administrator's; it does not depend on who is asking.
    std::erase_if(roles, [](const auto& r) { return r.RoleId == ms::kDefaultRoleId; });
  }
  return roles;
}

// The columns a create or an edit writes from its body (the password aside).
ds::SaveUser SaveOf(const ds::CreateUserRequest& req) {
  // Also used by Update. The user id, the password hash and the CreateBy or UpdateBy name are left
  // for the caller to fill in.
  ds::SaveUser save;
  save.UserName = req.UserName;
  save.NickName = req.NickName;
  save.Email = req.Email;
  save.Phonenumber = req.Phonenumber;
  save.Sex = req.Sex;
  save.Avatar = req.Avatar;
  save.Status = req.Status;
  save.Remark = req.Remark;
  return save;
}

// The stored user that a change of one user is about. Answers the refusal and gives nothing
// when someone else's change would touch the super administrator or the user does not exist.
std::optional<ds::UserDetailResponse> ChangedUser(web::Context& c, UserService& users,
                                                  std::int64_t userId) {
  // Checked before the lookup, so a refused operator gets the same answer whatever the table
  // holds.
  if (TouchesSuperAdmin(c, {userId})) {
    Fail(c, kErrSuperAdminOnly);
    return std::nullopt;
  }
  ds::UserDetailResponse stored = users.GetUserByUserId(userId);
  // UserId 0 is how the service reports that no row was found.
  if (stored.UserId == 0) {
    Fail(c, kErrNoUser);
    return std::nullopt;
  }
  return stored;
}

// Writes the non-empty columns of `save` to the stored user, the roles unchanged, as the
// signed-in operator. Answers a database error and returns false.
bool UpdateStored(web::Context& c, UserService& users, ds::SaveUser save) {
  save.UpdateBy = OperatorOf(c).name;
  try {
    // nullopt leaves the roles as they are. That differs from passing a list, which Update does
    // when the request has one.
    users.UpdateUser(save, std::nullopt);
  } catch (const dal::DbError& e) {
    Fail(c, e.what());
    return false;
  }
  return true;
}

// Hashes and stores a new password of the stored user. Answers a refusal and returns false.
bool StoreNewPassword(web::Context& c, UserService& users, std::int64_t userId,
                      const std::string& password) {
  auto hashed = HashNewPassword(password);
  // The error covers a password that HashNewPassword turns down; nothing has been written at that
  // point.
  if (!hashed.error.empty()) {
    Fail(c, hashed.error);
    return false;
  }
  // Only the id and the hash are filled, so the other columns stay empty and keep their stored
  // values.
  ds::SaveUser save;
  save.UserId = userId;
  save.Password = hashed.hash;
  return UpdateStored(c, users, save);
}

}  // namespace

void UserController::List(web::Context& c) {
  ds::UserListRequest req;
  if (!BindInto(c, req)) return;
  auto page = UserService(dal::DB()).GetUserList(true, req);
  response::NewSuccess().SetPageData(page.rows, page.total).Json(c);
}

void UserController::Detail(web::Context& c) {
  auto& db = dal::DB();
  std::int64_t userId = PathId(c, "userId");
  auto reply = response::NewSuccess();
  // Without a positive id the reply holds just the roles to choose from, with no "data" or
  // "roleIds".
  if (userId > 0) {
    ds::AuthUserInfoResponse info = UserWithRoles(db, userId);
    std::vector<std::int64_t> roleIds;
    for (const auto& r : info.Roles) roleIds.push_back(r.RoleId);
    reply.SetData("data", info).SetData("roleIds", roleIds);
  }
  reply.SetData("roles", RoleChoices(db, userId)).Json(c);
}

void UserController::Create(web::Context& c) {
  ds::CreateUserRequest req;
  if (!BindInto(c, req)) return;
  UserService users(dal::DB());
  // Comes first, so a taken name is reported before any role check or hashing is done.
  if (users.GetUserByUsername(req.UserName).UserId > 0) {
    return Fail(c, "新增用户 " + req.UserName + " 失败，该用户名已经存在！");
  }
  // The user has no id yet, so 0 is passed as the target. An absent role list is checked, and
  // later stored, as an empty one.
  if (auto refusal = service::system::UserRolesRefusal(
          dal::DB(), security::GetAuthUserId(c), 0,
          req.RoleIds.value_or(std::vector<std::int64_t>{}));
      !refusal.empty())
    return Fail(c, refusal);
  auto hashed = HashNewPassword(req.Password);
  if (!hashed.error.empty()) return Fail(c, hashed.error);

  ds::SaveUser save = SaveOf(req);
  // SaveOf leaves the password out, so the hash is added here; the plain text never goes into the
  // row.
  save.Password = hashed.hash;
  save.CreateBy = OperatorOf(c).name;
  try {
    users.CreateUser(save, req.RoleIds.value_or(std::vector<std::int64_t>{}));
  } catch (const dal::DbError& e) {
    return Fail(c, e.what());
  }
  service::system::WriteOperLog(c, "用户新增[" + req.UserName + "_" + req.NickName + "]",
                                ms::BusinessTypeAdd);
  response::NewSuccess().Json(c);
}

void UserController::Update(web::Context& c) {
  ds::UpdateUserRequest req;
  if (!BindInto(c, req)) return;
  if (TouchesSuperAdmin(c, {req.UserId})) return Fail(c, kErrSuperAdminOnly);
  UserService users(dal::DB());
  ds::UserDetailResponse stored = users.GetUserByUserId(req.UserId);
  // The name is looked up only if it differs from the stored one, so saving a form with an
  // unchanged name does not collide with itself.
  if (stored.UserId > 0 && req.UserName != stored.UserName) {
    auto holder = users.GetUserByUsername(req.UserName);
    if (holder.UserId > 0 && holder.UserId != req.UserId) {
      return Fail(c, "修改用户 " + req.UserName + " 失败，该用户名已经存在！");
    }
  }
  // RoleIds is optional: when absent, the role check is skipped and UpdateUser is told to leave
  // the roles alone. A list that is present but empty is still checked and passed on.
  if (req.RoleIds) {
    if (auto refusal = service::system::UserRolesRefusal(dal::DB(), security::GetAuthUserId(c),
                                                         req.UserId, *req.RoleIds);
        !refusal.empty())
      return Fail(c, refusal);
  }
  ds::SaveUser save = SaveOf(req);
  save.UserId = req.UserId;
  save.UpdateBy = OperatorOf(c).name;
  try {
    users.UpdateUser(save, req.RoleIds);
  } catch (const dal::DbError& e) {
    return Fail(c, e.what());
  }
  service::system::WriteOperLog(c, "用户修改[" + req.UserName + "_" + req.NickName + "]",
                                ms::BusinessTypeEdit);
  // Done after the write, so a failed edit logs nobody out. An edit that leaves the status empty
  // or enabled keeps the sessions.
  if (Disables(req.Status)) EndUserSessions({req.UserId});
  response::NewSuccess().Json(c);
}

void UserController::Remove(web::Context& c) {
  std::vector<std::int64_t> ids;
  std::string err;
  if (!utils::StringToIntSlice(c.Param("userIds"), ",", &ids, &err)) return Fail(c, err);
  // A single forbidden id refuses the whole request: with "4,5" plus the super administrator's id,
  // users 4 and 5 stay too.
  if (std::find(ids.begin(), ids.end(), ms::kSuperAdminUserId) != ids.end()) {
    return Fail(c, "超级管理员无法删除！");
  }
  Operator op = OperatorOf(c);
  if (std::find(ids.begin(), ids.end(), op.id) != ids.end()) return Fail(c, "当前用户无法删除！");

  auto& db = dal::DB();
  UserService users(db);
  // Names and avatar paths must be read while the rows still exist: the log text and the file
  // removal below need them after the deletion.
  std::vector<std::string> names, avatars;
  try {
    names = users.GetUserNames(ids);
  } catch (const dal::DbError& e) {
    return Fail(c, std::string("获取用户信息失败: ") + e.what());
  }
  try {
    avatars = users.GetUserAvatars(ids);
  } catch (const dal::DbError& e) {
    return Fail(c, std::string("获取用户头像失败: ") + e.what());
  }
  try {
    users.DeleteUser(ids);
  } catch (const dal::DbError& e) {
    return Fail(c, e.what());
  }
  service::system::WriteOperLog(c, "删除用户[" + JoinTexts(names, ", ") + "]", ms::BusinessTypeDelete);
  // Sessions and avatar files go only after the rows have been deleted, so a database error above
  // leaves both untouched.
  EndUserSessions(ids);
  service::system::RemoveAvatarFiles(db, avatars);
  response::NewSuccess().Json(c);
}

void UserController::ResetPwd(web::Context& c) {
  ds::UserStatusRequest req;
  if (!BindInto(c, req)) return;
  UserService users(dal::DB());
  auto stored = ChangedUser(c, users, req.UserId);
  if (!stored) return;
  // Uses the id of the stored row. On false the refusal or database error has been answered, and
  // neither the log row nor the session ending may follow.
  if (!StoreNewPassword(c, users, stored->UserId, req.Password)) return;
  service::system::WriteOperLog(
      c, "重置用户[" + stored->UserName + "_" + stored->NickName + "]的密码", ms::BusinessTypeEdit);
  EndUserSessions({stored->UserId});
  response::NewSuccess().Json(c);
}

void UserController::EditUserPwdById(web::Context& c) {
  ds::EditUserPwdRequest req;
  if (!BindInto(c, req)) return;
  UserService users(dal::DB());
  auto stored = ChangedUser(c, users, req.UserId);
  if (!stored) return;
  // The old password is checked against the stored hash before the new one is hashed; a mismatch
  // changes nothing. This check is what sets the route apart from ResetPwd.
  if (!password::Verify(stored->Password, req.OldPassword)) return Fail(c, "旧密码输入错误");
  if (!StoreNewPassword(c, users, stored->UserId, req.NewPassword)) return;
  service::system::WriteOperLog(
      c, "修改用户[" + stored->UserName + "_" + stored->NickName + "]的密码", ms::BusinessTypeEdit);
  EndUserSessions({stored->UserId});
  response::NewSuccess().Json(c);
}

void UserController::ResetPwdBatchByIds(web::Context& c) {
  ds::ResetPwdBatchRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  // The check covers the whole list, so one protected id refuses the batch before any password is
  // changed.
  if (TouchesSuperAdmin(c, req.Ids)) return Fail(c, kErrSuperAdminOnly);
  // Hashed once, so all users in the batch get the same stored hash.
  auto hashed = HashNewPassword(req.Password);
  if (!hashed.error.empty()) return Fail(c, hashed.error);
  std::vector<std::string> names;
  try {
    // The service returns the user names for the log line, which saves a separate lookup.
    names = UserService(dal::DB()).BatchResetPwd(req.Ids, hashed.hash, OperatorOf(c).name);
  } catch (const dal::DbError& e) {
    return Fail(c, e.what());
  }
  service::system::WriteOperLog(c, "批量重置用户账号[" + JoinTexts(names, ", ") + "]的密码",
                                ms::BusinessTypeEdit);
  EndUserSessions(req.Ids);
  response::NewSuccess().Json(c);
}

void UserController::ChangeStatus(web::Context& c) {
  ds::UserStatusRequest req;
  if (!BindInto(c, req)) return;
  UserService users(dal::DB());
  auto stored = ChangedUser(c, users, req.UserId);
  if (!stored) return;
  // Filling just the id and status lets UpdateStored keep the other columns; it adds the
  // operator's name itself.
  ds::SaveUser save;
  save.UserId = stored->UserId;
  save.Status = req.Status;
  if (!UpdateStored(c, users, save)) return;
  service::system::WriteOperLog(c,
                                "设置用户[" + stored->UserName + "_" + stored->NickName +
                                    "]的账号状态为：" + StatusText(req.Status),
                                ms::BusinessTypeEdit);
  // Enabling an account leaves its sessions alone.
  if (Disables(req.Status)) EndUserSessions({stored->UserId});
  response::NewSuccess().Json(c);
}

void UserController::AuthRole(web::Context& c) {
  auto& db = dal::DB();
  std::int64_t userId = PathId(c, "userId");
  auto reply = response::NewSuccess();
  // Stays empty without a positive id, so no role is then flagged as held.
  std::vector<std::int64_t> held;
  if (userId > 0) {
    ds::AuthUserInfoResponse info = UserWithRoles(db, userId);
    for (const auto& r : info.Roles) held.push_back(r.RoleId);
    reply.SetData("user", info);
  }
  auto roles = RoleChoices(db, userId);
  if (userId != ms::kSuperAdminUserId) {
    // Marks the roles the user holds: with 2 and 5 held, the choices 2 and 3 get true and false.
    // For the super administrator the flags stay as the service delivered them.
    for (auto& r : roles) r.Flag = std::find(held.begin(), held.end(), r.RoleId) != held.end();
  }
  reply.SetData("roles", roles).Json(c);
}

void UserController::AddAuthRole(web::Context& c) {
  ds::AddUserAuthRoleRequest req;
  if (!BindInto(c, req)) return;
  std::vector<std::int64_t> roleIds;
  std::string err;
  // Parsed before the user is loaded, so a malformed list is refused without a database query.
  if (!utils::StringToIntSlice(req.RoleIds, ",", &roleIds, &err)) return Fail(c, err);
  UserService users(dal::DB());
  auto stored = ChangedUser(c, users, req.UserId);
  if (!stored) return;
  // Checks the requested roles against both the operator and the target user, and has to pass
  // before the assignment is stored.
  if (auto refusal = service::system::UserRolesRefusal(dal::DB(), security::GetAuthUserId(c),
                                                       stored->UserId, roleIds);
      !refusal.empty())
    return Fail(c, refusal);
  try {
    users.AddAuthRole(stored->UserId, roleIds);
  } catch (const dal::DbError& e) {
    return Fail(c, e.what());
  }
  service::system::WriteOperLog(c,
                                "给用户[" + stored->UserName + "_" + stored->NickName + "]分配角色",
                                ms::BusinessTypeGrant);
  response::NewSuccess().Json(c);
}

}  // namespace kv::controller::system
