#pragma once
// Captcha answers in Redis under CaptchaCodeKey + id for 300 seconds.

#include <string>

#include "common/captcha/captcha.h"

namespace kv::captcha {

inline constexpr int kAnswerSeconds = 300;

class RedisStore : public Store {
 public:
  std::string Set(const std::string& id, const std::string& answer) override;
  // With clear the answer is read and deleted in one command, so two attempts can never both
  // read it. Every Redis error reads as no answer.
  std::string Get(const std::string& id, bool clear) override;
  // A Redis that cannot be reached sets `unavailable`; a missing answer does not.
  std::string Read(const std::string& id, bool clear, bool& unavailable) override;
};

// The sign-in's generator: four digits on 120x50 pixels, answers in Redis.
Captcha NewCaptcha();

}  // namespace kv::captcha
