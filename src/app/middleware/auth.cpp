/*
 * Wraps request handlers with checks before them and log writing around them. AuthMiddleware
 * remembers the session on the context or refuses; the permission handlers decide by user id.
 * Refusals go through one helper that writes an error reply and aborts the chain. The two
 * recorders call c.Next() themselves and judge the outcome from the code in the finished reply
 * body.
 */
#include "app/middleware/auth.h"

#include <vector>

#include "app/dto/login.h"
#include "app/model/system/access_control.h"
#include "app/security/security.h"
#include "app/service/system/logininfor_service.h"
#include "app/token/token.h"
#include "common/ip-address/ip_address.h"
#include "common/utils/client_ip.h"
#include "framework/datetime/datetime.h"
#include "framework/response/response.h"

namespace kv::middleware {

namespace {

// Abort does not leave the calling function, so a caller must return right after this.
void Refuse(web::Context& c, int code, const char* msg) {
  response::NewError().SetCode(code).SetMsg(msg).Json(c);
  c.Abort();
}

struct ClientPlace {
  std::string ip;
  ipaddress::IpAddress address;
};

ClientPlace PlaceOf(const web::Context& c) {
  ClientPlace p;
  p.ip = utils::RequestClientIP(c);
  p.address = ipaddress::GetAddress(p.ip, c.Header("User-Agent"));
  return p;
}

web::Handler PermissionCheck(std::vector<std::string> perms) {
  return [perms = std::move(perms)](web::Context& c) {
    std::int64_t userId = security::GetAuthUserId(c);
    if (userId == model::system::kSuperAdminUserId) return;
    // An id of 0 or less fails before any permission lookup.
    if (userId > 0 && security::HasPerm(userId, perms)) return;
    Refuse(c, response::CodeForbidden, "权限不足");
  };
}

}  // namespace

void AuthMiddleware(web::Context& c) {
  auto session = token::GetAuthUser(c);
  if (!session) return Refuse(c, response::CodeUnauthorized, "未登录");
  token::UserTokenResponse& record = *session.value;
  // Read before the record is moved from below; afterwards Status may be empty.
  const bool enabled = record.Status == model::system::kStatusEnabled;
  if (token::RenewalDue(record.ExpireTime)) {
    token::RememberSession(c, record);
    token::RefreshToken(c, record);
  } else {
    token::RememberSession(c, std::move(record));
  }
  if (!enabled) return Refuse(c, response::CodeForbidden, "用户被禁用");
}

web::Handler HasPerm(std::string perm) { return PermissionCheck({std::move(perm)}); }

web::Handler HasPerm(std::string perm, std::string alternative) {
  return PermissionCheck({std::move(perm), std::move(alternative)});
}

web::Handler HasAnyPerm(std::vector<std::string> perms) { return PermissionCheck(std::move(perms)); }

void RefuseOversizedLogin(web::Context& c) { Refuse(c, response::CodeBadRequest, "请求体过大"); }

void LogininforMiddleware(web::Context& c) {
  if (c.req.body.size() > kMaxLoginBody) return RefuseOversizedLogin(c);
  dto::LoginRequest login;
  try {
    login = c.BindJSON<dto::LoginRequest>();
  } catch (const std::exception& e) {
    // Returns before c.Next(), so a body that does not bind reaches no login and writes no row.
    return Refuse(c, response::CodeBadRequest, e.what());
  }
  // Place and time are taken before the login runs, so the row holds the arrival time, not the
  // finish.
  ClientPlace place = PlaceOf(c);
  auto at = datetime::Datetime::Now();

  c.Next();

  auto reply = response::Response::Parse(c.res.body);
  bool ok = reply.Code == response::CodeSuccess;
  // A failed login gets a row too: "1" with the reply's message, against "0" for success.
  service::system::LogininforService().CreateSysLogininfor(
      login.Username, place.ip, place.address.Addr, place.address.Browser, place.address.Os,
      ok ? "0" : "1", ok ? "登录成功" : reply.Msg, at);
}

void LogoutinforMiddleware(web::Context& c) {
  // Read first, because the logout may end the session that supplies the name.
  std::string userName = security::GetAuthUserName(c);

  c.Next();

  auto reply = response::Response::Parse(c.res.body);
  if (reply.Code != response::CodeSuccess) return;
  ClientPlace place = PlaceOf(c);
  service::system::LogininforService().CreateSysLogininfor(
      userName, place.ip, place.address.Addr, place.address.Browser, place.address.Os, "0",
      "退出成功", datetime::Datetime::Now());
}

}  // namespace kv::middleware
