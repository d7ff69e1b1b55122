// The dashboard's staff charts and cards.

#include <nlohmann/json.hpp>

#include "app/controller/rsda/baseinfo_controller.h"
#include "app/service/rsda/baseinfo_service.h"
#include "framework/response/response.h"

namespace kv::controller::rsda {

using service::rsda::BaseInfoService;

void BaseInfoController::GetChartDataByType(web::Context& c) {
  auto entries = BaseInfoService(dal::DB()).GetChartDataByType(c.Query("type"), datetime::ClockNow());
  // An attribute nobody has is null, not an empty list.
  nlohmann::json data = entries.empty() ? nlohmann::json(nullptr) : nlohmann::json(entries);
  response::NewSuccess().SetData("data", std::move(data)).Json(c);
}

void BaseInfoController::GetDashboardStats(web::Context& c) {
  auto stats = BaseInfoService(dal::DB()).GetDashboardStats(datetime::ClockNow());
  response::NewSuccess().SetData("data", stats).Json(c);
}

}  // namespace kv::controller::rsda
