/*
 * Binds the system settings endpoints to their controller.
 */
#include "app/controller/system/setting_controller.h"
#include "app/router/router.h"

namespace kv::router {

void RegisterSystemSettingRoutes(web::Group& api) {
  using controller::system::SystemSettingController;
  api.GET("/system/setting/info", {&SystemSettingController::GetInfo});
  api.POST("/system/setting/save", {&SystemSettingController::Save});
  // UploadLimitMB recognises the last segment, uploadBackground, and caps the file at 10 MB; under
  // another name the route would have no cap.
  api.POST("/system/setting/uploadBackground", {&SystemSettingController::UploadBackgroundImage});
  api.POST("/system/setting/clearBackground", {&SystemSettingController::ClearBackgroundImage});
}

}  // namespace kv::router
