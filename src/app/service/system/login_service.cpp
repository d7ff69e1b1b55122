#include "app/service/system/login_service.h"

#include "app/model/system/access_control.h"
#include "app/service/system/online_user_service.h"
#include "app/service/system/role_service.h"
#include "app/service/system/user_service.h"
#include "common/captcha/redis_store.h"
#include "common/password/password.h"
#include "common/types/redis-key/redis_key.h"
#include "config/config.h"
#include "framework/dal/redis.h"

namespace kv::service::system {

namespace {

namespace model = kv::model::system;

token::Result<std::string> Refuse(std::string msg) { return {std::nullopt, std::move(msg)}; }

std::int64_t ReadCounter(const std::string& key) {
  try {
    auto v = dal::Redis().Get(key);
    if (!v) return 0;
    bool ok = false;
    std::int64_t n = dal::ParseInt(*v, ok);
    return ok ? n : 0;
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

std::string LockedMessage(int lockMinutes) {
  return "密码错误次数超过限制，请" + std::to_string(lockMinutes) + "分钟后重试";
}

token::Result<std::string> LoginService::Login(const dto::LoginRequest& req,
                                               const LoginClient& client) {
  if (!captcha::NewCaptcha().Verify(req.Uuid, req.Code, true)) return Refuse("验证码错误");

  UserService users(DB);
  dto::system::UserTokenResponse user = users.GetUserByUsername(req.Username);
  if (user.UserId <= 0 || user.Status != model::kStatusEnabled) {
    return Refuse("用户不存在或被禁用");
  }

  // The counter and the session sweep key on the name as stored, so that another spelling the
  // database matches cannot dodge the lock-out or keep a second session.
  const auto& pw = config::Data.user.password;
  const std::string counterKey = rediskey::LoginPasswordErrorKey + user.UserName;
  if (ReadCounter(counterKey) >= pw.maxRetryCount) return Refuse(LockedMessage(pw.lockTime));

  if (!password::Verify(user.Password, req.Password)) {
    try {
      // INCR counts concurrent wrong passwords without losing one; each restarts the lock time.
      auto& redis = dal::Redis();
      redis.Incr(counterKey);
      redis.Expire(counterKey, static_cast<std::int64_t>(pw.lockTime) * 60);
    } catch (const std::exception&) {
    }
    return Refuse("密码错误");
  }
  try {
    dal::Redis().Del({counterKey});
  } catch (const std::exception&) {
  }

  RoleService roles(DB);
  roles.RemoveMenuPermission(user.UserId, model::kHiddenMenuId);
  roles.EnsureMenuPermission(user.UserId, model::kInboxMenuName);

  OnlineUserService(DB).DeleteTokenByUserName(user.UserName);

  auto claims = token::GetClaims();
  if (!claims) return Refuse(claims.error);
  user.Ipaddr = client.ip;
  user.Os = client.os;
  user.Browser = client.browser;
  auto tok = token::GenerateToken(*claims.value, user);
  if (!tok) return Refuse(tok.error);

  try {
    users.UpdateLoginInfo(user.UserId, client.ip, datetime::Datetime::Now());
  } catch (const std::exception&) {
  }
  return tok;
}

}  // namespace kv::service::system
