#include "app/controller/rsda/baseinfo_controller.h"
#include "app/router/route_permissions.h"
#include "app/router/router.h"

namespace kv::router {

void RegisterBaseInfoRoutes(web::Group& api) {
  using controller::rsda::BaseInfoController;
  Guarded(api, "GET", "/rsda/baseinfo/list", &BaseInfoController::List);
  api.GET("/rsda/baseinfo/listBaseInfoNoPermission", {&BaseInfoController::List});
  api.GET("/rsda/baseinfo/getPeapleByBid", {&BaseInfoController::GetPeapleByBid});
  Guarded(api, "POST", "/rsda/baseinfo/addBaseInfo", &BaseInfoController::Create);
  Guarded(api, "POST", "/rsda/baseinfo/infoAvatar", &BaseInfoController::InfoAvatar);
  api.GET("/rsda/baseinfo/:infoId", {&BaseInfoController::Detail});
  Guarded(api, "PUT", "/rsda/baseinfo/emptyAvatar", &BaseInfoController::EmptyAvatar);
  Guarded(api, "PUT", "/rsda/baseinfo/updateBaseInfo", &BaseInfoController::Update);
  Guarded(api, "DELETE", "/rsda/baseinfo/:infoIds", &BaseInfoController::Remove);
  Guarded(api, "PUT", "/rsda/baseinfo/batchUpdateGongling", &BaseInfoController::BatchUpdateGongling);
  Guarded(api, "PUT", "/rsda/baseinfo/batchUpdateBaseInfo", &BaseInfoController::BatchUpdateBaseInfo);
}

}  // namespace kv::router
