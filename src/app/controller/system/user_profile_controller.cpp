// The avatar routes of user administration and the signed-in user's own profile. None of them
// writes an operation-log row.

#include "app/controller/handler_support.h"
#include "app/controller/system/user_controller.h"
#include "app/dto/system/user.h"
#include "app/model/system/access_control.h"
#include "app/security/security.h"
#include "app/service/system/role_service.h"
#include "app/service/system/user_service.h"
#include "common/password/password.h"
#include "common/upload/upload.h"
#include "config/config.h"
#include "framework/dal/db.h"
#include "framework/response/response.h"

namespace kv::controller::system {

namespace {

namespace ms = model::system;
namespace ds = dto::system;
using service::system::RoleService;
using service::system::UserService;

constexpr const char* kErrBadType = "文件格式不合法";

// Stores the form file `avatarfile` in the avatar folder and gives its path ("/upFiles/avatar/"
// + stored name). A file is taken only when its content is a JPEG, PNG or SVG picture of the
// kind its name says: a part's Content-Type alone is the client's word. On a refusal answers
// it and returns false.
bool SaveAvatar(web::Context& c, std::string* path) {
  const auto* part = c.FormFile("avatarfile");
  if (!part) {
    Fail(c, web::kErrNoSuchFile);
    return false;
  }
  auto up = upload::Upload::New(
      "avatar", {upload::SetLimitType({"image/jpeg", "image/png", "image/svg+xml"})});
  upload::File file = upload::FromFormFile(*part);
  // The helper's own refusals (no domain, no content, no extension) come first, as it gives them.
  std::size_t dot = file.FileName.rfind('.');
  bool hasExtension = dot != std::string::npos && dot + 1 < file.FileName.size();
  if (!config::Data.kvsoft.domain.empty() && !file.FileContent.empty() && hasExtension) {
    std::string byName = service::system::AvatarKindOfName(file.FileName);
    if (byName.empty() || service::system::AvatarKindOfContent(file.FileContent) != byName) {
      Fail(c, kErrBadType);
      return false;
    }
  }
  up.SetFile(std::move(file));
  upload::Result result;
  std::string err;
  if (!up.Save(&result, &err)) {
    Fail(c, err);
    return false;
  }
  *path = "/" + result.UrlPath + result.FileName;
  return true;
}

}  // namespace

void UserController::UserAvatar(web::Context& c) {
  std::string path;
  if (!SaveAvatar(c, &path)) return;
  response::NewSuccess().SetData("imgUrl", path).Json(c);
}

void UserController::DeleteUserAvatar(web::Context& c) {
  ds::DeleteUserAvatarRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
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
  user.Admin = user.UserId == ms::kSuperAdminUserId;
  std::vector<ds::RoleListResponse> roles;
  if (user.UserId > 0) roles = RoleService(db).GetRoleListByUserId(user.UserId);
  std::string roleGroup;
  if (user.UserId > 0) {
    for (const auto& name : RoleService(db).GetRoleNamesByUserId(user.UserId)) {
      if (!roleGroup.empty()) roleGroup += ",";
      roleGroup += name;
    }
  }
  response::NewSuccess()
      .SetData("data", ds::AuthUserInfoResponse(std::move(user), std::move(roles)))
      .SetData("roleGroup", roleGroup)
      .Json(c);
}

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
  if (stored.UserId == 0 || !password::Verify(stored.Password, req.OldPassword)) {
    return Fail(c, "旧密码输入错误");
  }
  auto hashed = service::system::HashNewPassword(req.NewPassword);
  if (!hashed.error.empty()) return Fail(c, hashed.error);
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
  if (!SaveAvatar(c, &path)) return;
  ds::SaveUser save;
  save.UserId = security::GetAuthUserId(c);
  // No user name: the file is named after the stored account, and the account keeps its name.
  save.Avatar = path;
  std::string stored;
  try {
    stored = UserService(dal::DB()).UpdateUser(save, std::nullopt);
  } catch (const dal::DbError& e) {
    return Fail(c, e.what());
  }
  response::NewSuccess().SetData("imgUrl", stored).Json(c);
}

}  // namespace kv::controller::system
