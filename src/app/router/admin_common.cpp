/*
 * Registers the six /common helper routes: file check, deletion and download, menu roles by user,
 * location and the help PDF. None goes through Guarded, so no permission is attached here.
 */
#include "app/controller/common/utils_controller.h"
#include "app/router/router.h"

namespace kv::router {

void RegisterCommonRoutes(web::Group& api) {
  using controller::common::UtilsController;
  api.GET("/common/fileExit", {&UtilsController::FileExit});
  api.DELETE("/common/fileDelete", {&UtilsController::DelFile});
  api.GET("/common/download", {&UtilsController::DownloadFile});
  api.GET("/common/getMenuRoleByUserId", {&UtilsController::GetMenuRoleByUserId});
  api.GET("/common/getLocationInfo", {&UtilsController::GetLocationInfo});
  api.GET("/common/openHelpPdf", {&UtilsController::OpenHelpPdf});
}

}  // namespace kv::router
