// Data clearing over HTTP: the reference and system groups (what stays: user 1, role 1 with its
// menu links, department 100), the files and sessions behind deleted users, a failing late group
// that rolls back the whole request, and the date checks of the clearing by dates.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "database_support.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Dictionaries, departments 100-102, users 1-3 with avatars, roles 1-2 with menu links, both
// logs. The avatar of user 3 points outside the upload folder.
constexpr const char* kFixture = R"SQL(
DELETE FROM nation_set; DELETE FROM marriage_set; DELETE FROM political_set;
DELETE FROM educational_set; DELETE FROM major_set; DELETE FROM professional_set;
DELETE FROM position_set; DELETE FROM trade_set; DELETE FROM jobtitle_set;
DELETE FROM resignation_set; DELETE FROM sys_logininfor; DELETE FROM sys_oper_log;
INSERT INTO nation_set (nation) VALUES ('汉族'); INSERT INTO marriage_set (marriage) VALUES ('已婚');
INSERT INTO political_set (political) VALUES ('群众');
INSERT INTO educational_set (educational) VALUES ('本科');
INSERT INTO major_set (major) VALUES ('机械'); INSERT INTO professional_set (professional) VALUES ('中级');
INSERT INTO position_set (position) VALUES ('科长'); INSERT INTO trade_set (trade) VALUES ('钳工');
INSERT INTO jobtitle_set (jobtitle) VALUES ('技术员');
INSERT INTO resignation_set (resignation) VALUES ('个人原因');
DELETE FROM department_set;
INSERT INTO department_set (dept_id, parent_id, ancestors, dept_name) VALUES
  (100, 0, '0', '总公司'), (101, 100, '0,100', '一车间'), (102, 101, '0,100,101', '一班');
DELETE FROM sys_user WHERE user_id > 1;
UPDATE sys_user SET avatar = '/upFiles/avatar/admin.png' WHERE user_id = 1;
INSERT INTO sys_user (user_id, user_name, nick_name, status, avatar) VALUES
  (2, 'clerk', 'Clerk', '0', '/upFiles/avatar/clerk.png'),
  (3, 'outside', 'Outside', '0', '/upFiles/../tempPic/outside.png'),
  (4, 'blank', 'Blank', '0', '  ');
DELETE FROM sys_role WHERE role_id > 1;
INSERT INTO sys_role (role_id, role_name, role_sort, status) VALUES (2, 'clerks', 2, '0');
DELETE FROM sys_user_role;
INSERT INTO sys_user_role (user_id, role_id) VALUES (1, 1), (1, 2), (2, 2), (3, 1);
DELETE FROM sys_role_menu;
INSERT INTO sys_role_menu (role_id, menu_id) VALUES (1, 400), (1, 401), (2, 400);
INSERT INTO sys_logininfor (user_name) VALUES ('a'), ('b');
INSERT INTO sys_oper_log (title) VALUES ('t');
DELETE FROM sys_annountcement;
INSERT INTO sys_annountcement (id, send_time) VALUES (1, '2025-03-01 23:59:59'),
  (2, '2025-03-02 00:00:00');
DELETE FROM sys_annountcement_send;
INSERT INTO sys_annountcement_send (annt_id, user_id) VALUES (1, 1), (1, 2), (2, 1);
)SQL";

// Three persons (P2 and P3 resigned) and two records of every kind kept per person: the first
// of each dated 2025-03-01 (its date column), the second another day; files behind the
// attachments and pictures, two of which point outside the upload folder.
constexpr const char* kRecords = R"SQL(
DELETE FROM baseinfo; DELETE FROM contracts; DELETE FROM contract_attachments;
DELETE FROM contract_renewals; DELETE FROM contract_terminations; DELETE FROM training;
DELETE FROM certificate; DELETE FROM certificate_picture; DELETE FROM certificate_review;
DELETE FROM position_details; DELETE FROM occupation_injury; DELETE FROM injury_picture;
DELETE FROM leave_manage; DELETE FROM leave_picture; DELETE FROM party_fee_records;
DELETE FROM info_transfer; DELETE FROM info_resign;
INSERT INTO baseinfo (id, bid, name, sflz) VALUES (1, 'P1', '甲', 0), (2, 'P2', '乙', 1),
  (3, 'P3', '丙', 1);
INSERT INTO contracts (id, bid, contract_number, expiry_date) VALUES
  (11, 'P1', 'HT-11', '2025-03-01'), (12, 'P1', 'HT-12', '2025-04-01');
INSERT INTO contract_attachments (contract_id, file_path) VALUES
  (11, '/upFiles/labor/a11.pdf'), (12, '/upFiles/labor/a12.pdf');
INSERT INTO contract_renewals (contract_id) VALUES (11), (12);
INSERT INTO contract_terminations (contract_id) VALUES (11), (12);
INSERT INTO training (id, training_id, end_time) VALUES (21, 'PX-21', '2025-03-01'),
  (22, 'PX-22', '2025-02-28');
INSERT INTO certificate (id, bid, end_date) VALUES (31, 'P1', '2025-03-01'), (32, 'P1', '2025-05-01');
INSERT INTO certificate_picture (certificate_id, bid, pic_url) VALUES
  (31, 'P1', '/upFiles/certificate/c31.png'), (32, 'P1', '/upFiles/certificate/c32.png'),
  (32, 'P1', '/tempPic/t1.png'), (32, 'P1', '/upFiles/../tempPic/t2.png');
INSERT INTO certificate_review (c_id) VALUES (31), (32);
INSERT INTO position_details (id, bid, position_start_time) VALUES (41, 'P1', '2025-03-01'),
  (42, 'P1', '2025-03-02');
INSERT INTO occupation_injury (id, bid, injury_date) VALUES (51, 'P1', '2025-03-01 23:59:59'),
  (52, 'P1', '2025-03-02 00:00:00');
INSERT INTO injury_picture (injury_id, bid, pic_url) VALUES (51, 'P1', '/upFiles/injury/i51.png'),
  (52, 'P1', '/upFiles/injury/i52.png');
INSERT INTO leave_manage (id, bid, leave_end_date) VALUES (61, 'P1', '2025-03-01'),
  (62, 'P1', '2025-02-01');
INSERT INTO leave_picture (leave_id, bid, pic_url) VALUES (61, 'P1', '/upFiles/leave/l61.png'),
  (62, 'P1', '/upFiles/leave/l62.png');
INSERT INTO party_fee_records (id, bid, payment_date) VALUES (71, 'P1', '2025-03-01'),
  (72, 'P1', '2024-03-01');
INSERT INTO info_transfer (id, bid, transfer_date) VALUES (81, 'P1', '2025-03-01'),
  (82, 'P1', '2025-03-05');
INSERT INTO info_resign (id, bid, resign_date) VALUES (91, 'P2', '2025-03-01'),
  (92, 'P3', '2025-06-01');
)SQL";

// Files behind the kRecords rows, written without the leading slash of the stored paths because
// Exists joins them to the work folder. A name ending in 1 belongs to the row dated 2025-03-01,
// one ending in 2 to the row of another day. The by-date test picks the deleted files from that
// digit, so a new entry must follow the same pattern.
constexpr const char* kRecordFiles[] = {
    "upFiles/labor/a11.pdf",       "upFiles/labor/a12.pdf",  "upFiles/certificate/c31.png",
    "upFiles/certificate/c32.png", "upFiles/injury/i51.png", "upFiles/injury/i52.png",
    "upFiles/leave/l61.png",       "upFiles/leave/l62.png"};

// The tables of the records kept per person, with the master records.
constexpr const char* kRecordTables[] = {"baseinfo",
                                         "contracts",
                                         "contract_attachments",
                                         "contract_renewals",
                                         "contract_terminations",
                                         "training",
                                         "certificate",
                                         "certificate_picture",
                                         "certificate_review",
                                         "position_details",
                                         "occupation_injury",
                                         "injury_picture",
                                         "leave_manage",
                                         "leave_picture",
                                         "party_fee_records",
                                         "info_transfer",
                                         "info_resign"};

// Gives each test freshly seeded tables and files. The tests share one database and one work
// folder and delete from both, so none may rely on what another left behind.
class Clear : public kvtest::ServerTest {
 protected:
  void SetUp() override {
    // The script deletes before it inserts, so rows left by an earlier test do not collide with
    // the fixed ids. User 1 and role 1 are never inserted here, only kept or updated, so both must
    // already exist.
    kvtest::Env::Get().Sql(kFixture);
    kvtest::Env::Get().Sql(kRecords);
    // The files outside upFiles are the real targets of the stored paths that leave the folder:
    // '/upFiles/../tempPic/outside.png' resolves to tempPic/outside.png. They must exist first, or
    // the later checks that they survive would prove nothing.
    for (const char* f : {"upFiles/avatar/admin.png", "upFiles/avatar/clerk.png",
                          "tempPic/outside.png", "tempPic/t1.png", "tempPic/t2.png"}) {
      kvtest::WriteFile((dbtest::WorkDir() / f).string(), "png");
    }
    for (const char* f : kRecordFiles) kvtest::WriteFile((dbtest::WorkDir() / f).string(), "f");
    admin_ = As(1, "admin");
  }
  // Takes a path relative to the work folder. A leading slash would make it absolute, and the path
  // operator would then drop the work folder altogether.
  static bool Exists(const char* rel) { return fs::exists(dbtest::WorkDir() / rel); }
  // Builds a request body such as {"isLeave":true}. Groups that are not named are absent from the
  // body rather than false.
  static json Flags(std::initializer_list<const char*> names) {
    json body = json::object();
    for (const char* n : names) body[n] = true;
    return body;
  }
  static std::vector<std::string> Rows(const std::string& sql) { return kvtest::Texts(sql); }
  // The ids of a table's rows, in order.
  static std::vector<std::string> Ids(const std::string& table, const char* key = "id") {
    // The names are pasted into the SQL unquoted, so pass plain table and column names. Values
    // come back as text, which is why the tests compare with "12" and not 12.
    return Rows(std::string("SELECT ") + key + " FROM " + table + " ORDER BY " + key);
  }
  // Returns one entry per remaining dependant row, duplicates included, so a comparison checks
  // both the parent and the number of rows. Three pictures of certificate 32 give 32, 32, 32.
  static std::vector<std::string> Left(const std::string& table, const char* link) {
    return Rows(std::string("SELECT ") + link + " FROM " + table + " ORDER BY " + link);
  }

  // Acts as user 1, the one user that clearing the users keeps, so the same client can go on
  // sending requests afterwards.
  kvtest::Api admin_;
};

TEST_F(Clear, SystemGroupsKeepUserOneRoleOneAndTheTopDepartment) {
  // Both clients are created while their users still exist, since the request below deletes those
  // users.
  auto clerk = As(2, "clerk");
  auto outside = As(3, "outside");
  // Shows that this session works beforehand, so the 401 at the end can only come from the
  // clearing.
  ASSERT_EQ(clerk.Get("/api/getInfo")["code"], 200);
  json r =
      admin_.Post("/api/database/clear/clearData",
                  Flags({"isNation", "isMarriage", "isPolitical", "isEducational", "isMajor",
                         "isProfessional", "isPosition", "isTrade", "isJobtitle", "isDepartment",
                         "isResignation", "isUsers", "isRole", "isOperLog", "isLoginLog"}));
  EXPECT_EQ(r, json::parse(R"({"code":200,"msg":"数据清除成功"})"));
  // Only the tables that must end up empty are listed; departments, users and roles keep a row and
  // are checked below. The operation log must read zero too, so a log row for this very request
  // would fail the test if it were written before the count.
  for (const char* t : {"nation_set", "marriage_set", "political_set", "educational_set",
                        "major_set", "professional_set", "position_set", "trade_set",
                        "jobtitle_set", "resignation_set", "sys_logininfor", "sys_oper_log"}) {
    EXPECT_EQ(kvtest::Count(std::string("SELECT COUNT(*) FROM ") + t), 0) << t;
  }
  // 102 hangs below 101, which hangs below 100. Both lower levels go and the root stays.
  EXPECT_EQ(Rows("SELECT dept_id FROM department_set"), std::vector<std::string>{"100"});
  EXPECT_EQ(Rows("SELECT user_id FROM sys_user"), std::vector<std::string>{"1"});
  EXPECT_EQ(Rows("SELECT role_id FROM sys_role"), std::vector<std::string>{"1"});
  // User 1 keeps its links, also the one to a deleted role; role 1 keeps its menus.
  EXPECT_EQ(Rows("SELECT CONCAT(user_id, '-', role_id) FROM sys_user_role ORDER BY role_id"),
            (std::vector<std::string>{"1-1", "1-2"}));
  // Menu 400 was linked to roles 1 and 2. A surviving link of role 2 would list 400 twice, so this
  // also proves that the deleted role lost its menus.
  EXPECT_EQ(Rows("SELECT menu_id FROM sys_role_menu ORDER BY menu_id"),
            (std::vector<std::string>{"400", "401"}));
  // Without the notices group the deleted users' inbox rows stay.
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_annountcement_send"), 3);
  // A second request in the same test: the three inbox rows that survived the first one go
  // together with their notices.
  EXPECT_EQ(admin_.Post("/api/database/clear/clearData", Flags({"isAnnountcement"}))["code"], 200);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_annountcement_send"), 0);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_annountcement"), 0);
  // The deleted users' avatars inside the upload folder go; others stay.
  EXPECT_FALSE(Exists("upFiles/avatar/clerk.png"));
  EXPECT_TRUE(Exists("upFiles/avatar/admin.png"));
  // This stored path begins with /upFiles/ but climbs out through "..", so comparing the beginning
  // of the text is not enough to keep the file. User 4, deleted in the same request, has an avatar
  // of two blanks, which must not make the clearing fail.
  EXPECT_TRUE(Exists("tempPic/outside.png"));
  // Their sessions end; the administrator's does not.
  EXPECT_EQ(clerk.Get("/api/getInfo")["code"], 401);
  EXPECT_EQ(outside.Get("/api/getInfo")["code"], 401);
  EXPECT_EQ(admin_.Get("/api/getInfo")["code"], 200);
}

TEST_F(Clear, NoFlagChangesNothing) {
  // The checksums cover every table of the schema, so a changed row anywhere shows up, even in a
  // table that this test does not name.
  const auto before = dbtest::TableChecksums();
  EXPECT_EQ(admin_.Post("/api/database/clear/clearData", json::object())["msg"], "数据清除成功");
  EXPECT_EQ(dbtest::TableChecksums(), before);
  // Sent through the plain client because the text "{" is not valid JSON and so cannot be built as
  // a json value. The token header is added by hand for the same reason.
  auto bad = app_->Client().Post("/api/database/clear/clearData",
                                 kvtest::AuthHeaders(kvtest::TokenFor(1, "admin")), "{",
                                 "application/json");
  EXPECT_EQ(kvtest::Json(bad),
            json({{"code", 500}, {"msg", "参数错误：invalid character in JSON body"}}));
}

TEST_F(Clear, AFailingLateGroupRollsBackEveryGroupAndKeepsFilesAndSessions) {
  struct Case {
    const char* table;  // moved away before the request
    const char* msgStart;
  };
  // Each case breaks another group of the same request, so the start of the message shows which
  // group failed. 1146 is MySQL's error for a table that does not exist.
  const Case cases[] = {
      {"sys_logininfor", "清除登录日志失败: Error 1146"},
      {"training", "清除培训数据失败: Error 1146"},
  };
  auto clerk = As(2, "clerk");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const std::string t = c.table;
    // With the table renamed, the statement of its group fails while the other groups can still
    // run. The name is put back before any check, so the checks and the next round see the full
    // schema again.
    kvtest::Env::Get().Sql("RENAME TABLE " + t + " TO " + t + "_away");
    json r = admin_.Post("/api/database/clear/clearData",
                         Flags({"isNation", "isDepartment", "isLabor", "isTraining",
                                "isCertificate", "isUsers", "isRole", "isLoginLog"}));
    kvtest::Env::Get().Sql("RENAME TABLE " + t + "_away TO " + t);
    EXPECT_EQ(r["code"], 500);
    const std::string msg = r["msg"];
    // rfind with position 0 matches only at the start of the text, so the server's own wording
    // after the error number is left open.
    EXPECT_EQ(msg.rfind(c.msgStart, 0), 0u) << msg;
    // From here on the numbers are the seeded ones: 1 nation, 3 departments, 2 contracts with 2
    // attachments, user 1 plus users 2 to 4, and 3 menu links. A lower number means that a group
    // was kept although a later one failed.
    EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM nation_set"), 1);
    EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM department_set"), 3);
    EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM contracts"), 2);
    EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM contract_attachments"), 2);
    EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_user"), 4);
    EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_role_menu"), 3);
    // A deleted file cannot be rolled back as a row can. These checks fail if files are removed
    // before the outcome of the database work is known.
    for (const char* f : kRecordFiles) EXPECT_TRUE(Exists(f)) << f;
    EXPECT_TRUE(Exists("upFiles/avatar/clerk.png"));
    // The same holds for sessions: the clerk's user row is back after the rollback, so its session
    // must still be valid.
    EXPECT_EQ(clerk.Get("/api/getInfo")["code"], 200);
  }
}

TEST_F(Clear, MasterRecordsGoWithEveryRecordKeptPerPersonAndTheirFiles) {
  json r = admin_.Post("/api/database/clear/clearData", Flags({"isBaseInfo"}));
  EXPECT_EQ(r["msg"], "数据清除成功");
  // One flag has to empty all of these tables. The training rows are seeded without a person's
  // bid, so deleting only the rows that match a person would miss them.
  for (const char* t : kRecordTables) {
    EXPECT_EQ(kvtest::Count(std::string("SELECT COUNT(*) FROM ") + t), 0) << t;
  }
  for (const char* f : kRecordFiles) EXPECT_FALSE(Exists(f)) << f;
  // Paths outside the upload folder remove nothing; other groups stay.
  EXPECT_TRUE(Exists("tempPic/t1.png"));
  // t1 is stored with a path plainly outside the upload folder, t2 with one that starts inside and
  // climbs out. Their picture rows are gone by now, but both files must remain.
  EXPECT_TRUE(Exists("tempPic/t2.png"));
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM nation_set"), 1);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM department_set"), 3);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_user"), 4);
}

TEST_F(Clear, PerPersonGroupsAloneLeaveTheMasterRecords) {
  // The resigned persons' master records alone; their records stay.
  EXPECT_EQ(admin_.Post("/api/database/clear/clearData", Flags({"isResignHistory"}))["code"], 200);
  // Persons 2 and 3 have sflz 1 and go; person 1 has 0 and stays. The requests in this test build
  // on each other, so the last check expects the same single row.
  EXPECT_EQ(Ids("baseinfo"), std::vector<std::string>{"1"});
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM info_resign"), 2);
  // One group with its dependants and files; the others stay.
  EXPECT_EQ(admin_.Post("/api/database/clear/clearData", Flags({"isLeave"}))["code"], 200);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM leave_manage"), 0);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM leave_picture"), 0);
  EXPECT_FALSE(Exists("upFiles/leave/l61.png"));
  EXPECT_TRUE(Exists("upFiles/injury/i51.png"));
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM occupation_injury"), 2);
  EXPECT_EQ(Ids("baseinfo"), std::vector<std::string>{"1"});
}

TEST_F(Clear, ByDateDeletesTheDaysRecordsWithTheirDependantsAndFiles) {
  json body = Flags({"isTransferByDate", "isResignByDate", "isLaborByDate", "isTrainingByDate",
                     "isCertificateByDate", "isPositionDetailByDate", "isOccupationInjuryByDate",
                     "isLeaveByDate", "isPartyFeeByDate", "isAnnountcementByDate"});
  // An end before the start deletes nothing.
  const auto before = dbtest::TableChecksums();
  // The reversed range is answered with success and not with an error, so only the checksums can
  // tell that nothing was deleted.
  body["startDate"] = "2025-03-02";
  body["endDate"] = "2025-03-01";
  EXPECT_EQ(admin_.Post("/api/database/clear/clearDataByDate", body),
            json::parse(R"({"code":200,"msg":"按时间段数据清除成功"})"));
  EXPECT_EQ(dbtest::TableChecksums(), before);

  // The same day at both ends is a range of one day, so both ends count. Some of the rows that
  // must stay lie right beside it: training 22 on 2025-02-28 and position 42 on 2025-03-02.
  body["startDate"] = "2025-03-01";
  body["endDate"] = "2025-03-01";
  EXPECT_EQ(admin_.Post("/api/database/clear/clearDataByDate", body)["code"], 200);
  using V = std::vector<std::string>;
  EXPECT_EQ(Ids("info_transfer"), V{"82"});
  // Resignation 91 belongs to P2 and 92 to P3, which is why person 2 disappears from the master
  // records while person 3, also resigned, remains.
  EXPECT_EQ(Ids("info_resign"), V{"92"});
  // The resigned master record of the chosen resignation goes; the others stay.
  EXPECT_EQ(Ids("baseinfo"), (V{"1", "3"}));
  EXPECT_EQ(Ids("contracts"), V{"12"});
  EXPECT_EQ(Left("contract_attachments", "contract_id"), V{"12"});
  EXPECT_EQ(Left("contract_renewals", "contract_id"), V{"12"});
  EXPECT_EQ(Left("contract_terminations", "contract_id"), V{"12"});
  EXPECT_EQ(Ids("training"), V{"22"});
  EXPECT_EQ(Ids("certificate"), V{"32"});
  // Certificate 32 ends on 2025-05-01 and keeps all three of its pictures, including the two whose
  // paths lie outside the upload folder.
  EXPECT_EQ(Left("certificate_picture", "certificate_id"), (V{"32", "32", "32"}));
  EXPECT_EQ(Left("certificate_review", "c_id"), V{"32"});
  EXPECT_EQ(Ids("position_details"), V{"42"});
  // A date-time column counts the whole day, up to 23:59:59.
  EXPECT_EQ(Ids("occupation_injury"), V{"52"});
  EXPECT_EQ(Left("injury_picture", "injury_id"), V{"52"});
  EXPECT_EQ(Ids("leave_manage"), V{"62"});
  EXPECT_EQ(Left("leave_picture", "leave_id"), V{"62"});
  EXPECT_EQ(Ids("party_fee_records"), V{"72"});
  // Notice 1 was sent at 23:59:59 on the chosen day and notice 2 one second later, at midnight.
  // Two inbox rows go with notice 1, and the single row of notice 2 stays.
  EXPECT_EQ(Ids("sys_annountcement"), V{"2"});
  EXPECT_EQ(Left("sys_annountcement_send", "annt_id"), V{"2"});
  for (const char* f : kRecordFiles) {
    // The search includes the dot, so the digit must be the last one of the name: a11.pdf contains
    // "1.", but a12.pdf does not, although it has a 1 in it.
    bool chosen = std::string(f).find("1.") != std::string::npos;  // a11, c31, i51, l61
    EXPECT_EQ(Exists(f), !chosen) << f;
  }
}

TEST_F(Clear, ByDateNeedsTwoRealDates) {
  const auto before = dbtest::TableChecksums();
  json all = Flags({"isTransferByDate", "isResignByDate", "isLaborByDate", "isTrainingByDate",
                    "isCertificateByDate", "isPositionDetailByDate", "isOccupationInjuryByDate",
                    "isLeaveByDate", "isPartyFeeByDate", "isAnnountcementByDate"});
  // Each pair has at least one unusable end: empty, null, not a date, a day or month that does not
  // exist (02-30, month 13), a missing zero, an added time, no dashes, or a leading blank. Several
  // would cover seeded rows if they were read leniently.
  const std::pair<json, json> ranges[] = {
      {"", "2025-03-01"},           {"2025-03-01", ""},
      {nullptr, "2025-03-01"},      {"abc", "2025-03-01"},
      {"2025-03-01", "abc"},        {"2025-02-30", "2025-03-01"},
      {"2025-3-01", "2025-03-01"},  {"2025-03-01 00:00:00", "2025-03-02"},
      {"20250301", "2025-03-02"},   {" 2025-03-01", "2025-03-02"},
      {"2025-03-01", "2025-13-01"},
  };
  for (const auto& [from, to] : ranges) {
    // dump keeps the quotes, so a failure message shows the leading blank and tells null from an
    // empty text.
    SCOPED_TRACE(from.dump() + " " + to.dump());
    json body = all;
    body["startDate"] = from;
    body["endDate"] = to;
    EXPECT_EQ(admin_.Post("/api/database/clear/clearDataByDate", body),
              json({{"code", 500}, {"msg", "请选择完整的时间范围"}}));
  }
  // Checked once after all the rounds. Nothing restores rows in between, so a deletion in any
  // round would still show here.
  EXPECT_EQ(dbtest::TableChecksums(), before);
}

}  // namespace
