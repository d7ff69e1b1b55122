#pragma once
// Shared by the access-control tests: one in-process server with the whole /api table, sessions
// made directly in Redis, JSON requests, and a fixture of users, roles and menu entries.

#include <gtest/gtest.h>

#include <string>

#include "app/dto/system/user.h"
#include "app/token/token.h"
#include "framework/dal/db.h"
#include "support/harness.h"

namespace accesstest {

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

class Api {
 public:
  Api() = default;
  Api(kvtest::AppServer* app, std::string token) : app_(app), token_(std::move(token)) {}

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
  // A request with url-encoded form fields (or none).
  httplib::Result Form(const std::string& method, const std::string& path,
                       const httplib::Params& fields = {}) const {
    std::string body = httplib::detail::params_to_query_str(fields);
    const char* type = "application/x-www-form-urlencoded";
    if (method == "POST") return Client().Post(path, Headers(), body, type);
    if (method == "PUT") return Client().Put(path, Headers(), body, type);
    if (method == "DELETE") return Client().Delete(path, Headers(), body, type);
    return Client().Get(path + (fields.empty() ? "" : "?" + body), Headers());
  }
  json FormJson(const std::string& method, const std::string& path,
                const httplib::Params& fields = {}) const {
    return kvtest::Json(Form(method, path, fields));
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
inline std::vector<std::string> Texts(const std::string& sql) {
  return kv::dal::Pluck(kv::dal::DB(), sql);
}

// The newest operation-log row as "title|type" ("<none>" without one).
inline std::string LastOperLog() {
  return Text(
      "SELECT CONCAT(title, '|', business_type) FROM sys_oper_log ORDER BY oper_id DESC LIMIT 1");
}

// Users 2 clerk, 3 nobody (no roles); role 2 "clerks" held by the clerk; the menu tree of the
// installation stays as seeded.
inline constexpr const char* kPeople = R"SQL(
DELETE FROM sys_user WHERE user_id > 1;
DELETE FROM sys_role WHERE role_id > 1;
DELETE FROM sys_user_role WHERE user_id > 1 OR role_id > 1;
DELETE FROM sys_role_menu WHERE role_id > 1;
DELETE FROM sys_menu WHERE menu_id >= 9000;
DELETE FROM sys_oper_log;
INSERT INTO sys_user (user_id, user_name, nick_name, phonenumber, status) VALUES
  (2, 'clerk', 'Clerk', '13800000002', '0'), (3, 'nobody', 'Nobody', '13900000003', '0');
INSERT INTO sys_role (role_id, role_name, role_sort, status) VALUES (2, 'clerks', 2, '0');
INSERT INTO sys_user_role (user_id, role_id) VALUES (2, 2);
)SQL";

// Links the menu entry carrying exactly that permission string to the role.
inline void GrantToRole(int roleId, const std::string& perm) {
  kvtest::Env::Get().Sql("INSERT INTO sys_role_menu (role_id, menu_id) SELECT " +
                         std::to_string(roleId) + ", menu_id FROM sys_menu WHERE perms = '" + perm +
                         "' ORDER BY menu_id LIMIT 1");
}

}  // namespace accesstest
