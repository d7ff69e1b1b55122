/*
 * Sets up the shared ground for the per-person tests and wraps their HTTP round trips. Each suite
 * first rewrites the accounts in the database and then starts the server; each case then begins
 * with emptied tables and fresh picture folders. The reset also takes away the clerk role's
 * permissions, so a case has to call Grant itself. Upload, export and import put the kind into the
 * route, so one helper serves several record types.
 */
#include "perperson/support.h"

#include <algorithm>
#include <filesystem>

#include "support/files.h"

namespace ppt {

namespace fs = std::filesystem;

namespace {

// TRUNCATE also restarts the auto-increment ids, so rows inserted without an id count from 1 again
// in each case.
constexpr const char* kReset = R"SQL(
TRUNCATE TABLE leave_manage;
TRUNCATE TABLE leave_picture;
TRUNCATE TABLE occupation_injury;
TRUNCATE TABLE injury_picture;
TRUNCATE TABLE party_fee_records;
TRUNCATE TABLE baseinfo;
TRUNCATE TABLE sys_oper_log;
DELETE FROM sys_role_menu WHERE role_id = 2;
)SQL";

}  // namespace

std::int64_t AddPerson(const std::string& bid, const std::string& name, bool resigned) {
  auto res = kv::dal::DB().Exec(
      "INSERT INTO baseinfo (bid, name, sflz, department) VALUES (?, ?, ?, '财务部')",
      kv::dal::Args(bid, name, resigned));
  return static_cast<std::int64_t>(res.insertId);
}

void PerPersonTest::SetUpTestSuite() {
  kvtest::Env::Get();
  // Everything above id 1 goes first, so the fixed id 2 can be inserted again when another suite
  // in the same binary has already done so.
  kvtest::Env::Get().Sql(R"SQL(
DELETE FROM sys_user WHERE user_id > 1;
DELETE FROM sys_role WHERE role_id > 1;
DELETE FROM sys_user_role WHERE user_id > 1 OR role_id > 1;
INSERT INTO sys_user (user_id, user_name, nick_name, status) VALUES (2, 'clerk', 'Clerk', '0');
INSERT INTO sys_role (role_id, role_name, role_sort, status) VALUES (2, 'clerks', 2, '0');
INSERT INTO sys_user_role (user_id, role_id) VALUES (2, 2);
)SQL");
  StartServer();
}

void PerPersonTest::SetUp() {
  kv::dal::DB().ExecScript(kReset);
  for (const auto& d : {UpDir("leave"), UpDir("injury"), TempDir()}) {
    fs::remove_all(d);
    fs::create_directories(d);
  }
}

// A clock set by one case must not carry over into the next.
void PerPersonTest::TearDown() { kv::datetime::SetClock(std::nullopt); }

void PerPersonTest::Grant(const std::string& perm) {
  // LIMIT 1 takes one menu entry where several share the string. If none carries it, nothing is
  // inserted and no error is raised, so a mistyped permission shows only as a refusal.
  kv::dal::DB().Exec(
      "INSERT INTO sys_role_menu (role_id, menu_id) SELECT 2, menu_id FROM sys_menu WHERE perms = "
      "? ORDER BY menu_id LIMIT 1",
      kv::dal::Args(perm));
}

std::string PerPersonTest::UpDir(const std::string& sub) {
  return kvtest::Env::Get().WorkDir() + "/upFiles/" + sub;
}
std::string PerPersonTest::TempDir() { return kvtest::Env::Get().WorkDir() + "/tempPic"; }

Strings PerPersonTest::Files(const std::string& dir) {
  Strings out;
  // With the error code, a missing folder gives an empty list instead of an exception.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

json PerPersonTest::UploadPicture(const kvtest::Api& api, const std::string& kind,
                                  const std::string& name, const std::string& content) {
  return api.Upload("/api/rsda/" + kind + "/uploadPicture", name, "image/png", content);
}

std::vector<Strings> PerPersonTest::Export(const std::string& kind, const httplib::Params& form,
                                           std::string* bytes, json* reply) {
  auto res = Admin().Form("POST", "/api/rsda/" + kind + "/export", form);
  std::vector<Strings> out;
  if (!res) return out;
  // The content type tells a workbook from a JSON refusal. Only one of the two outputs is filled,
  // and neither when no reply came.
  if (res->get_header_value("Content-Type").find("spreadsheetml") == std::string::npos) {
    if (reply) *reply = json::parse(res->body, nullptr, false);
    return out;
  }
  if (bytes) *bytes = res->body;
  return kvtest::SheetTexts(res->body);
}

json PerPersonTest::Import(const std::string& kind, const json& rows) {
  return Admin().ImportRows("/api/rsda/" + kind + "/importData", rows);
}

}  // namespace ppt
