#pragma once
// The signed-in user of a request, for handlers that record who did something.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/token/token.h"
#include "framework/web/context.h"

namespace kv::security {

// The session's user id; 0 without a valid session.
std::int64_t GetAuthUserId(const web::Context& c);
// The session's user name; "" without a valid session.
std::string GetAuthUserName(const web::Context& c);
// The session record; nullopt without a valid session.
std::optional<token::UserTokenResponse> GetAuthUser(const web::Context& c);
// Whether the user holds one of the permission strings (no shortcut for the super
// administrator: callers test that first).
bool HasPerm(std::int64_t userId, const std::vector<std::string>& perms);

}  // namespace kv::security
