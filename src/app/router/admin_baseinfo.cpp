#include "app/controller/rsda/baseinfo_controller.h"
#include "app/router/route_permissions.h"
#include "app/router/router.h"

namespace kv::router {

void RegisterBaseInfoRoutes(web::Group& api) {
  using controller::rsda::BaseInfoController;
  Guarded(api, "GET", "/rsda/baseinfo/list", &BaseInfoController::List);
  api.GET("/rsda/baseinfo/listBaseInfoNoPermission", {&BaseInfoController::List});
  api.GET("/rsda/baseinfo/getPeapleByBid", {&BaseInfoController::GetPeapleByBid});
  api.GET("/rsda/baseinfo/:infoId", {&BaseInfoController::Detail});
}

}  // namespace kv::router
