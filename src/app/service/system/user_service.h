#pragma once
// The user lookups that sign-in and the permission check rely on.

#include <cstdint>
#include <string>
#include <vector>

#include "app/dto/system/user.h"
#include "framework/dal/db.h"
#include "framework/datetime/datetime.h"

namespace kv::service::system {

using dto::system::UserDetailResponse;
using dto::system::UserTokenResponse;

class UserService {
 public:
  explicit UserService(dal::Executor& db) : DB(db) {}

  // Id, names, password hash and status of the user with that login name (of several, the
  // highest id); userId 0 when there is none or the read fails.
  UserTokenResponse GetUserByUsername(const std::string& userName);

  // The user with that id; userId 0 when there is none or the read fails.
  UserDetailResponse GetUserByUserId(std::int64_t userId);

  // Whether one of the strings is the perms of an enabled menu entry of an enabled role of the
  // user. Exact text match; no special case for the super administrator; false on failure.
  bool UserHasPerms(std::int64_t userId, const std::vector<std::string>& perms);

  // Stamps the last login's address and time on the user's row.
  void UpdateLoginInfo(std::int64_t userId, const std::string& ip, const datetime::Datetime& at);

  dal::Executor& DB;
};

}  // namespace kv::service::system
