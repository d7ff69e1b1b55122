/*
 * Answers the sign-in routes, each handler taking its input from the web context and writing one
 * JSON reply. Login hands the credentials and the client's address, system and browser to the
 * login service and returns a token; Logout deletes the token. GetInfo and GetRouters find the
 * user through the session and load the rest from the database by id. The handlers keep no state
 * of their own: services are built for each request on the shared database handle.
 */
#include "app/controller/auth_controller.h"

#include "app/controller/handler_support.h"
#include "app/dto/login.h"
#include "app/model/system/access_control.h"
#include "app/service/system/login_service.h"
#include "app/service/system/menu_service.h"
#include "app/service/system/role_service.h"
#include "app/service/system/user_service.h"
#include "app/token/token.h"
#include "common/captcha/redis_store.h"
#include "common/ip-address/user_agent.h"
#include "common/utils/client_ip.h"
#include "framework/dal/db.h"
#include "framework/response/response.h"

namespace kv::controller {

namespace model = kv::model::system;
using service::system::MenuService;
using service::system::RoleService;
using service::system::UserService;

void AuthController::CaptchaImage(web::Context& c) {
  bool unavailable = false;
  auto [id, img] = captcha::NewCaptcha().Generate(&unavailable);
  if (unavailable) {
    response::NewError().SetMsg(captcha::kUnavailable).Json(c);
    return;
  }
  const std::string prefix = captcha::kDataUrlPrefix;
  // The picture is sent without its data URL prefix, so the client has to put one back before
  // showing it. A picture without the prefix passes unchanged.
  if (auto pos = img.find(prefix); pos != std::string::npos) img.erase(pos, prefix.size());
  response::NewSuccess()
      .SetData("uuid", id)
      .SetData("img", img)
      .SetData("captchaEnabled", true)
      .Json(c);
}

void AuthController::Login(web::Context& c) {
  dto::LoginRequest req;
  // When binding fails the handler stops here, before the login service is called.
  if (!BindInto(c, req, BindFrom::Json, {.code = response::CodeBadRequest})) return;
  service::system::LoginClient client;
  client.ip = utils::RequestClientIP(c);
  auto ua = ipaddress::ParseSessionUserAgent(c.Header("User-Agent"));
  client.os = ua.os;
  client.browser = ua.browser;

  auto result = service::system::LoginService(dal::DB()).Login(req, client);
  if (!result) {
    response::NewError().SetMsg(result.error).Json(c);
    return;
  }
  response::NewSuccess().SetData("token", *result.value).Json(c);
}

void AuthController::Logout(web::Context& c) {
  token::DeleteToken(c);
  response::NewSuccess().Json(c);
}

void AuthController::GetInfo(web::Context& c) {
  auto session = token::GetAuthUser(c);
  // Without a session the id is 0 and the lookups still run with it; this handler does not refuse
  // the request itself.
  std::int64_t userId = session ? session.value->UserId : 0;
  auto& db = dal::DB();
  dto::system::UserDetailResponse user = UserService(db).GetUserByUserId(userId);
  bool admin = user.UserId == model::kSuperAdminUserId;
  // Set before `info` is built from `user`. The flag follows the id of the loaded record, not the
  // one in the session, and also decides the single role name sent below.
  user.Admin = admin;
  dto::system::AuthUserInfoResponse info(user, RoleService(db).GetRoleListByUserId(user.UserId));
  response::NewSuccess()
      .SetData("user", info)
      .SetData("roles", nlohmann::json::array({admin ? "admin" : "common"}))
      .SetData("permissions", MenuService(db).GetPermsByUserId(user.UserId))
      .Json(c);
}

void AuthController::GetRouters(web::Context& c) {
  auto session = token::GetAuthUser(c);
  std::int64_t userId = session ? session.value->UserId : 0;
  MenuService menus(dal::DB());
  auto tree = MenuService::MenusToTree(menus.GetMenuMCListByUserId(userId), 0);
  response::NewSuccess().SetData("data", MenuService::BuildRouterMenus(tree)).Json(c);
}

}  // namespace kv::controller
