/*
 * Registers three sets of routes, for the login log, the operation log and the online users, each
 * with its own controller. Every route here is Guarded, the lists included.
 */
#include "app/controller/system/log_admin_controller.h"
#include "app/controller/system/online_user_controller.h"
#include "app/router/route_permissions.h"
#include "app/router/router.h"

namespace kv::router {

void RegisterLogRoutes(web::Group& api) {
  using controller::system::LogininforController;
  using controller::system::OnlineUserController;
  using controller::system::OperlogController;

  Guarded(api, "GET", "/system/logininfor/list", &LogininforController::List);
  Guarded(api, "POST", "/system/logininfor/export", &LogininforController::Export);
  Guarded(api, "GET", "/system/logininfor/unlock/:userName", &LogininforController::Unlock);
  Guarded(api, "DELETE", "/system/logininfor/clean", &LogininforController::Clean);
  Guarded(api, "DELETE", "/system/logininfor/cleanHistory", &LogininforController::CleanHistory);
  // Also fits clean and cleanHistory above, which must match as literals; otherwise Remove would
  // receive those words as ids.
  Guarded(api, "DELETE", "/system/logininfor/:infoIds", &LogininforController::Remove);

  Guarded(api, "GET", "/system/operlog/list", &OperlogController::List);
  Guarded(api, "DELETE", "/system/operlog/clean", &OperlogController::Clean);
  Guarded(api, "DELETE", "/system/operlog/cleanHistory", &OperlogController::CleanHistory);
  Guarded(api, "DELETE", "/system/operlog/:operIds", &OperlogController::Remove);
  Guarded(api, "POST", "/system/operlog/export", &OperlogController::Export);

  Guarded(api, "GET", "/system/onlineuser/list", &OnlineUserController::List);
  Guarded(api, "DELETE", "/system/onlineuser/:tokenId", &OnlineUserController::ForceLogout);
  // The :tokenId pattern registered just before also fits this path. If order decided, ForceLogout
  // would receive "batch" as a token, so the literal has to win.
  Guarded(api, "DELETE", "/system/onlineuser/batch", &OnlineUserController::BatchForceLogout);
}

}  // namespace kv::router
