/*
 * Registers the routes that list, read, edit, restore and reorder column display settings. Two
 * paths share List, and only the first carries a permission.
 */
#include "app/controller/system/custom_controller.h"
#include "app/router/route_permissions.h"
#include "app/router/router.h"

namespace kv::router {

void RegisterFieldShowRoutes(web::Group& api) {
  using controller::system::FieldShowController;
  Guarded(api, "GET", "/system/custom/list", &FieldShowController::List);
  api.GET("/system/custom/listCustomNoPermission", {&FieldShowController::List});
  api.GET("/system/custom/:customId", {&FieldShowController::Detail});
  api.PUT("/system/custom", {&FieldShowController::Update});
  // Clients match this spelling of the path, so keep it in step with them.
  api.PUT("/system/custom/resotreCustomField", {&FieldShowController::RestoreCustomField});
  api.PUT("/system/custom/updateFieldIndex", {&FieldShowController::UpdateFieldIndex});
}

}  // namespace kv::router
