// Position history: the current-post filter, the job-title write-back of updates and imports
// (the stored row's person, active records only, last current row wins, all or nothing), the
// one master record per number that lists, details and labels use, and the log titles.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/support.h"

namespace rkt {
namespace {

class PositionTest : public RecordsTest {
 protected:
  // A create needs the start of the post; the tests here are about other values.
  static json Add(json body) {
    if (!body.contains("positionStartTime")) body["positionStartTime"] = "2026-01-01";
    return Admin().Post("/api/rsda/positionDetails/addPositionDetails", body);
  }
  static json Put(json body) {
    if (!body.contains("positionStartTime")) body["positionStartTime"] = "2026-01-01";
    return Admin().Put("/api/rsda/positionDetails/updatePositionDetails", body);
  }
  static std::int64_t LastId() { return kvtest::Count("SELECT MAX(id) FROM position_details"); }
  static std::string JobTitle(std::int64_t personId) {
    return kvtest::Text("SELECT jobtitle FROM baseinfo WHERE id = " + std::to_string(personId));
  }
  static json List(const std::string& query) {
    return Admin().Get("/api/rsda/positionDetails/list?pageNum=1&pageSize=20" + query);
  }
  static const Strings& Header() {
    static const Strings h = {"编号", "岗位名称", "岗位起始时间", "是否当前岗位"};
    return h;
  }
};

TEST_F(PositionTest, CurrentPostFilterByItsTwoWords) {
  AddPerson("p1", "张三");
  ASSERT_EQ(Add({{"bid", "p1"}, {"positionName", "甲"}, {"isCurrent", true}})["code"], 200);
  ASSERT_EQ(Add({{"bid", "p1"}, {"positionName", "乙"}, {"isCurrent", true}})["code"], 200);
  ASSERT_EQ(Add({{"bid", "p1"}, {"positionName", "丙"}, {"isCurrent", false}})["code"], 200);
  struct Case {
    std::string value;
    Strings want;
  } cases[] = {
      {"%E6%98%AF", {"乙", "甲"}},  // 是
      {"%E5%90%A6", {"丙"}},        // 否
      {"true", {"丙", "乙", "甲"}},
      {"", {"丙", "乙", "甲"}},
  };
  for (const auto& c : cases) {
    Strings names;
    auto list = List("&isCurrent=" + c.value);
    for (const auto& r : list["rows"]) names.push_back(r["positionName"]);
    EXPECT_EQ(names, c.want) << c.value;
  }
  EXPECT_EQ(List("")["rows"][0]["isCurrent"], false);
  EXPECT_EQ(List("")["rows"][1]["isCurrent"], true);
}

TEST_F(PositionTest, WriteBackGoesToTheStoredRowsActivePersonOnUpdateOnly) {
  std::int64_t resigned = AddPerson("p1", "张三旧", true, "", "旧职");
  std::int64_t active = AddPerson("p1", "张三", false, "", "原职");
  std::int64_t other = AddPerson("p2", "李四", false, "", "李职");

  ASSERT_EQ(Add({{"bid", "p1"}, {"positionName", "经理"}, {"isCurrent", true}})["code"], 200);
  std::int64_t id = LastId();
  EXPECT_EQ(JobTitle(active), "原职") << "a single create leaves the master record";
  // The create title names the first master record of the number, resigned ones included.
  EXPECT_EQ(kvtest::LastOperLog(), "新增[p1_张三旧]的岗位情况，岗位名称：经理|1");

  // Not current: nothing written back.
  ASSERT_EQ(Put({{"id", id}, {"bid", "p1"}, {"positionName", "主管"}, {"isCurrent", false}})["code"],
            200);
  EXPECT_EQ(JobTitle(active), "原职");

  // Current, with another person's number in the body: the stored row's person changes, and
  // only its active record; the row keeps its number.
  ASSERT_EQ(Put({{"id", id}, {"bid", "p2"}, {"positionName", "总监"}, {"isCurrent", true}})["code"],
            200);
  EXPECT_EQ(JobTitle(active), "总监");
  EXPECT_EQ(JobTitle(resigned), "旧职");
  EXPECT_EQ(JobTitle(other), "李职");
  EXPECT_EQ(kvtest::Text("SELECT bid FROM position_details WHERE id = " + std::to_string(id)), "p1");
  EXPECT_EQ(kvtest::LastOperLog(), "修改[p2_李四]的岗位情况记录|2");

  // An update of an id without a row writes nothing back.
  ASSERT_EQ(Put({{"id", 999}, {"bid", "p2"}, {"positionName", "无"}, {"isCurrent", true}})["code"],
            200);
  EXPECT_EQ(JobTitle(other), "李职");

  // Deleting the current post keeps the title.
  ASSERT_EQ(Admin().Delete("/api/rsda/positionDetails/" + std::to_string(id))["code"], 200);
  EXPECT_EQ(JobTitle(active), "总监");
  EXPECT_EQ(kvtest::LastOperLog(), "删除[p1_张三]的岗位情况|3");
}

TEST_F(PositionTest, APersonWithAResignedNamesakeListsOnce) {
  AddPerson("p1", "旧名", true, "2001-01-01");
  AddPerson("p1", "新名", false, "2010-05-06");
  AddPerson("p1", "更旧", true, "1999-01-01");
  AddPerson("p2", "只离职", true, "2005-01-01");
  AddPerson("p2", "只离职二", true, "2006-01-01");
  ASSERT_EQ(Add({{"bid", "p1"}, {"positionName", "甲"}})["code"], 200);
  std::int64_t id = LastId();
  // A create names an active person; rows of numbers without one (kept from before, or of a
  // person who left since) still list.
  EXPECT_EQ(Add({{"bid", "p2"}, {"positionName", "乙"}})["msg"], "编号 p2 在基础档案数据中不存在！");
  kvtest::Env::Get().Sql(
      "INSERT INTO position_details (bid, position_name, position_start_time) VALUES "
      "('p2', '乙', '2026-01-01'), ('nobody', '丙', '2026-01-01')");

  auto list = List("");
  ASSERT_EQ(list["total"], 3);
  ASSERT_EQ(list["rows"].size(), 3u);
  EXPECT_EQ(list["rows"][0]["name"], "");
  EXPECT_TRUE(list["rows"][0]["employDate"].is_null());
  EXPECT_EQ(list["rows"][1]["name"], "只离职二") << "no active record: the highest id";
  EXPECT_EQ(list["rows"][2]["name"], "新名");
  EXPECT_EQ(list["rows"][2]["employDate"], "2010-05-06");
  EXPECT_EQ(List("&name=%E6%97%A7%E5%90%8D")["total"], 0) << "the resigned name does not list it";
  EXPECT_EQ(List("&employDateBegin=2010-05-06&employDateEnd=2010-05-06")["total"], 1);

  auto detail = Admin().Get("/api/rsda/positionDetails/" + std::to_string(id))["data"];
  EXPECT_EQ(detail["name"], "新名");
  EXPECT_EQ(detail.size(), 13u) << detail;

  std::string bytes = Export(Admin(), "positionDetails", {{"selections", "all"}});
  EXPECT_EQ(Rows(bytes).size(), 4u);
}

TEST_F(PositionTest, ImportWritesTheLastCurrentRowsPostAllOrNothing) {
  std::int64_t p1 = AddPerson("p1", "张三", false, "", "原职");
  std::int64_t p1old = AddPerson("p1", "张三", true, "", "离职前");
  std::int64_t p2 = AddPerson("p2", "李四", false, "", "李职");
  AddPerson("gone", "王五", true);

  // Only active records count as a person here: a resigned one's number must not take new posts.
  auto reply = Import("positionDetails",
                      json::array({Header(), {"gone", "甲", "2024-01-01", "是"}}));
  EXPECT_EQ(reply["msg"],
            "导入失败，共 1 条数据错误：<br/>1、第 2 行的编号 gone 在基础档案数据中不存在！");

  reply = Import("positionDetails", json::array({Header(),
                                                 {"p1", "一", "2024-01-01", "是"},
                                                 {"p1", "二", "2024-02-01", "是"},
                                                 {"p1", "三", "2024-03-01", "否"},
                                                 {"p2", "四", "2024-03-01", "true"},
                                                 {"p2", "五", "2024-03-01"}}));
  ASSERT_EQ(reply["msg"], "导入成功，共 5 条数据") << reply;
  EXPECT_EQ(kvtest::LastOperLog(), "批量导入岗位情况记录，共 5 条|5");
  EXPECT_EQ(JobTitle(p1), "二");
  EXPECT_EQ(JobTitle(p1old), "离职前");
  EXPECT_EQ(JobTitle(p2), "李职") << "only 是 counts as current";
  EXPECT_EQ(kvtest::Texts("SELECT is_current FROM position_details ORDER BY id"),
            (Strings{"1", "1", "0", "0", "0"}));

  // A post name too long for the job title rolls back every row and every write-back.
  const std::string tooLong(101, 'x');
  reply = Import("positionDetails", json::array({Header(),
                                                 {"p2", "六", "2024-04-01", "是"},
                                                 {"p1", tooLong, "2024-04-01", "是"}}));
  EXPECT_EQ(reply["msg"].get<std::string>().rfind("导入失败：", 0), 0u) << reply;
  EXPECT_EQ(JobTitle(p2), "李职");
  EXPECT_EQ(JobTitle(p1), "二");
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM position_details"), 5);
}

TEST_F(PositionTest, ExportWidthsAndTemplate) {
  std::string tpl = Export(Admin(), "positionDetails", {{"isTemplate", "true"}});
  auto rows = Rows(tpl);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (Strings{"序号", "编号", "姓名", "进入本单位时间", "岗位名称", "岗位类别",
                              "岗位描述", "变动类型", "岗位起始时间", "岗位结束时间", "变动原因",
                              "备注", "是否当前岗位"}));
  EXPECT_EQ(rows[1], (Strings{"0", "001", "张三", "2002-01-27", "技术总监", "技术类",
                              "这是一个技术岗", "晋升", "2020-04-27", "2026-04-27", "这是一个测试",
                              "这是一个备注", "是"}));
  EXPECT_EQ(rows[2], (Strings{"0", "002", "李四", "", "销售总监", "", "", "", "2022-04-27", "", "",
                              "", ""}));
  auto widths = kvtest::OpenpyxlWidths(tpl);
  const std::pair<const char*, double> want[] = {{"A", 15}, {"D", 15}, {"G", 30},
                                                 {"K", 30}, {"L", 30}, {"M", 15}};
  for (const auto& [col, width] : want) {
    EXPECT_NEAR(widths[col].get<double>(), width, 1) << col << " " << widths;
  }

  // A renamed title heads its column in the export and is what the import reads.
  Setting("positionDetails", "changeType", true, "调整方式");
  AddPerson("p1");
  auto reply = Import("positionDetails", json::array({{"编号", "岗位名称", "岗位起始时间", "调整方式"},
                                                      {"p1", "甲", "2024-01-01", "平调"}}));
  ASSERT_EQ(reply["code"], 200) << reply;
  EXPECT_EQ(kvtest::Text("SELECT change_type FROM position_details"), "平调");
  auto data = Rows(Export(Admin(), "positionDetails", {{"selections", "all"}}));
  auto title = std::find(data[0].begin(), data[0].end(), "调整方式");
  ASSERT_NE(title, data[0].end());
  EXPECT_EQ(data[1][title - data[0].begin()], "平调");
}

}  // namespace
}  // namespace rkt
