/*
 * Registers the menu routes: the list and the changes carry a permission, the two tree selections
 * and the single read do not.
 */
#include "app/controller/system/menu_controller.h"
#include "app/router/route_permissions.h"
#include "app/router/router.h"

namespace kv::router {

void RegisterMenuRoutes(web::Group& api) {
  using controller::system::MenuController;
  Guarded(api, "GET", "/system/menu/list", &MenuController::List);
  api.GET("/system/menu/treeselect", {&MenuController::Treeselect});
  api.GET("/system/menu/roleMenuTreeselect/:roleId", {&MenuController::RoleMenuTreeselect});
  // Also fits list and treeselect above; roleMenuTreeselect/:roleId is one segment longer and
  // cannot clash.
  api.GET("/system/menu/:menuId", {&MenuController::Detail});
  Guarded(api, "POST", "/system/menu", &MenuController::Create);
  Guarded(api, "PUT", "/system/menu", &MenuController::Update);
  Guarded(api, "DELETE", "/system/menu/:menuId", &MenuController::Remove);
}

}  // namespace kv::router
