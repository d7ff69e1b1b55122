/*
 * Prepares the server, the sessions and the database for the dictionary tests, and gives them
 * short calls for requests and table contents. Each suite starts one server and two sessions and
 * keeps them in static members; each test begins with emptied tables. Requests go through HTTP
 * under the "/api" prefix, while Seed, Person, Texts, BaseInfoColumn and OperLog go straight to
 * the database, so a test can check what a route stored without relying on another route.
 */
#include "support.h"

#include <filesystem>

#include "config/config.h"
#include "support/api_support.h"
#include "support/workbook.h"

namespace dicttest {

namespace fs = std::filesystem;

// Shared by the tests of a suite. The pointer is null outside SetUpTestSuite and
// TearDownTestSuite, so requests work only between the two.
kvtest::AppServer* DictionaryTest::app_ = nullptr;
std::string DictionaryTest::admin_;
std::string DictionaryTest::clerk_;

namespace {

// The ten dictionary tables are named key plus "_set", the same rule that Seed and Texts use. A
// new dictionary must be added here or its rows leak into the next test.
const char* kTables[] = {"educational_set", "jobtitle_set",     "major_set",       "marriage_set",
                         "nation_set",      "political_set",    "position_set",    "professional_set",
                         "resignation_set", "trade_set",        "baseinfo",        "sys_oper_log"};

using kvtest::AuthHeaders;
using kvtest::SessionFor;

}  // namespace

void DictionaryTest::SetUpTestSuite() {
  kvtest::Env::Get();
  // The suites run in turn against the same database, so the clerk may already be there; IGNORE
  // makes the repeat harmless. SetUp does not empty sys_user, so the row lasts.
  kv::dal::DB().Exec(
      "INSERT IGNORE INTO sys_user (user_id, user_name, nick_name, status) VALUES (2, 'clerk', "
      "'Clerk', '0')");
  app_ = new kvtest::AppServer();
  admin_ = SessionFor(1, "admin");
  clerk_ = SessionFor(2, "clerk");
}

void DictionaryTest::TearDownTestSuite() {
  delete app_;
  app_ = nullptr;
}

void DictionaryTest::SetUp() {
  // Truncating a table keeps its triggers, so the one made by the rollback test has to be dropped
  // by name.
  kv::dal::DB().ExecScript("DROP TRIGGER IF EXISTS baseinfo_refuse");
  // TRUNCATE also restarts the automatic ids, on which the tests rely when they address entries as
  // 1, 2 and 3.
  for (const char* t : kTables) kv::dal::DB().ExecScript(std::string("TRUNCATE TABLE `") + t + "`");
}

json DictionaryTest::Get(const std::string& path, const httplib::Params& query,
                         const std::string& token) {
  return kvtest::Json(app_->Client().Get("/api" + path, query, AuthHeaders(token)));
}

json DictionaryTest::Send(const std::string& method, const std::string& path,
                          const std::string& body, const std::string& token) {
  auto client = app_->Client();
  return kvtest::Json(
      kvtest::Send(client, method, "/api" + path, AuthHeaders(token), body, "application/json"));
}

httplib::Result DictionaryTest::PostForm(const std::string& path, const httplib::Params& form,
                                         const std::string& token) {
  // The raw result is returned, not parsed JSON, because an export answers with workbook bytes and
  // the tests read its headers.
  return app_->Client().Post("/api" + path, AuthHeaders(token), form);
}

httplib::Result DictionaryTest::PostRaw(const std::string& path, const std::string& body,
                                        const std::string& contentType, const std::string& token) {
  return app_->Client().Post("/api" + path, AuthHeaders(token), body, contentType.c_str());
}

json DictionaryTest::Upload(const std::string& path, const std::string& bytes,
                            const std::string& field, const std::string& token) {
  // File name and content type are those of a workbook whatever the bytes are, so a plain text
  // upload can be refused only by its content.
  httplib::MultipartFormDataItems items = {
      {field, bytes, "book.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}};
  return kvtest::Json(app_->Client().Post("/api" + path, AuthHeaders(token), items));
}

void DictionaryTest::Seed(const std::string& key, const std::vector<std::string>& texts) {
  // One insert per text keeps the ids in the order of the list. Table and column names are joined
  // into the statement because a placeholder can stand only for a value.
  for (const auto& t : texts)
    kv::dal::DB().Exec("INSERT INTO `" + key + "_set` (`" + key + "`) VALUES (?)", {t});
}

std::int64_t DictionaryTest::Person(const std::vector<std::pair<std::string, std::string>>& columns) {
  std::string cols, marks;
  kv::dal::Params ps;
  // Builds both lists in step: bid and nation give "`bid`,`nation`" and "?,?". Columns not named
  // take the table's defaults.
  for (const auto& [c, v] : columns) {
    cols += (cols.empty() ? "`" : ",`") + c + "`";
    marks += marks.empty() ? "?" : ",?";
    ps.push_back(v);
  }
  auto r = kv::dal::DB().Exec("INSERT INTO baseinfo (" + cols + ") VALUES (" + marks + ")", ps);
  return static_cast<std::int64_t>(r.insertId);
}

std::vector<std::string> DictionaryTest::Texts(const std::string& key) {
  return kv::dal::Pluck(kv::dal::DB(), "SELECT `" + key + "` FROM `" + key + "_set` ORDER BY id");
}

std::vector<std::string> DictionaryTest::BaseInfoColumn(const std::string& column) {
  return kv::dal::Pluck(kv::dal::DB(), "SELECT `" + column + "` FROM baseinfo ORDER BY id");
}

std::vector<std::pair<std::string, int>> DictionaryTest::OperLog() {
  auto rs = kv::dal::DB().Query("SELECT title, business_type FROM sys_oper_log ORDER BY oper_id");
  std::vector<std::pair<std::string, int>> out;
  // A NULL title reads as an empty string and a NULL type as 0.
  for (const auto& row : rs.rows) out.emplace_back(row[0].value_or(""), std::stoi(row[1].value_or("0")));
  return out;
}

std::vector<std::string> DictionaryTest::TempFiles() {
  std::vector<std::string> out;
  fs::path dir = fs::path(kvtest::Env::Get().WorkDir()) / kv::config::Data.kvsoft.tempPath;
  // The order of the entries is unspecified, so a caller should test for emptiness or sort first.
  // A missing directory throws.
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  return out;
}

std::vector<std::vector<std::string>> DictionaryTest::Rows(const std::string& bytes) {
  std::vector<std::vector<std::string>> out;
  for (const auto& r : kvtest::ReadSheet(bytes).rows) out.push_back(r.cells);
  return out;
}

}  // namespace dicttest
