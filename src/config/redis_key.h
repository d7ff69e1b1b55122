#pragma once
// Redis key prefixes, built from the configured product name right after loading.

#include <string>

namespace kv::rediskey {

extern std::string CaptchaCodeKey;         // name + ":captcha:code:"
extern std::string LoginPasswordErrorKey;  // name + ":login:password:error:"
extern std::string UserTokenKey;           // name + ":user:token:"

void Build(const std::string& productName);

}  // namespace kv::rediskey
