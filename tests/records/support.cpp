/*
 * Provides the set-up and the database and HTTP helpers that the record suites run on.
 * SetUpTestSuite saves a copy of the display settings and starts the server; SetUp then empties
 * the tables and restores the settings from that copy before each case, so the copy has to exist
 * first. AddPerson and Setting write straight to the database, while Export and Import go through
 * the API.
 */
#include "records/support.h"

#include "support/files.h"

namespace rkt {

namespace {

// A new kind's tables belong here too, or its rows leak into the next case. Emptying sys_oper_log
// is what lets a test expect no log entry.
const char* const kTables[] = {"training",          "position_details", "leave_manage",
                               "leave_picture",     "occupation_injury", "injury_picture",
                               "party_fee_records", "baseinfo",          "sys_oper_log"};

}  // namespace

std::int64_t AddPerson(const std::string& bid, const std::string& name, bool resigned,
                       const std::string& employDate, const std::string& jobtitle) {
  auto& db = kv::dal::DB();
  auto res = db.Exec(
      "INSERT INTO baseinfo (bid, name, sflz, employ_date, jobtitle) VALUES (?, ?, ?, ?, ?)",
      kv::dal::Args(bid, name, resigned,
                    employDate.empty() ? kv::dal::Param() : kv::dal::Param(employDate), jobtitle));
  return static_cast<std::int64_t>(res.insertId);
}

void RecordsTest::SetUpTestSuite() {
  kvtest::Env::Get();
  auto& db = kv::dal::DB();
  db.Exec(
      "INSERT IGNORE INTO sys_user (user_id, user_name, nick_name, status) VALUES (2, 'clerk', "
      "'Clerk', '0')");
  // Runs once per suite; IF NOT EXISTS keeps the first copy, so settings changed by an earlier
  // suite's last case are not saved over it.
  db.ExecScript("CREATE TABLE IF NOT EXISTS fieldshow_saved AS SELECT * FROM fieldshow");
  StartServer();
}

void RecordsTest::SetUp() {
  auto& db = kv::dal::DB();
  for (const char* t : kTables) db.ExecScript(std::string("TRUNCATE TABLE `") + t + "`");
  db.ExecScript("DELETE FROM fieldshow");
  db.ExecScript("INSERT INTO fieldshow SELECT * FROM fieldshow_saved");
}

std::string RecordsTest::Export(const kvtest::Api& api, const std::string& kind,
                                const httplib::Params& form, json* reply) {
  auto res = api.Form("POST", "/api/rsda/" + kind + "/export", form);
  if (!res) return "";
  auto type = res->get_header_value("Content-Type");
  // A refusal is told from a workbook by content type. The parse does not throw on a malformed
  // body, and with no response at all reply stays untouched.
  if (type.find("spreadsheetml") == std::string::npos) {
    if (reply) *reply = json::parse(res->body, nullptr, false);
    return "";
  }
  return res->body;
}

std::vector<Strings> RecordsTest::Rows(const std::string& bytes) {
  return kvtest::SheetTexts(bytes);
}

json RecordsTest::Import(const std::string& kind, const json& rows) {
  return Admin().ImportRows("/api/rsda/" + kind + "/importData", rows);
}

void RecordsTest::Setting(const std::string& table, const std::string& field, bool shown,
                          const std::string& title) {
  kv::dal::DB().Exec("UPDATE fieldshow SET is_show = ? WHERE t_name = ? AND field_name = ?",
                     kv::dal::Args(shown, table, field));
  if (!title.empty()) {
    kv::dal::DB().Exec("UPDATE fieldshow SET f_name = ? WHERE t_name = ? AND field_name = ?",
                       kv::dal::Args(title, table, field));
  }
}

json TrainingKind::RefusedRow() {
  // Stored by SQL rather than the API, so it leaves no operation log but does add one row to the
  // table.
  kv::dal::DB().Exec("INSERT INTO training (training_id, training_name) VALUES ('TAKEN', '已有')");
  return json::array({"TAKEN", "培训", "2026-01-05"});
}

std::string TrainingKind::RefusedMessage(int row) {
  return "第 " + std::to_string(row) + " 行的培训编号 TAKEN 已存在！";
}

}  // namespace rkt
