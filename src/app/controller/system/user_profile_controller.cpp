// The avatar routes of user administration and the signed-in user's own profile. None of them
// writes an operation-log row.

#include "app/controller/handler_support.h"
#include "app/controller/picture_upload.h"
#include "app/controller/system/user_controller.h"
#include "app/dto/system/user.h"
#include "app/model/system/access_control.h"
#include "app/security/security.h"
#include "app/service/system/role_service.h"
#include "app/service/system/user_service.h"
#include "common/password/password.h"
#include "framework/dal/db.h"
#include "framework/response/response.h"

namespace kv::controller::system {

namespace {

namespace ms = model::system;
namespace ds = dto::system;
using service::system::RoleService;
using service::system::UserService;

}  // namespace

// Only stores the picture and answers its path; no account is touched here, unlike
// UserProfileUpdateAvatar, which also writes the path to the signed-in user.
void UserController::UserAvatar(web::Context& c) {
  std::string path;
  if (!SavePictureUpload(c, "avatar", &path)) return;
  response::NewSuccess().SetData("imgUrl", path).Json(c);
}

void UserController::DeleteUserAvatar(web::Context& c) {
  ds::DeleteUserAvatarRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  // The target id comes from the body, so it is compared with the signed-in id before anything is
  // written: the super administrator may clear their own avatar, while another user naming that id
  // is refused.
  if (req.UserId == ms::kSuperAdminUserId && security::GetAuthUserId(c) != ms::kSuperAdminUserId) {
    return Fail(c, kErrSuperAdminOnly);
  }
  try {
    UserService(dal::DB()).CleanUserAvatar(req.UserId);
  } catch (const dal::DbError& e) {
    return Fail(c, e.what());
  }
  response::NewSuccess().Json(c);
}

void UserController::GetProfile(web::Context& c) {
  auto& db = dal::DB();
  ds::UserDetailResponse user = UserService(db).GetUserByUserId(security::GetAuthUserId(c));
  // The flag is derived from the id, not from the user's roles.
  user.Admin = user.UserId == ms::kSuperAdminUserId;
  std::vector<ds::RoleListResponse> roles;
  // An id of 0 or less means no account was found. Both role lookups are then skipped, and the
  // reply still succeeds, with an empty role list and "" as `roleGroup`.
  if (user.UserId > 0) roles = RoleService(db).GetRoleListByUserId(user.UserId);
  std::string roleGroup;
  if (user.UserId > 0) {
    for (const auto& name : RoleService(db).GetRoleNamesByUserId(user.UserId)) {
      // The comma goes in before each name but the first: names A and B give "A,B".
      if (!roleGroup.empty()) roleGroup += ",";
      roleGroup += name;
    }
  }
  response::NewSuccess()
      .SetData("data", ds::AuthUserInfoResponse(std::move(user), std::move(roles)))
      .SetData("roleGroup", roleGroup)
      .Json(c);
}

// The id is taken from the signed-in user, never from the body, so a request cannot name another
// account. Only the four copied fields are passed on; the rest of the record keeps its defaults.
void UserController::UpdateProfile(web::Context& c) {
  ds::UpdateProfileRequest req;
  if (!BindInto(c, req)) return;
  ds::SaveUser save;
  save.UserId = security::GetAuthUserId(c);
  save.NickName = req.NickName;
  save.Email = req.Email;
  save.Phonenumber = req.Phonenumber;
  save.Sex = req.Sex;
  try {
    UserService(dal::DB()).UpdateUser(save, std::nullopt);
  } catch (const dal::DbError& e) {
    return Fail(c, e.what());
  }
  response::NewSuccess().Json(c);
}

void UserController::UserProfileUpdatePwd(web::Context& c) {
  ds::UserProfileUpdatePwdRequest req;
  if (!BindInto(c, req)) return;
  UserService users(dal::DB());
  ds::UserDetailResponse stored = users.GetUserByUserId(security::GetAuthUserId(c));
  // The id is tested first, so a missing account never reaches the password check; both cases give
  // the same message.
  if (stored.UserId == 0 || !password::Verify(stored.Password, req.OldPassword)) {
    return Fail(c, "旧密码输入错误");
  }
  // Hashing comes before the update, so a new password that is refused leaves the stored one as it
  // was.
  auto hashed = service::system::HashNewPassword(req.NewPassword);
  if (!hashed.error.empty()) return Fail(c, hashed.error);
  // Carries nothing but the id and the hash; the plain password does not go to UpdateUser.
  ds::SaveUser save;
  save.UserId = stored.UserId;
  save.Password = hashed.hash;
  try {
    users.UpdateUser(save, std::nullopt);
  } catch (const dal::DbError& e) {
    return Fail(c, e.what());
  }
  response::NewSuccess().Json(c);
}

void UserController::UserProfileUpdateAvatar(web::Context& c) {
  std::string path;
  if (!SavePictureUpload(c, "avatar", &path)) return;
  ds::SaveUser save;
  save.UserId = security::GetAuthUserId(c);
  // No user name: the file is named after the stored account, and the account keeps its name.
  save.Avatar = path;
  std::string stored;
  try {
    // UpdateUser returns the avatar path that was stored, which can differ from the uploaded
    // `path`; the reply must therefore send `stored`, or the page could point at the wrong file.
    stored = UserService(dal::DB()).UpdateUser(save, std::nullopt);
  } catch (const dal::DbError& e) {
    return Fail(c, e.what());
  }
  response::NewSuccess().SetData("imgUrl", stored).Json(c);
}

}  // namespace kv::controller::system
