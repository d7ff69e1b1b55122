#pragma once
// The login: captcha, user, lock-out, password, role adjustments, one session per user name.

#include <string>

#include "app/dto/login.h"
#include "app/token/token.h"
#include "framework/dal/db.h"

namespace kv::service::system {

// What the login records about the client in the session.
struct LoginClient {
  std::string ip;
  std::string os;
  std::string browser;
};

class LoginService {
 public:
  explicit LoginService(dal::Executor& db) : DB(db) {}

  // The bearer token of a new session, or the refusal's message.
  token::Result<std::string> Login(const dto::LoginRequest& req, const LoginClient& client);

  dal::Executor& DB;
};

// "密码错误次数超过限制，请" + minutes + "分钟后重试"
std::string LockedMessage(int lockMinutes);

}  // namespace kv::service::system
