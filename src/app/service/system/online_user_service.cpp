#include "app/service/system/online_user_service.h"

#include "app/token/token.h"
#include "common/types/redis-key/redis_key.h"
#include "framework/dal/redis.h"

namespace kv::service::system {

std::string PrefixPattern(const std::string& prefix) {
  std::string p;
  for (char ch : prefix) {
    if (ch == '*' || ch == '?' || ch == '[' || ch == ']' || ch == '\\') p += '\\';
    p += ch;
  }
  return p + "*";
}

std::string OnlineUserService::DeleteTokenByUserName(const std::string& userName) {
  if (userName.empty()) return "";
  auto& redis = dal::Redis();
  std::vector<std::string> keys;
  try {
    keys = redis.Scan(PrefixPattern(rediskey::UserTokenKey));
  } catch (const std::exception& e) {
    return e.what();
  }
  if (keys.empty()) return "";
  std::vector<std::optional<std::string>> values;
  try {
    values = redis.MGet(keys);
  } catch (const std::exception&) {
    return "";
  }
  std::vector<std::string> doomed;
  for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i) {
    if (!values[i]) continue;
    token::UserTokenResponse record;
    if (!record.UnmarshalBinary(*values[i]).empty()) continue;
    if (record.UserName == userName) doomed.push_back(keys[i]);
  }
  if (!doomed.empty()) {
    try {
      redis.Del(doomed);
    } catch (const std::exception&) {
    }
  }
  return "";
}

}  // namespace kv::service::system
