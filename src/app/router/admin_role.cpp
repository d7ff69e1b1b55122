/*
 * Binds the role endpoints to their controller. Routes added through Guarded need a row with the
 * same method and pattern in the permission table, or registration throws.
 */
#include "app/controller/system/role_controller.h"
#include "app/router/route_permissions.h"
#include "app/router/router.h"

namespace kv::router {

void RegisterRoleRoutes(web::Group& api) {
  using controller::system::RoleController;
  Guarded(api, "GET", "/system/role/list", &RoleController::List);
  api.GET("/system/role/:roleId", {&RoleController::Detail});
  api.GET("/system/role/authUser/allocatedList", {&RoleController::RoleAuthUserAllocatedList});
  api.GET("/system/role/authUser/unallocatedList", {&RoleController::RoleAuthUserUnallocatedList});
  // Create and Update share one path; the method in the lookup key gives them different strings,
  // system:role:add and system:role:edit.
  Guarded(api, "POST", "/system/role", &RoleController::Create);
  Guarded(api, "PUT", "/system/role", &RoleController::Update);
  Guarded(api, "DELETE", "/system/role/:roleIds", &RoleController::Remove);
  Guarded(api, "PUT", "/system/role/changeStatus", &RoleController::ChangeStatus);
  Guarded(api, "POST", "/system/role/export", &RoleController::Export);
  // This route and the two after it share system:role:user, so one grant covers all three.
  Guarded(api, "PUT", "/system/role/authUser/selectAll", &RoleController::RoleAuthUserSelectAll);
  Guarded(api, "PUT", "/system/role/authUser/cancel", &RoleController::RoleAuthUserCancel);
  Guarded(api, "PUT", "/system/role/authUser/cancelAll", &RoleController::RoleAuthUserCancelAll);
}

}  // namespace kv::router
