/*
 * Stores each captcha answer as an expiring Redis key and turns Redis exceptions into return
 * values: an error text from a write, a flag from a read.
 */
#include "common/captcha/redis_store.h"

#include <memory>

#include "config/redis_key.h"
#include "framework/dal/redis.h"

namespace kv::captcha {

std::string RedisStore::Set(const std::string& id, const std::string& answer) {
  try {
    dal::Redis().Set(rediskey::CaptchaCodeKey + id, answer, kAnswerSeconds);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

std::string RedisStore::Get(const std::string& id, bool clear) {
  bool unavailable = false;
  return Read(id, clear, unavailable);
}

std::string RedisStore::Read(const std::string& id, bool clear, bool& unavailable) {
  unavailable = false;
  try {
    auto& redis = dal::Redis();
    auto v = clear ? redis.GetDel(rediskey::CaptchaCodeKey + id)
                   : redis.Get(rediskey::CaptchaCodeKey + id);
    // A missing or expired key ends here with the flag still false, so it is not mistaken for an
    // outage.
    return v.value_or("");
  } catch (const std::exception&) {
    unavailable = true;
    return "";
  }
}

Captcha NewCaptcha() { return Captcha(std::make_shared<RedisStore>()); }

}  // namespace kv::captcha
