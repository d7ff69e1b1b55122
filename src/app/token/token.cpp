/*
 * Ties signed tokens to session records in Redis. At sign-in GetClaims makes the session id and
 * GenerateToken signs it and stores the record; on later requests getUserTokenKey turns the header
 * into a Redis key, which GetAuthUser, RefreshToken and DeleteToken use. A slot in the request
 * context carries the record, or the fact that it was deleted, between these calls. Redis
 * exceptions are caught here and become error texts, or are dropped in RefreshToken.
 */
#include "app/token/token.h"

#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>

#include "common/uuid/uuid.h"
#include "config/config.h"
#include "config/redis_key.h"
#include "framework/dal/redis.h"

namespace kv::token {

namespace {

constexpr const char* kSessionSlot = "kv.token.session";

// A remembered session, or an explicit "ended within this request".
struct CachedSession {
  // Empty means ended; a session not yet remembered has no CachedSession in the context at all.
  std::optional<UserTokenResponse> record;
};

std::int64_t NowSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

template <typename T>
Result<T> Fail(std::string why) {
  return Result<T>{std::nullopt, std::move(why)};
}

// The last session records this thread read, by their exact Redis text. Reading the text again
// gives the same record, and a keep-alive connection stays on one worker thread, so most
// requests skip the JSON decoding and the local-time conversion of the expiry (mktime holds
// the C library's zone lock, which all worker threads share).
class RecordMemo {
 public:
  // The pointer is good until Keep reuses its slot, so DecodeRecord copies the record at once.
  const UserTokenResponse* Find(const std::string& text) const {
    for (const auto& e : entries_) {
      if (e.filled && e.text == text) return &e.record;
    }
    return nullptr;
  }
  void Keep(const std::string& text, const UserTokenResponse& record) {
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % kEntries;
    e.text = text;
    e.record = record;
    e.filled = true;
  }

 private:
  static constexpr std::size_t kEntries = 4;
  struct Entry {
    bool filled = false;
    std::string text;
    UserTokenResponse record;
  };
  Entry entries_[kEntries];
  std::size_t next_ = 0;
};

// The session record of a Redis text: decoded once per thread and text.
Result<UserTokenResponse> DecodeRecord(const std::string& text) {
  thread_local RecordMemo memo;
  if (const UserTokenResponse* known = memo.Find(text)) return {*known, ""};
  UserTokenResponse record;
  // A text that fails to decode is not kept, so it is decoded again each time it turns up.
  if (std::string err = record.UnmarshalBinary(text); !err.empty()) {
    return Fail<UserTokenResponse>(err);
  }
  memo.Keep(text, record);
  return {std::move(record), ""};
}

}  // namespace

std::string UserTokenResponse::MarshalBinary() const {
  nlohmann::ordered_json j;
  j["userId"] = UserId;
  j["userName"] = UserName;
  j["nickName"] = NickName;
  j["status"] = Status;
  j["ipaddr"] = Ipaddr;
  j["os"] = Os;
  j["browser"] = Browser;
  // MarshalJSON returns JSON text; parsing it puts the time in as a value, where assigning the
  // text itself would quote it a second time.
  j["expireTime"] = nlohmann::ordered_json::parse(ExpireTime.MarshalJSON());
  j["loginTime"] = nlohmann::ordered_json::parse(LoginTime.MarshalJSON());
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string UserTokenResponse::UnmarshalBinary(const std::string& text) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) return "invalid character in session record";
  try {
    // The fields are read into a temporary, so a binding error leaves this object as it was.
    UserTokenResponse r;
    dal::FromJson(j, r);
    *this = std::move(r);
  } catch (const dal::BindError& e) {
    return e.what();
  }
  // Drops a password that the stored text may have carried.
  Password.clear();
  return "";
}

std::int64_t SessionSeconds() {
  // Widened before the multiplication so that it is done in 64 bits; 30 minutes give 1800.
  return static_cast<std::int64_t>(config::Data.token.expireTime) * 60;
}

Result<SysUserClaim> GetClaims() {
  std::string err;
  auto id = uuid::New(&err);
  if (!id || id->empty()) return Fail<SysUserClaim>(err.empty() ? "读取随机数失败" : err);
  SysUserClaim c;
  c.Uuid = *id;
  c.Issuer = kIssuer;
  std::int64_t now = NowSeconds();
  // Both times are the same second, which Valid accepts at once. ExpiresAt stays unset, so the
  // token carries no exp and the Redis record alone limits the session.
  c.IssuedAt = now;
  c.NotBefore = now;
  return {c, ""};
}

Result<std::string> GenerateToken(const SysUserClaim& claims,
                                  const dto::system::UserTokenResponse& user) {
  // With an empty id the Redis key would be the bare prefix, the same for all such sessions.
  if (claims.Uuid.empty()) return Fail<std::string>("会话ID为空");
  std::string err;
  auto signedToken = SignHS256(claims, config::Data.token.secret, &err);
  if (!signedToken) return Fail<std::string>(err);
  std::int64_t ttl = SessionSeconds();
  datetime::TimePoint now = datetime::TimePoint::Now();
  // The same ttl sets the expiry written in the record and the lifetime of the Redis key, so the
  // two agree.
  UserTokenResponse record(user, datetime::Datetime(now.AddSeconds(ttl)), datetime::Datetime(now));
  try {
    dal::Redis().Set(rediskey::UserTokenKey + claims.Uuid, record.MarshalBinary(), ttl);
  } catch (const std::exception& e) {
    return Fail<std::string>(e.what());
  }
  return {*signedToken, ""};
}

Result<std::string> getUserTokenKey(const web::Context& c) {
  std::string value = c.Header(config::Data.token.header);
  if (value.empty()) return Fail<std::string>("请先登录");
  // Exactly "Bearer", one blank, the token: no other blank anywhere.
  std::size_t blank = value.find(' ');
  // For "Bearer abc" blank is 6 and the token starts at 7. "Bearer" alone fails here, while
  // "Bearer " passes with an empty token, which ParseHS256 then reports as malformed.
  if (blank == std::string::npos || value.compare(0, blank, "Bearer") != 0 ||
      value.find(' ', blank + 1) != std::string::npos) {
    return Fail<std::string>("authorization format error");
  }
  auto parsed =
      ParseHS256(value.substr(blank + 1), config::Data.token.secret, NowSeconds());
  switch (parsed.status) {
    case ParseStatus::kOk:
      break;
    case ParseStatus::kMalformed:
      return Fail<std::string>("token格式错误");
    case ParseStatus::kNotValidYet:
      return Fail<std::string>("token未生效");
    case ParseStatus::kInvalid:
      return Fail<std::string>("token校验失败");
  }
  return {rediskey::UserTokenKey + parsed.claims.Uuid, ""};
}

Result<UserTokenResponse> GetAuthUser(const web::Context& c) {
  // The slot comes before the token check, so a remembered request skips both parsing and Redis.
  // This function does not fill the slot itself; that takes a call to RememberSession.
  if (const auto* cached = c.Get<CachedSession>(kSessionSlot)) {
    if (cached->record) return {*cached->record, ""};
    return Fail<UserTokenResponse>("redis: nil");
  }
  auto key = getUserTokenKey(c);
  if (!key) return Fail<UserTokenResponse>(key.error);
  std::optional<std::string> text;
  try {
    text = dal::Redis().GetCached(*key.value);
  } catch (const std::exception& e) {
    return Fail<UserTokenResponse>(e.what());
  }
  // A missing key gives the same error as a session ended earlier in this request.
  if (!text) return Fail<UserTokenResponse>("redis: nil");
  return DecodeRecord(*text);
}

void RefreshToken(web::Context& c, const dto::system::UserTokenResponse& user) {
  auto key = getUserTokenKey(c);
  if (!key) return;
  std::int64_t ttl = SessionSeconds();
  datetime::TimePoint now = datetime::TimePoint::Now();
  UserTokenResponse record(user, datetime::Datetime(now.AddSeconds(ttl)), datetime::Datetime(now));
  try {
    if (dal::Redis().SetIfExists(*key.value, record.MarshalBinary(), ttl)) {
      // Later GetAuthUser calls in this request then see the new expiry; when the session was
      // gone, the slot is left alone.
      RememberSession(c, record);
    }
  } catch (const std::exception&) {
  }
}

std::string DeleteToken(web::Context& c) {
  auto key = getUserTokenKey(c);
  if (!key) return key.error;
  try {
    dal::Redis().Del({*key.value});
  } catch (const std::exception& e) {
    return e.what();
  }
  // Reached only after the delete went through. The empty record makes GetAuthUser fail for the
  // rest of the request instead of returning the remembered user.
  c.Set(kSessionSlot, CachedSession{});
  return "";
}

void RememberSession(web::Context& c, UserTokenResponse record) {
  c.Set(kSessionSlot, CachedSession{std::move(record)});
}

bool RenewalDue(const datetime::Datetime& expire) {
  if (expire.IsZero()) return true;
  // The same comparison as expire < TimePoint::Now().AddSeconds(kRenewWithinSeconds), without
  // the local-zone lookups a TimePoint makes.
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  // With the clock at 1000.5 s the limit is 2200.5 s: an expiry at 2200.4 is due, one at exactly
  // 2200.5 is not.
  std::int64_t seconds = ns / 1000000000 + kRenewWithinSeconds;
  int nanos = static_cast<int>(ns % 1000000000);
  return expire.Unix() < seconds || (expire.Unix() == seconds && expire.Nanos() < nanos);
}

}  // namespace kv::token
