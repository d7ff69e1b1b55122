#pragma once
// Sessions: a signed bearer token whose only own claim is a random session id, and the
// session record kept in Redis under UserTokenKey + that id. The Redis key's lifetime is the
// session's; deleting the key ends the session whatever the token says.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "app/dto/system/user.h"
#include "app/token/jwt.h"
#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"
#include "framework/web/context.h"

namespace kv::token {

inline constexpr const char* kIssuer = "velmora";
// A request renews its session when less than this is left.
inline constexpr std::int64_t kRenewWithinSeconds = 20 * 60;

// The session record: the user part and the moment the session lapses unless renewed. Its
// JSON never carries the password.
struct UserTokenResponse : dto::system::UserTokenResponse {
  datetime::Datetime ExpireTime;
  // When the session began (the sign-in); a renewal moves the expiry only.
  datetime::Datetime LoginTime;

  UserTokenResponse() = default;
  UserTokenResponse(const dto::system::UserTokenResponse& user, datetime::Datetime expire,
                    datetime::Datetime login = {})
      : dto::system::UserTokenResponse(user), ExpireTime(expire), LoginTime(login) {
    Password.clear();
  }

  static constexpr auto kFields =
      std::tuple_cat(dto::system::UserTokenResponse::kFields,
                     std::make_tuple(dal::Field{&UserTokenResponse::ExpireTime, "", "expireTime"},
                                     dal::Field{&UserTokenResponse::LoginTime, "", "loginTime"}));

  // The JSON text stored in Redis.
  std::string MarshalBinary() const;
  // Reads JSON text; returns the decoding error, empty on success.
  std::string UnmarshalBinary(const std::string& text);
};

// The outcome of an operation that may fail with a message.
template <typename T>
struct Result {
  std::optional<T> value;
  std::string error;
  explicit operator bool() const { return value.has_value(); }
};

// Fresh claims: a new session id, issued and valid from now (whole seconds), issuer "velmora".
// Fails only when the random source fails; never yields an empty id.
Result<SysUserClaim> GetClaims();

// Signs the token and stores the session record for expireTime minutes. Nothing is stored when
// signing fails; no token is returned when the store fails.
Result<std::string> GenerateToken(const SysUserClaim& claims,
                                  const dto::system::UserTokenResponse& user);

// The session key named by the request's token, or the reason there is none: "请先登录",
// "authorization format error", "token格式错误", "token未生效", "token校验失败".
Result<std::string> getUserTokenKey(const web::Context& c);

// The session record of the request. Within one request the record read by the
// authentication middleware is reused, so the session costs at most one Redis read per request;
// the read goes through the client's tracked cache (dal::RedisClient::GetCached), so a session
// Redis has not reported changed is answered from memory.
Result<UserTokenResponse> GetAuthUser(const web::Context& c);

// Writes the record again with a fresh expiry, only while the session still exists, so a
// renewal never brings back a session that was just ended. Errors are swallowed.
void RefreshToken(web::Context& c, const dto::system::UserTokenResponse& user);

// Ends the request's session.
std::string DeleteToken(web::Context& c);

// Remembers the session record for the rest of the request (the authentication middleware).
void RememberSession(web::Context& c, UserTokenResponse record);

// Whether a session lapsing at `expire` has less than kRenewWithinSeconds left (a zero expiry
// always has).
bool RenewalDue(const datetime::Datetime& expire);

// Session lifetime in seconds from the configuration.
std::int64_t SessionSeconds();

}  // namespace kv::token
