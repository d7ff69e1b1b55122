#pragma once
// Shared by the reference-data tests: one in-process server with the whole /api table, signed-in
// sessions made directly in Redis, and JSON requests.

#include <gtest/gtest.h>

#include <string>

#include "app/dto/system/user.h"
#include "app/token/token.h"
#include "framework/dal/db.h"
#include "support/harness.h"

namespace reftest {

using nlohmann::json;

// A session for a user as the login would store it; "" when it cannot be made.
inline std::string TokenFor(std::int64_t userId, const std::string& userName) {
  auto claims = kv::token::GetClaims();
  if (!claims) return "";
  kv::dto::system::UserTokenResponse user;
  user.UserId = userId;
  user.UserName = userName;
  user.NickName = userName;
  user.Status = "0";
  auto token = kv::token::GenerateToken(*claims.value, user);
  return token ? *token.value : "";
}

// The super administrator (passes every permission check) and user 2, a clerk whose only
// permissions are those the test grants through role 2.
inline constexpr const char* kClerkSetup = R"SQL(
DELETE FROM sys_user WHERE user_id > 1;
DELETE FROM sys_role WHERE role_id > 1;
DELETE FROM sys_user_role WHERE user_id > 1;
DELETE FROM sys_role_menu WHERE role_id > 1;
DELETE FROM sys_menu WHERE menu_id >= 9000;
INSERT INTO sys_user (user_id, user_name, nick_name, status) VALUES (2, 'clerk', 'Clerk', '0');
INSERT INTO sys_role (role_id, role_name, role_sort, status) VALUES (2, 'clerks', 2, '0');
INSERT INTO sys_user_role (user_id, role_id) VALUES (2, 2);
)SQL";

// Grants the clerk a permission string through a menu entry of role 2.
inline void GrantClerk(const std::string& perm, int menuId) {
  kvtest::Env::Get().Sql(
      "INSERT INTO sys_menu (menu_id, menu_name, parent_id, menu_type, perms, status) "
      "VALUES (" +
      std::to_string(menuId) + ", 'p', 0, 'F', '" + perm +
      "', '0');"
      "INSERT INTO sys_role_menu (role_id, menu_id) VALUES (2, " +
      std::to_string(menuId) + ");");
}

class Api {
 public:
  Api() = default;
  explicit Api(kvtest::AppServer* app, std::string token) : app_(app), token_(std::move(token)) {}

  json Get(const std::string& path) const { return kvtest::Json(Client().Get(path, Headers())); }
  json Delete(const std::string& path) const {
    return kvtest::Json(Client().Delete(path, Headers()));
  }
  json Post(const std::string& path, const json& body) const {
    return kvtest::Json(Client().Post(path, Headers(), body.dump(), "application/json"));
  }
  json Put(const std::string& path, const json& body) const {
    return kvtest::Json(Client().Put(path, Headers(), body.dump(), "application/json"));
  }
  json PutRaw(const std::string& path, const std::string& body) const {
    return kvtest::Json(Client().Put(path, Headers(), body, "application/json"));
  }
  json Upload(const std::string& path, const std::string& fileName, const std::string& type,
              const std::string& content) const {
    httplib::MultipartFormDataItems items = {{"file", content, fileName, type}};
    return kvtest::Json(Client().Post(path, Headers(), items));
  }

 private:
  httplib::Client Client() const { return app_->Client(); }
  httplib::Headers Headers() const {
    httplib::Headers h;
    if (!token_.empty()) h.emplace("Authorization", "Bearer " + token_);
    return h;
  }
  kvtest::AppServer* app_ = nullptr;
  std::string token_;
};

inline std::int64_t Count(const std::string& sql) { return kv::dal::QueryInt(kv::dal::DB(), sql); }
inline std::string Text(const std::string& sql) {
  auto v = kv::dal::Pluck(kv::dal::DB(), sql);
  return v.empty() ? std::string("<none>") : v.front();
}

// The newest operation-log row as "title|type" ("<none>" without one).
inline std::string LastOperLog() {
  return Text(
      "SELECT CONCAT(title, '|', business_type) FROM sys_oper_log ORDER BY oper_id DESC LIMIT 1");
}

}  // namespace reftest
