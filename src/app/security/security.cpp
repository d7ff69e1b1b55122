/*
 * Reads the signed-in user through token::GetAuthUser, asked anew on each call, and trims its
 * result to an id, a name or the record; permission questions go to a UserService built on
 * dal::DB().
 */
#include "app/security/security.h"

#include "app/service/system/user_service.h"
#include "framework/dal/db.h"

namespace kv::security {

std::int64_t GetAuthUserId(const web::Context& c) {
  auto r = token::GetAuthUser(c);
  return r ? r.value->UserId : 0;
}

std::string GetAuthUserName(const web::Context& c) {
  auto r = token::GetAuthUser(c);
  return r ? r.value->UserName : std::string();
}

std::optional<token::UserTokenResponse> GetAuthUser(const web::Context& c) {
  auto r = token::GetAuthUser(c);
  return r ? r.value : std::nullopt;
}

bool HasPerm(std::int64_t userId, const std::vector<std::string>& perms) {
  return service::system::UserService(dal::DB()).UserHasPerms(userId, perms);
}

}  // namespace kv::security
