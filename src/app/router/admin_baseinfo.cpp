#include "app/controller/rsda/baseinfo_controller.h"
#include "app/router/route_permissions.h"
#include "app/router/router.h"

namespace kv::router {

void RegisterBaseInfoRoutes(web::Group& api) {
  using controller::rsda::BaseInfoController;
  Guarded(api, "GET", "/rsda/baseinfo/list", &BaseInfoController::List);
  api.GET("/rsda/baseinfo/listBaseInfoNoPermission", {&BaseInfoController::List});
  api.GET("/rsda/baseinfo/deptTree", {&BaseInfoController::DeptTree});
  api.GET("/rsda/baseinfo/getTree", {&BaseInfoController::GetTree});
  api.GET("/rsda/baseinfo/getBidAutoSet", {&BaseInfoController::GetBidAutoSet});
  api.GET("/rsda/baseinfo/getPeapleByBid", {&BaseInfoController::GetPeapleByBid});
  Guarded(api, "POST", "/rsda/baseinfo/addBaseInfo", &BaseInfoController::Create);
  Guarded(api, "POST", "/rsda/baseinfo/infoAvatar", &BaseInfoController::InfoAvatar);
  api.GET("/rsda/baseinfo/:infoId", {&BaseInfoController::Detail});
  Guarded(api, "PUT", "/rsda/baseinfo/emptyAvatar", &BaseInfoController::EmptyAvatar);
  Guarded(api, "PUT", "/rsda/baseinfo/updateBaseInfo", &BaseInfoController::Update);
  Guarded(api, "DELETE", "/rsda/baseinfo/:infoIds", &BaseInfoController::Remove);
  Guarded(api, "PUT", "/rsda/baseinfo/batchUpdateGongling", &BaseInfoController::BatchUpdateGongling);
  Guarded(api, "PUT", "/rsda/baseinfo/batchUpdateBaseInfo", &BaseInfoController::BatchUpdateBaseInfo);
  Guarded(api, "POST", "/rsda/baseinfo/export", &BaseInfoController::Export);
  Guarded(api, "POST", "/rsda/baseinfo/importData", &BaseInfoController::ImportData);
  Guarded(api, "POST", "/rsda/baseinfo/transfer", &BaseInfoController::Transfer);
  Guarded(api, "POST", "/rsda/baseinfo/batchTransfer", &BaseInfoController::BatchTransfer);
  Guarded(api, "GET", "/rsda/baseinfo/listTransferInfo", &BaseInfoController::ListTransferInfo);
  Guarded(api, "DELETE", "/rsda/baseinfo/transfer/:infoId", &BaseInfoController::DeleteTransferInfo);
  Guarded(api, "POST", "/rsda/baseinfo/exportTransfer", &BaseInfoController::ExportTransfer);
  Guarded(api, "POST", "/rsda/baseinfo/resign", &BaseInfoController::ResignInfo);
  Guarded(api, "POST", "/rsda/baseinfo/batchResign", &BaseInfoController::BatchResignInfo);
  Guarded(api, "GET", "/rsda/baseinfo/listResignInfo", &BaseInfoController::ListResignInfo);
  Guarded(api, "POST", "/rsda/baseinfo/exportResign", &BaseInfoController::ExportResign);
  Guarded(api, "DELETE", "/rsda/baseinfo/resign/:infoId", &BaseInfoController::DeleteResignInfo);
}

}  // namespace kv::router
