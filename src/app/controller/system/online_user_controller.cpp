/*
 * Lists online sessions and ends them by token id through OnlineUserService. Both logout handlers
 * get an error text back from the service, empty on success, and receive the affected user names
 * through an output argument. Those names are used for the operation log, which is written only
 * once the logout has succeeded.
 */
#include "app/controller/system/online_user_controller.h"

#include <string>
#include <vector>

#include "app/controller/handler_support.h"
#include "app/dto/system/online_user.h"
#include "app/service/system/online_user_service.h"
#include "app/service/system/oper_log_writer.h"
#include "framework/response/response.h"

namespace kv::controller::system {

namespace {

namespace ms = model::system;
using service::system::OnlineUserService;

OnlineUserService Service() { return OnlineUserService(dal::DB()); }

}  // namespace

void OnlineUserController::List(web::Context& c) {
  dto::system::OnlineUserListRequest req;
  if (!BindInto(c, req, BindFrom::Query)) return;
  auto page = Service().GetOnlineUserList(req.PageNum, req.PageSize, req.UserName, req.Ipaddr);
  response::NewSuccess().SetPageData(page.rows, page.total).Json(c);
}

void OnlineUserController::ForceLogout(web::Context& c) {
  std::string userName;
  // The path carries just a token, so the user name for the log has to come from the service.
  if (auto err = Service().ForceLogout(c.Param("tokenId"), &userName); !err.empty())
    return Fail(c, err);
  service::system::WriteOperLog(c, "强制退出用户[" + userName + "]", ms::BusinessTypeForceLogout);
  response::NewSuccess().Json(c);
}

void OnlineUserController::BatchForceLogout(web::Context& c) {
  dto::system::BatchForceLogoutRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  std::vector<std::string> names;
  if (auto err = Service().BatchForceLogout(req.TokenIds, &names); !err.empty())
    return Fail(c, err);
  std::string joined;
  // The separator goes in only once something has been joined: names a, b and c give "a, b, c",
  // with no comma at either end.
  for (const auto& n : names) joined += (joined.empty() ? "" : ", ") + n;
  service::system::WriteOperLog(c, "批量强制退出用户[" + joined + "]",
                                ms::BusinessTypeForceLogout);
  response::NewSuccess().Json(c);
}

}  // namespace kv::controller::system
