/*
 * Turns the session records kept in Redis into a paged list for administration, and ends sessions
 * by deleting their keys. ReadSessions is the one decoder: Sessions feeds it the keys a scan finds
 * and drops entries without a record, and both the list and EndSessions work on that result. The
 * logout calls that receive session ids build the keys themselves and need no scan. No state is
 * kept between calls, so each one sees Redis as it stands at that moment.
 */
#include "app/service/system/online_user_service.h"

#include "common/ip-address/ip_address.h"
#include "config/redis_key.h"
#include "framework/dal/redis.h"

namespace kv::service::system {

namespace {

// The Redis client's text for a key that does not exist.
constexpr const char* kRedisNil = "redis: nil";

// An empty part matches every text, which is how an unset list filter lets all rows through.
bool Contains(const std::string& text, const std::string& part) {
  return part.empty() || text.find(part) != std::string::npos;
}

}  // namespace

// Puts a backslash before each glob character, so that the star added at the end is the one
// wildcard left: "a[1]:" becomes "a\[1\]:*".
std::string PrefixPattern(const std::string& prefix) {
  std::string p;
  for (char ch : prefix) {
    if (ch == '*' || ch == '?' || ch == '[' || ch == ']' || ch == '\\') p += '\\';
    p += ch;
  }
  return p + "*";
}

std::vector<OnlineSession> OnlineUserService::ReadSessions(
    const std::vector<std::string>& keys) const {
  std::vector<OnlineSession> out;
  // Redis rejects an MGET without keys, so an empty scan has to end here.
  if (keys.empty()) return out;
  auto values = dal::Redis().MGet(keys);
  const std::size_t prefix = rediskey::UserTokenKey.size();
  out.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    OnlineSession s;
    s.key = keys[i];
    // substr throws when its start lies past the end, so a key shorter than the prefix gets an
    // empty id.
    s.tokenId = keys[i].size() >= prefix ? keys[i].substr(prefix) : std::string();
    // Values are matched to keys by position; a null value or an answer that is too short counts
    // as a missing key.
    if (i >= values.size() || !values[i]) {
      s.error = kRedisNil;
    } else {
      token::UserTokenResponse record;
      // A non-empty text means the decoding failed. Each entry thus ends with either a record or
      // an error, not both.
      s.error = record.UnmarshalBinary(*values[i]);
      if (s.error.empty()) s.record = std::move(record);
    }
    out.push_back(std::move(s));
  }
  return out;
}

std::vector<OnlineSession> OnlineUserService::Sessions() const {
  auto all = ReadSessions(dal::Redis().Scan(PrefixPattern(rediskey::UserTokenKey)));
  // Callers of Sessions dereference the record without testing it, so entries without one must go
  // here.
  std::erase_if(all, [](const OnlineSession& s) { return !s.record; });
  return all;
}

std::string OnlineUserService::EndSessions(
    const std::function<bool(const token::UserTokenResponse&)>& match) const {
  std::vector<OnlineSession> sessions;
  try {
    sessions = Sessions();
  } catch (const std::exception& e) {
    return e.what();
  }
  // The predicate runs outside both try blocks: an exception it throws reaches the caller, and
  // nothing has been deleted by then.
  std::vector<std::string> doomed;
  for (const auto& s : sessions)
    if (match(*s.record)) doomed.push_back(s.key);
  if (!doomed.empty()) {
    try {
      dal::Redis().Del(doomed);
    } catch (const std::exception&) {
    }
  }
  return "";
}

OnlineUserPage OnlineUserService::GetOnlineUserList(std::int64_t pageNum, std::int64_t pageSize,
                                                    const std::string& userName,
                                                    const std::string& ipaddr) const {
  OnlineUserPage page;
  std::vector<OnlineSession> sessions;
  try {
    sessions = Sessions();
  } catch (const std::exception&) {
    return page;
  }
  std::vector<dto::system::OnlineUserListResponse> kept;
  for (const auto& s : sessions) {
    const auto& r = *s.record;
    dto::system::OnlineUserListResponse row{s.tokenId,  r.UserName, r.Ipaddr,
                                            getLocationByIP(r.Ipaddr),
                                            r.Os,       r.Browser,  r.LoginTime.String(),
                                            r.ExpireTime.String()};
    if (Contains(r.UserName, userName) && Contains(row.Ipaddr, ipaddr)) kept.push_back(std::move(row));
  }
  // Counted after filtering but before the page is cut, so a page past the end still reports the
  // full total.
  page.total = static_cast<std::int64_t>(kept.size());
  if (pageNum < 1) pageNum = 1;
  if (pageSize < 1) pageSize = 10;
  // start = (pageNum - 1) * pageSize, compared without overflow.
  const std::int64_t pages = page.total / pageSize + (page.total % pageSize != 0);
  // With 25 matches and a page size of 10 there are 3 pages: page 4 returns no rows, and page 3
  // starts at 20 and ends at 25.
  if (pageNum - 1 >= pages) return page;
  const std::int64_t start = (pageNum - 1) * pageSize;
  // Comparing the page size with the rows left avoids adding first, which could overflow for a
  // huge page size.
  const std::int64_t end = pageSize >= page.total - start ? page.total : start + pageSize;
  page.rows.assign(std::make_move_iterator(kept.begin() + start),
                   std::make_move_iterator(kept.begin() + end));
  return page;
}

std::string OnlineUserService::ForceLogout(const std::string& tokenId, std::string* userName) const {
  const std::string key = rediskey::UserTokenKey + tokenId;
  try {
    // One key gives exactly one entry, so front() is valid. The record is read before the DEL
    // because the user name is gone with it.
    auto read = ReadSessions({key});
    if (!read.front().record) return read.front().error;
    dal::Redis().Del({key});
    if (userName) *userName = read.front().record->UserName;
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

std::string OnlineUserService::BatchForceLogout(const std::vector<std::string>& tokenIds,
                                                std::vector<std::string>* userNames) const {
  std::vector<std::string> keys;
  keys.reserve(tokenIds.size());
  for (const auto& id : tokenIds) keys.push_back(rediskey::UserTokenKey + id);
  if (keys.empty()) return "";
  std::vector<OnlineSession> read;
  try {
    read = ReadSessions(keys);
  } catch (const std::exception&) {
    // Unreadable records contribute no name; the deletion below still runs.
  }
  // Names are appended to the caller's list before the deletion, so they are there even when the
  // deletion then fails.
  if (userNames)
    for (const auto& s : read)
      if (s.record) userNames->push_back(s.record->UserName);
  try {
    dal::Redis().Del(keys);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

std::string OnlineUserService::DeleteTokenByUserName(const std::string& userName) const {
  // Without this test an empty name would match every record that carries no user name.
  if (userName.empty()) return "";
  return EndSessions(
      [&](const token::UserTokenResponse& s) { return s.UserName == userName; });
}

std::string OnlineUserService::getLocationByIP(const std::string& ip) {
  if (ip.empty()) return "未知";
  std::string place = ipaddress::GetAddress(ip, "").Addr;
  return place.empty() ? "未知" : place;
}

}  // namespace kv::service::system
