#pragma once
// Shared by the tests that talk to the whole /api table: sessions made directly in Redis, a
// client that sends a session's token, one in-process server per test suite, reads of the
// database behind the replies, and menu rows for the route-tree builder.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/dto/system/menu.h"
#include "app/dto/system/user.h"
#include "app/token/token.h"
#include "framework/dal/db.h"
#include "support/harness.h"
#include "support/workbook.h"

namespace kvtest {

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

// As TokenFor, for a suite's set-up: throws when the session cannot be made.
inline std::string SessionFor(std::int64_t userId, const std::string& userName) {
  std::string token = TokenFor(userId, userName);
  if (token.empty()) throw std::runtime_error("cannot make a session for " + userName);
  return token;
}

// The header that sends a session's token; none for an empty token.
inline httplib::Headers AuthHeaders(const std::string& token) {
  if (token.empty()) return {};
  return {{"Authorization", "Bearer " + token}};
}

// POST, PUT or DELETE with the body of that content type; any other method is a GET without it.
inline httplib::Result Send(httplib::Client& client, const std::string& method,
                            const std::string& path, const httplib::Headers& headers,
                            const std::string& body, const char* contentType) {
  if (method == "POST") return client.Post(path, headers, body, contentType);
  if (method == "PUT") return client.Put(path, headers, body, contentType);
  if (method == "DELETE") return client.Delete(path, headers, body, contentType);
  return client.Get(path, headers);
}

// Requests of one session (none for an empty token); replies parsed as JSON.
class Api {
 public:
  Api() = default;
  Api(AppServer* app, std::string token) : app_(app), token_(std::move(token)) {}

  nlohmann::json Get(const std::string& path) const { return Json(Client().Get(path, Headers())); }
  nlohmann::json Delete(const std::string& path) const {
    return Json(Client().Delete(path, Headers()));
  }
  nlohmann::json Post(const std::string& path, const nlohmann::json& body) const {
    return Json(Client().Post(path, Headers(), body.dump(), "application/json"));
  }
  nlohmann::json Put(const std::string& path, const nlohmann::json& body) const {
    return Json(Client().Put(path, Headers(), body.dump(), "application/json"));
  }
  nlohmann::json PutRaw(const std::string& path, const std::string& body) const {
    return Json(Client().Put(path, Headers(), body, "application/json"));
  }
  // A multipart form holding one file as field "file".
  nlohmann::json Upload(const std::string& path, const std::string& fileName,
                        const std::string& type, const std::string& content) const {
    httplib::MultipartFormDataItems items = {{"file", content, fileName, type}};
    return Json(Client().Post(path, Headers(), items));
  }
  // An import: a workbook written by openpyxl from those rows (row 1 the header, see
  // OpenpyxlWorkbook) uploaded as the form's "file".
  nlohmann::json ImportRows(const std::string& path, const nlohmann::json& rows) const {
    return Upload(path, "import.xlsx",
                  "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                  OpenpyxlWorkbook(rows));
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
  nlohmann::json FormJson(const std::string& method, const std::string& path,
                          const httplib::Params& fields = {}) const {
    return Json(Form(method, path, fields));
  }

 private:
  httplib::Client Client() const { return app_->Client(); }
  httplib::Headers Headers() const { return AuthHeaders(token_); }
  AppServer* app_ = nullptr;
  std::string token_;
};

// A test suite with one in-process server for all its cases. A suite that needs its own route
// table (or other preparation) defines SetUpTestSuite and calls StartServer from it.
class ServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartServer(); }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  // The whole /api table unless another registration is given.
  static void StartServer(std::function<void(kv::web::Engine&)> registerApi = {}) {
    Env::Get();
    app_ = new AppServer(std::move(registerApi));
  }
  // A client with a fresh session of the user.
  static Api As(std::int64_t userId, const std::string& userName) {
    return Api(app_, TokenFor(userId, userName));
  }

  static inline AppServer* app_ = nullptr;
};

// The first column of the first row ("<none>" without a row), a count, a whole column.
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

// A visible menu row as the route-tree builder reads it, named "m<id>".
inline kv::dto::system::MenuListResponse MenuRow(std::int64_t id, std::int64_t parent,
                                                 const char* type, const char* path,
                                                 const char* component = "",
                                                 std::int64_t isFrame = 1,
                                                 const char* routeName = "") {
  kv::dto::system::MenuListResponse m;
  m.MenuId = id;
  m.ParentId = parent;
  m.MenuType = type;
  m.Path = path;
  m.Component = component;
  m.IsFrame = isFrame;
  m.RouteName = routeName;
  m.MenuName = "m" + std::to_string(id);
  m.Visible = "0";
  return m;
}

}  // namespace kvtest
