/*
 * Binds the user endpoints to their controller. Those added through Guarded take their strings
 * from the permission table at registration, so a changed method or path needs the same change
 * there.
 */
#include "app/controller/system/user_controller.h"
#include "app/router/route_permissions.h"
#include "app/router/router.h"

namespace kv::router {

void RegisterUserRoutes(web::Group& api) {
  using controller::system::UserController;
  Guarded(api, "GET", "/system/user/list", &UserController::List);
  // Detail is also reached through this path, which carries no userId parameter, so it has to
  // handle both forms.
  api.GET("/system/user/", {&UserController::Detail});
  api.GET("/system/user/:userId", {&UserController::Detail});
  // The last segment selects the 10 MB upload cap, as avatar does for the profile route below.
  Guarded(api, "POST", "/system/user/userAvatar", &UserController::UserAvatar);
  Guarded(api, "PUT", "/system/user/deleteUserAvatar", &UserController::DeleteUserAvatar);
  Guarded(api, "POST", "/system/user", &UserController::Create);
  Guarded(api, "PUT", "/system/user", &UserController::Update);
  Guarded(api, "DELETE", "/system/user/:userIds", &UserController::Remove);
  Guarded(api, "POST", "/system/user/importData", &UserController::ImportData);
  Guarded(api, "POST", "/system/user/export", &UserController::Export);
  // This route and the next two share system:user:resetPwd and cannot be granted separately.
  Guarded(api, "PUT", "/system/user/resetPwd", &UserController::ResetPwd);
  Guarded(api, "PUT", "/system/user/editUserPwdById", &UserController::EditUserPwdById);
  Guarded(api, "PUT", "/system/user/resetPwdBatchByIds", &UserController::ResetPwdBatchByIds);
  Guarded(api, "PUT", "/system/user/changeStatus", &UserController::ChangeStatus);
  api.GET("/system/user/authRole/:userId", {&UserController::AuthRole});
  Guarded(api, "PUT", "/system/user/authRole", &UserController::AddAuthRole);
  api.GET("/system/user/profile", {&UserController::GetProfile});
  api.POST("/system/user/profile/avatar", {&UserController::UserProfileUpdateAvatar});
  api.PUT("/system/user/profile", {&UserController::UpdateProfile});
  api.PUT("/system/user/profile/updatePwd", {&UserController::UserProfileUpdatePwd});
}

}  // namespace kv::router
