#include "app/controller/rsda/baseinfo_controller.h"

#include "app/controller/handler_support.h"
#include "app/service/rsda/baseinfo_service.h"
#include "framework/response/response.h"

namespace kv::controller::rsda {

namespace {
using service::rsda::NewBaseInfoService;
}  // namespace

void BaseInfoController::List(web::Context& c) {
  dto::rsda::BaseInfoListRequest req;
  if (!BindInto(c, req)) return;
  auto page = NewBaseInfoService().GetBaeInfoList(req, true);
  response::NewSuccess().SetPageData(page.rows, page.total).Json(c);
}

void BaseInfoController::Detail(web::Context& c) {
  auto row = NewBaseInfoService().GetBaseInfoById(PathId(c, "infoId"));
  response::NewSuccess().SetData("data", row).Json(c);
}

void BaseInfoController::GetPeapleByBid(web::Context& c) {
  auto row = NewBaseInfoService().GetBaseInfoByBid(c.Query("bid"));
  response::NewSuccess().SetData("data", row).Json(c);
}

}  // namespace kv::controller::rsda
