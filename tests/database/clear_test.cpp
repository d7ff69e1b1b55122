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
)SQL";

class Clear : public kvtest::ServerTest {
 protected:
  void SetUp() override {
    kvtest::Env::Get().Sql(kFixture);
    for (const char* f : {"upFiles/avatar/admin.png", "upFiles/avatar/clerk.png",
                          "tempPic/outside.png"}) {
      kvtest::WriteFile((dbtest::WorkDir() / f).string(), "png");
    }
    admin_ = As(1, "admin");
  }
  static bool Exists(const char* rel) { return fs::exists(dbtest::WorkDir() / rel); }
  static json Flags(std::initializer_list<const char*> names) {
    json body = json::object();
    for (const char* n : names) body[n] = true;
    return body;
  }
  static std::vector<std::string> Rows(const std::string& sql) { return kvtest::Texts(sql); }

  kvtest::Api admin_;
};

TEST_F(Clear, SystemGroupsKeepUserOneRoleOneAndTheTopDepartment) {
  auto clerk = As(2, "clerk");
  auto outside = As(3, "outside");
  ASSERT_EQ(clerk.Get("/api/getInfo")["code"], 200);
  json r = admin_.Post("/api/database/clear/clearData",
                       Flags({"isNation", "isMarriage", "isPolitical", "isEducational", "isMajor",
                              "isProfessional", "isPosition", "isTrade", "isJobtitle",
                              "isDepartment", "isResignation", "isUsers", "isRole", "isOperLog",
                              "isLoginLog"}));
  EXPECT_EQ(r, json::parse(R"({"code":200,"msg":"数据清除成功"})"));
  for (const char* t : {"nation_set", "marriage_set", "political_set", "educational_set",
                        "major_set", "professional_set", "position_set", "trade_set",
                        "jobtitle_set", "resignation_set", "sys_logininfor", "sys_oper_log"}) {
    EXPECT_EQ(kvtest::Count(std::string("SELECT COUNT(*) FROM ") + t), 0) << t;
  }
  EXPECT_EQ(Rows("SELECT dept_id FROM department_set"), std::vector<std::string>{"100"});
  EXPECT_EQ(Rows("SELECT user_id FROM sys_user"), std::vector<std::string>{"1"});
  EXPECT_EQ(Rows("SELECT role_id FROM sys_role"), std::vector<std::string>{"1"});
  // User 1 keeps its links, also the one to a deleted role; role 1 keeps its menus.
  EXPECT_EQ(Rows("SELECT CONCAT(user_id, '-', role_id) FROM sys_user_role ORDER BY role_id"),
            (std::vector<std::string>{"1-1", "1-2"}));
  EXPECT_EQ(Rows("SELECT menu_id FROM sys_role_menu ORDER BY menu_id"),
            (std::vector<std::string>{"400", "401"}));
  // The deleted users' avatars inside the upload folder go; others stay.
  EXPECT_FALSE(Exists("upFiles/avatar/clerk.png"));
  EXPECT_TRUE(Exists("upFiles/avatar/admin.png"));
  EXPECT_TRUE(Exists("tempPic/outside.png"));
  // Their sessions end; the administrator's does not.
  EXPECT_EQ(clerk.Get("/api/getInfo")["code"], 401);
  EXPECT_EQ(outside.Get("/api/getInfo")["code"], 401);
  EXPECT_EQ(admin_.Get("/api/getInfo")["code"], 200);
}

TEST_F(Clear, NoFlagChangesNothing) {
  const auto before = dbtest::TableChecksums();
  EXPECT_EQ(admin_.Post("/api/database/clear/clearData", json::object())["msg"], "数据清除成功");
  EXPECT_EQ(dbtest::TableChecksums(), before);
  auto bad = app_->Client().Post("/api/database/clear/clearData",
                                 kvtest::AuthHeaders(kvtest::TokenFor(1, "admin")), "{",
                                 "application/json");
  EXPECT_EQ(kvtest::Json(bad),
            json({{"code", 500}, {"msg", "参数错误：invalid character in JSON body"}}));
}

TEST_F(Clear, AFailingLateGroupRollsBackEveryGroupAndKeepsFilesAndSessions) {
  auto clerk = As(2, "clerk");
  kvtest::Env::Get().Sql("RENAME TABLE sys_logininfor TO sys_logininfor_away");
  json r = admin_.Post("/api/database/clear/clearData",
                       Flags({"isNation", "isDepartment", "isUsers", "isRole", "isLoginLog"}));
  kvtest::Env::Get().Sql("RENAME TABLE sys_logininfor_away TO sys_logininfor");
  EXPECT_EQ(r["code"], 500);
  const std::string msg = r["msg"];
  EXPECT_EQ(msg.rfind("清除登录日志失败: Error 1146", 0), 0u) << msg;
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM nation_set"), 1);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM department_set"), 3);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_user"), 4);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_role_menu"), 3);
  EXPECT_TRUE(Exists("upFiles/avatar/clerk.png"));
  EXPECT_EQ(clerk.Get("/api/getInfo")["code"], 200);
}

TEST_F(Clear, ByDateNeedsTwoRealDates) {
  const auto before = dbtest::TableChecksums();
  json all = Flags({"isTransferByDate", "isResignByDate", "isLaborByDate", "isTrainingByDate",
                    "isCertificateByDate", "isPositionDetailByDate", "isOccupationInjuryByDate",
                    "isLeaveByDate", "isPartyFeeByDate", "isAnnountcementByDate"});
  const std::pair<json, json> ranges[] = {
      {"", "2025-03-01"},         {"2025-03-01", ""},           {nullptr, "2025-03-01"},
      {"abc", "2025-03-01"},      {"2025-03-01", "abc"},        {"2025-02-30", "2025-03-01"},
      {"2025-3-01", "2025-03-01"}, {"2025-03-01 00:00:00", "2025-03-02"},
      {"20250301", "2025-03-02"}, {" 2025-03-01", "2025-03-02"}, {"2025-03-01", "2025-13-01"},
  };
  for (const auto& [from, to] : ranges) {
    SCOPED_TRACE(from.dump() + " " + to.dump());
    json body = all;
    body["startDate"] = from;
    body["endDate"] = to;
    EXPECT_EQ(admin_.Post("/api/database/clear/clearDataByDate", body),
              json({{"code", 500}, {"msg", "请选择完整的时间范围"}}));
  }
  EXPECT_EQ(dbtest::TableChecksums(), before);
}

}  // namespace
