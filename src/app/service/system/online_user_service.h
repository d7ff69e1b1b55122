#pragma once
// Sessions as a set of Redis keys: the key prefix UserTokenKey followed by the session id holds
// the session record. Every reader here goes through one walk (ReadSessions over the keys that
// SCAN lists, or over named keys); nothing here writes a session record.
//
//   OnlineUserService svc(dal::DB());
//   auto page = svc.GetOnlineUserList(1, 10, "ali", "");
//   svc.EndSessions([](const token::UserTokenResponse& s) { return s.UserId == 7; });

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/dto/system/online_user.h"
#include "app/token/token.h"
#include "framework/dal/db.h"

namespace kv::service::system {

// One session key and what reading it gave.
struct OnlineSession {
  std::string key;
  std::string tokenId;                            // the key without the prefix
  std::optional<token::UserTokenResponse> record;  // nullopt: gone or not decodable
  std::string error;                              // why there is no record ("redis: nil", ...)
};

struct OnlineUserPage {
  std::vector<dto::system::OnlineUserListResponse> rows;
  std::int64_t total = 0;
};

class OnlineUserService {
 public:
  explicit OnlineUserService(dal::Executor& db) : DB(db) {}

  // The records of these keys, read with one MGET, in the keys' order. Throws on a Redis error.
  std::vector<OnlineSession> ReadSessions(const std::vector<std::string>& keys) const;
  // Every readable session, in the order SCAN returns the keys (nothing is sorted). Throws when
  // the listing fails.
  std::vector<OnlineSession> Sessions() const;
  // Ends (one DEL) every readable session the predicate accepts. Returns the listing's error;
  // a failed deletion is ignored.
  std::string EndSessions(const std::function<bool(const token::UserTokenResponse&)>& match) const;

  // The sessions whose user name and address contain the filters (case-sensitive), one page in
  // memory: a pageNum below 1 counts as 1, a pageSize below 1 as 10. A failed listing gives no
  // rows and total 0.
  OnlineUserPage GetOnlineUserList(std::int64_t pageNum, std::int64_t pageSize,
                                   const std::string& userName, const std::string& ipaddr) const;

  // Ends one session; the user name it belonged to, or the error ("redis: nil" for a session
  // that does not exist; nothing is deleted then).
  std::string ForceLogout(const std::string& tokenId, std::string* userName) const;

  // Ends the named sessions with one DEL (every id, existing or not) and gives the user names
  // of those whose record could be read, in order, duplicates kept. An empty list sends no
  // command. Returns the deletion's error.
  std::string BatchForceLogout(const std::vector<std::string>& tokenIds,
                               std::vector<std::string>* userNames) const;

  // Ends every session whose record carries exactly this user name (byte for byte). An empty
  // name does nothing. Returns the error of the key listing.
  std::string DeleteTokenByUserName(const std::string& userName) const;

  // The place shown for a client address: "未知" for an empty one (or an empty answer),
  // "内网地址" for private and loopback addresses.
  static std::string getLocationByIP(const std::string& ip);

  dal::Executor& DB;  // for the operation-log rows of administration
};

// A SCAN pattern that matches keys beginning with the text, whatever glob characters it holds.
std::string PrefixPattern(const std::string& prefix);

}  // namespace kv::service::system
