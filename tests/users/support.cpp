/*
 * Backs a test fixture that drives one in-process server over HTTP and checks the same database
 * directly. The server and the admin session are static and shared, while SetUp rebuilds the rows
 * and sessions before each test. Most request helpers put "/api" before the path, add headers
 * built from a token and parse the reply as JSON; the SQL helpers bypass the server, so a test can
 * compare a reply with what was stored. Requests work only between SetUpTestSuite and
 * TearDownTestSuite.
 */
#include "support.h"

#include <filesystem>

#include "config/config.h"
#include "framework/dal/db.h"
#include "support/api_support.h"
#include "support/files.h"

namespace usertest {

namespace fs = std::filesystem;

kvtest::AppServer* UsersTest::app_ = nullptr;
std::string UsersTest::admin_;

namespace {
// The literal is cut after \x9c and \xae because a hex escape takes in every hex digit that
// follows, and the next characters, c and B, are such digits.
const char kPngBytes[] =
    "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0\rIDATx"
    "\x9c"
    "c\xf8\x0f\0\0\x01\x01\0\x05\x18\xd8N\0\0\0\0IEND\xae"
    "B`\x82";
const char kJpegBytes[] = "\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0\xFF\xD9";
}  // namespace

// The explicit length keeps the embedded zero bytes; built from the bare pointer, the string would
// end after 8 bytes. The - 1 drops the literal's own terminator.
const std::string kPng(kPngBytes, sizeof kPngBytes - 1);
const std::string kJpeg(kJpegBytes, sizeof kJpegBytes - 1);
const std::string kSvg =
    "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1\" height=\"1\">"
    "<script>alert(1)</script></svg>";

namespace {

using kvtest::AuthHeaders;

kv::dal::Params ParamsOf(const std::vector<std::string>& args) {
  kv::dal::Params ps;
  for (const auto& a : args) ps.push_back(kv::dal::ToParam(a));
  return ps;
}

}  // namespace

void UsersTest::SetUpTestSuite() {
  kvtest::Env::Get();
  // Set before the server is constructed, so it starts with this domain in place.
  kv::config::Data.kvsoft.domain = "127.0.0.1";
  app_ = new kvtest::AppServer();
}

void UsersTest::TearDownTestSuite() {
  delete app_;
  app_ = nullptr;
}

void UsersTest::SetUp() {
  // The configuration is global, so a password changed by one test would otherwise reach the next.
  kv::config::Data.user.importPassword = kvtest::Env::Get().Config().user.importPassword;
  auto& db = kv::dal::DB();
  // The trigger is one that a delete test creates; left in place, it would make later inbox
  // deletes fail. Old users and roles go before the clerk is inserted under the fixed id 2.
  db.ExecScript(R"SQL(
DROP TRIGGER IF EXISTS inbox_refuse;
DELETE FROM sys_user WHERE user_id > 1;
UPDATE sys_user SET user_name = 'admin', nick_name = '管理员', avatar = '', status = '0' WHERE user_id = 1;
DELETE FROM sys_role WHERE role_id > 1;
DELETE FROM sys_user_role WHERE user_id > 1;
DELETE FROM sys_role_menu WHERE role_id > 1;
DELETE FROM sys_menu WHERE menu_id >= 9000;
TRUNCATE TABLE sys_oper_log;
TRUNCATE TABLE sys_annountcement_send;
INSERT INTO sys_user (user_id, user_name, nick_name, status) VALUES (2, 'clerk', 'Clerk', '0');
INSERT INTO sys_role (role_id, role_name, role_sort, status) VALUES (2, 'clerks', 2, '0');
INSERT INTO sys_user_role (user_id, role_id) VALUES (2, 2);
)SQL");
  // The folder must exist, since directory_iterator throws otherwise.
  for (const auto& entry : fs::directory_iterator("upFiles/avatar")) fs::remove(entry.path());
  admin_ = SessionFor(1, "admin");
  clerk_ = SessionFor(2, "clerk");
}

void UsersTest::Grant(const std::string& perm) {
  // The counter is never reset, so repeated grants get 9000, 9001 and so on without clashing.
  // Starting at 9000 lets SetUp remove exactly this range.
  static int next = 9000;
  int id = next++;
  kv::dal::DB().Exec(
      "INSERT INTO sys_menu (menu_id, menu_name, parent_id, menu_type, perms, status) VALUES (?, "
      "?, 0, 'F', ?, '0')",
      {kv::dal::ToParam(id), kv::dal::ToParam("p" + std::to_string(id)), kv::dal::ToParam(perm)});
  kv::dal::DB().Exec("INSERT INTO sys_role_menu (role_id, menu_id) VALUES (2, ?)",
                     {kv::dal::ToParam(id)});
}

json UsersTest::Get(const std::string& path, const std::string& token) {
  return kvtest::Json(app_->Client().Get("/api" + path, AuthHeaders(token)));
}

json UsersTest::Send(const std::string& method, const std::string& path, const json& body,
                     const std::string& token) {
  // A nullptr body is sent as the text null, not as an empty body.
  return SendRaw(method, path, body.dump(), "application/json", token);
}

json UsersTest::SendRaw(const std::string& method, const std::string& path, const std::string& body,
                        const std::string& contentType, const std::string& token) {
  auto client = app_->Client();
  return kvtest::Json(
      kvtest::Send(client, method, "/api" + path, AuthHeaders(token), body, contentType.c_str()));
}

json UsersTest::UploadFile(const std::string& path, const std::string& field,
                           const std::string& fileName, const std::string& contentType,
                           const std::string& bytes, const std::string& token) {
  // The item's order is name, content, file name, content type, unlike this method's parameters.
  httplib::MultipartFormDataItems items = {{field, bytes, fileName, contentType}};
  return kvtest::Json(app_->Client().Post("/api" + path, AuthHeaders(token), items));
}

httplib::Result UsersTest::PostForm(const std::string& path, const httplib::Params& form,
                                    const std::string& token) {
  return app_->Client().Post("/api" + path, AuthHeaders(token), form);
}

httplib::Result UsersTest::GetRaw(const std::string& path) { return app_->Client().Get(path); }

// Judges by the code in the JSON reply, not by the HTTP status.
bool UsersTest::SignedIn(const std::string& token) { return Get("/getInfo", token)["code"] == 200; }

std::string UsersTest::Text(const std::string& sql, const std::vector<std::string>& args) {
  auto v = kv::dal::Pluck(kv::dal::DB(), sql, ParamsOf(args));
  return v.empty() ? std::string("<none>") : v.front();
}

std::int64_t UsersTest::Count(const std::string& sql, const std::vector<std::string>& args) {
  return kv::dal::QueryInt(kv::dal::DB(), sql, ParamsOf(args));
}

std::vector<std::string> UsersTest::Column(const std::string& sql) {
  return kv::dal::Pluck(kv::dal::DB(), sql);
}

void UsersTest::Sql(const std::string& sql) { kv::dal::DB().ExecScript(sql); }

std::int64_t UsersTest::AddUser(const std::string& name, const std::string& nick,
                                const std::string& extraColumns, const std::string& extraValues) {
  // The extra texts are spliced in unescaped, so they must match in number and bring their own
  // quotes: "sex" with "'1'" gives (user_name, nick_name, sex) VALUES (?, ?, '1').
  std::string sql = "INSERT INTO sys_user (user_name, nick_name" +
                    (extraColumns.empty() ? "" : ", " + extraColumns) + ") VALUES (?, ?" +
                    (extraValues.empty() ? "" : ", " + extraValues) + ")";
  auto r = kv::dal::DB().Exec(sql, {kv::dal::ToParam(name), kv::dal::ToParam(nick)});
  return static_cast<std::int64_t>(r.insertId);
}

std::vector<std::string> UsersTest::OperLog() {
  return Column("SELECT CONCAT(title, '|', business_type) FROM sys_oper_log ORDER BY oper_id");
}

std::string UsersTest::Workbook(const std::vector<std::vector<json>>& rows) {
  json cells = json::array();
  for (const auto& r : rows) cells.push_back(json(r));
  return kvtest::OpenpyxlWorkbook(cells);
}

bool UsersTest::Exists(const std::string& path) { return fs::exists(path); }

}  // namespace usertest
