#pragma once
// Authentication, permission check and the login and logout recorders of the /api group.

#include <string>
#include <vector>

#include "framework/web/context.h"

namespace kv::middleware {

// Refuses a request without a valid session (401 "未登录") or of a disabled user (601
// "用户被禁用"); renews a session with less than 20 minutes left.
void AuthMiddleware(web::Context& c);

// A permission check bound to one string, or to the two of an action permission (either
// passes). The super administrator always passes; others without it get 601 "权限不足".
web::Handler HasPerm(std::string perm);
web::Handler HasPerm(std::string perm, std::string alternative);
// The same for any number of strings (any one passes).
web::Handler HasAnyPerm(std::vector<std::string> perms);

// Logins longer than this are refused: the engine stops keeping the body at this size while it
// reads it (router: LimitBody), and the recorder checks again before it copies one.
inline constexpr std::size_t kMaxLoginBody = 8 * 1024;

// The answer to a login body beyond kMaxLoginBody: code 400 "请求体过大".
void RefuseOversizedLogin(web::Context& c);

// In front of the login handler: binds the body (400 with the binding error when it does not),
// runs the login and writes one login-log row from its reply.
void LogininforMiddleware(web::Context& c);

// In front of the logout handler: writes a login-log row for a successful logout.
void LogoutinforMiddleware(web::Context& c);

}  // namespace kv::middleware
