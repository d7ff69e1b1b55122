#include "config/redis_key.h"

namespace kv::rediskey {

std::string CaptchaCodeKey;
std::string LoginPasswordErrorKey;
std::string UserTokenKey;

void Build(const std::string& productName) {
  CaptchaCodeKey = productName + ":captcha:code:";
  LoginPasswordErrorKey = productName + ":login:password:error:";
  UserTokenKey = productName + ":user:token:";
}

}  // namespace kv::rediskey
