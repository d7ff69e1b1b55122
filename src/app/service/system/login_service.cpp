#include "app/service/system/login_service.h"

#include "app/model/system/access_control.h"
#include "app/service/system/online_user_service.h"
#include "app/service/system/role_service.h"
#include "app/service/system/user_service.h"
#include "common/captcha/redis_store.h"
#include "common/password/password.h"
#include "config/config.h"
#include "config/redis_key.h"
#include "framework/dal/redis.h"

namespace kv::service::system {

namespace {

namespace model = kv::model::system;

token::Result<std::string> Refuse(std::string msg) { return {std::nullopt, std::move(msg)}; }

// Adds this attempt to the wrong-password counter and answers its number (0 when Redis fails).
// An attempt that is checked restarts the lock time; one refused by the lock does not.
std::int64_t CountAttempt(const std::string& key, int maxRetry, int lockMinutes) {
  try {
    auto& redis = dal::Redis();
    std::int64_t n = redis.Incr(key);
    if (n <= maxRetry || n == 1) redis.Expire(key, static_cast<std::int64_t>(lockMinutes) * 60);
    return n;
  } catch (const std::exception&) {
    return 0;
  }
}

// A refused attempt is taken back, so that the counter keeps counting wrong passwords.
void UncountAttempt(const std::string& key) {
  try {
    dal::Redis().Decr(key);
  } catch (const std::exception&) {
  }
}

}  // namespace

std::string LockedMessage(int lockMinutes) {
  return "密码错误次数超过限制，请" + std::to_string(lockMinutes) + "分钟后重试";
}

token::Result<std::string> LoginService::Login(const dto::LoginRequest& req,
                                               const LoginClient& client) {
  bool storeDown = false;
  if (!captcha::NewCaptcha().Verify(req.Uuid, req.Code, true, &storeDown)) {
    return Refuse(storeDown ? captcha::kUnavailable : "验证码错误");
  }

  UserService users(DB);
  dto::system::UserTokenResponse user = users.GetUserByUsername(req.Username);
  if (user.UserId <= 0 || user.Status != model::kStatusEnabled) {
    return Refuse("用户不存在或被禁用");
  }

  // The counter and the session sweep key on the name as stored, so that another spelling the
  // database matches cannot dodge the lock-out or keep a second session.
  const auto& pw = config::Data.user.password;
  const std::string counterKey = rediskey::LoginPasswordErrorKey + user.UserName;
  // The attempt is counted before the password is checked, so that parallel guesses cannot all
  // pass a check of the counter made before any of them was counted: at most maxRetryCount
  // passwords are compared per lock window. A counter that cannot be written counts as 0.
  const std::int64_t attempt = CountAttempt(counterKey, pw.maxRetryCount, pw.lockTime);
  if (attempt > pw.maxRetryCount) {
    UncountAttempt(counterKey);
    return Refuse(LockedMessage(pw.lockTime));
  }

  if (!password::Verify(user.Password, req.Password)) return Refuse("密码错误");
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
