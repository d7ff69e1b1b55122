#include "app/service/system/user_service.h"

namespace kv::service::system {

namespace {

constexpr const char* kSelectUserByName =
    "SELECT user_id, user_name, nick_name, password, status FROM sys_user"
    " WHERE user_name = ? ORDER BY user_id DESC LIMIT 1";

constexpr const char* kSelectUserById =
    "SELECT user_id, user_name, nick_name, email, phonenumber, sex, avatar, password, login_ip,"
    " login_date, status, create_time, remark FROM sys_user WHERE user_id = ? LIMIT 1";

constexpr const char* kCountUserPerms =
    "SELECT COUNT(*) FROM sys_user_role ur"
    " INNER JOIN sys_role r ON ur.role_id = r.role_id AND r.status = '0'"
    " INNER JOIN sys_role_menu rm ON rm.role_id = r.role_id"
    " INNER JOIN sys_menu m ON m.menu_id = rm.menu_id AND m.status = '0'"
    " WHERE ur.user_id = ? AND ";

constexpr const char* kUpdateLoginInfo =
    "UPDATE sys_user SET login_ip = ?, login_date = ?, update_time = ? WHERE user_id = ?";

}  // namespace

UserTokenResponse UserService::GetUserByUsername(const std::string& userName) {
  try {
    auto rs = DB.Query(kSelectUserByName, dal::Args(userName));
    if (!rs.empty()) {
      UserTokenResponse u;
      dal::ReadRow(rs, 0, u);
      return u;
    }
  } catch (const dal::DbError&) {
  }
  return {};
}

UserDetailResponse UserService::GetUserByUserId(std::int64_t userId) {
  try {
    auto rs = DB.Query(kSelectUserById, dal::Args(userId));
    if (!rs.empty()) {
      UserDetailResponse u;
      dal::ReadRow(rs, 0, u);
      return u;
    }
  } catch (const dal::DbError&) {
  }
  return {};
}

bool UserService::UserHasPerms(std::int64_t userId, const std::vector<std::string>& perms) {
  if (perms.empty()) return false;
  dal::Params params = dal::Args(userId);
  std::string sql = kCountUserPerms + dal::In("m.perms", perms, params);
  try {
    return dal::QueryInt(DB, sql, params) > 0;
  } catch (const dal::DbError&) {
    return false;
  }
}

void UserService::UpdateLoginInfo(std::int64_t userId, const std::string& ip,
                                  const datetime::Datetime& at) {
  DB.Exec(kUpdateLoginInfo, dal::Args(ip, at, datetime::Datetime::Now(), userId));
}

}  // namespace kv::service::system
