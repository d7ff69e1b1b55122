// A read whose statement fails is answered as a failure, never as an empty success: lists,
// details, charts and counts over a table that has gone away.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reference_support.h"

namespace {

using nlohmann::json;

class ReadFailures : public kvtest::ServerTest {};

TEST_F(ReadFailures, AMissingTableAnswersCode500InGeneralWords) {
  kvtest::Env::Get().Sql(
      "DELETE FROM leave_manage; INSERT INTO leave_manage (bid, leave_type) VALUES ('p1', '病假');"
      "DELETE FROM baseinfo; INSERT INTO baseinfo (bid, name, sex, sflz) VALUES ('p1', 'Ann', '女', 0);");
  auto admin = As(1, "admin");
  struct Case {
    const char* table;  // taken away for the request
    const char* path;
  };
  const std::vector<Case> cases = {
      {"leave_manage", "/api/rsda/leave/list?pageNum=1&pageSize=10"},       // a record-kind list
      {"baseinfo", "/api/rsda/baseinfo/list?pageNum=1&pageSize=10"},        // the joined person list
      {"sys_role", "/api/system/role/list?pageNum=1&pageSize=10"},          // a paged system list
      {"department_set", "/api/baseset/department/list"},                   // a tree list
      {"sys_role", "/api/system/role/1"},                                    // a detail
      {"baseinfo", "/api/rsda/baseinfo/getChartDataByType?type=sex"},       // a chart
      {"contracts", "/api/rsda/baseinfo/laborRemindersList?pageNum=1&pageSize=10"},  // a reminder list
      {"baseinfo", "/api/rsda/baseinfo/dashboardReminders"},                // the dashboard's counts
  };
  for (const auto& k : cases) {
    // The route answers with rows while the table is there.
    json before = admin.Get(k.path);
    ASSERT_EQ(before["code"], 200) << k.path << " " << before.dump();
    kvtest::Env::Get().Sql(std::string("RENAME TABLE ") + k.table + " TO " + k.table + "_away");
    json r = admin.Get(k.path);
    kvtest::Env::Get().Sql(std::string("RENAME TABLE ") + k.table + "_away TO " + k.table);
    EXPECT_EQ(r["code"], 500) << k.path << " " << r.dump();
    EXPECT_EQ(r.value("msg", ""), "数据库操作失败：数据表不存在") << k.path;
    EXPECT_FALSE(r.contains("rows")) << k.path;
    EXPECT_EQ(r.dump().find("SELECT"), std::string::npos) << k.path;
  }
}

}  // namespace
