// Work injuries over HTTP: the date-time injury date in JSON and export, the range that ends at
// the end of its last day, the import's header and row messages.

#include "perperson/support.h"

namespace ppt {
namespace {

using kvtest::Count;

// Each test prepares rows in the test database, calls the HTTP API as the admin, then compares the
// JSON reply, exported cells or stored rows with exact text. Rows come in through the API, which
// applies its checks, or through AddInjury, which writes the table directly and so can omit the
// date or use an unknown person. Lists and exports return the newest row first, so expected
// indexes run against insertion order.
class InjuryTest : public PerPersonTest {
 protected:
  // An empty when is bound as NULL, which gives a row without an injury date.
  static void AddInjury(const std::string& bid, const std::string& when) {
    kv::dal::DB().Exec(
        "INSERT INTO occupation_injury (bid, injury_date, injury_place) VALUES (?, ?, '一厂区')",
        kv::dal::Args(bid, when.empty() ? kv::dal::Param() : kv::dal::Param(when)));
  }
};

TEST_F(InjuryTest, InjuryDateKeepsItsTimeAndTheRangeEndsAtTheEndOfTheDay) {
  AddPerson("001", "张三");
  json body = {{"bid", "001"}, {"injuryDate", "2026-04-30 18:00:00"}, {"injuryPlace", "一厂区"},
               {"accidentSummary", "扭伤"}};
  ASSERT_EQ(Admin().Post("/api/rsda/occupationInjury/addOccupationInjury", body)["code"], 200);
  AddInjury("001", "2026-05-01 00:00:00");
  AddInjury("001", "");

  auto all = Admin().Get("/api/rsda/occupationInjury/list?pageNum=1&pageSize=10");
  ASSERT_EQ(all["total"], 3);
  EXPECT_EQ(all["rows"][2]["injuryDate"], "2026-04-30 18:00:00");
  EXPECT_EQ(all["rows"][2]["name"], "张三");

  struct Case {
    const char* query;
    int total;
  };
  // With 2026-04-30 as the end, the injury at 18:00 that day is found and the one at midnight on
  // 2026-05-01 is not. An end without a begin filters nothing, so even the undated row is counted.
  const Case cases[] = {
      {"injuryDateBegin=2026-04-01&injuryDateEnd=2026-04-30", 1},
      {"injuryDateBegin=2026-04-01&injuryDateEnd=2026-05-01", 2},
      {"injuryDateEnd=2026-04-30", 3},
      {"injuryDateBegin=2026-04-30&injuryDateEnd=2026-04-30", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Admin().Get(std::string("/api/rsda/occupationInjury/list?") + c.query)["total"],
              c.total)
        << c.query;
  }
}

TEST_F(InjuryTest, ExportWritesTheInjuryDateWithItsTime) {
  AddPerson("001", "张三");
  AddInjury("001", "2026-04-12 09:05:00");
  // No person 002 is added, yet the row must still be exported.
  AddInjury("002", "");
  auto rows = Export("occupationInjury", {{"selections", "all"}});
  ASSERT_EQ(rows.size(), 3u);
  int col = -1;
  for (std::size_t i = 0; i < rows[0].size(); ++i) {
    if (rows[0][i] == "受伤时间") col = static_cast<int>(i);
  }
  // Stops the test if the title is missing, since col would still be -1 and index outside the row.
  ASSERT_GE(col, 0);
  EXPECT_EQ(rows[1][col], "") << "newest first: the row without an injury date";
  EXPECT_EQ(rows[2][col], "2026-04-12 09:05:00");
}

TEST_F(InjuryTest, ImportHeaderAndRowMessages) {
  AddPerson("001", "张三");
  AddPerson("009", "离职者", true);
  auto noPlace = Import("occupationInjury",
                        json::array({json::array({"编号", "受伤时间", "事故简述"}),
                                     json::array({"001", "2026-04-12", "扭伤"})}));
  EXPECT_EQ(noPlace["msg"], "Excel表头中未找到“受伤地点”这一列！");

  json header = json::array({"编号", "受伤时间", "受伤地点", "事故简述", "返岗日期"});
  // Messages count the header as row 1. The last row is valid but is not stored either, because
  // one bad row rejects the whole sheet.
  auto r = Import("occupationInjury",
                  json::array({header, json::array({"001", "2026-04-12 13:55", "", "扭伤", ""}),
                               json::array({"009", "2026-04-12", "食堂", "扭伤", ""}),
                               json::array({"001", "2026-04-12", "食堂", "扭伤", "明天"}),
                               json::array({"001", "2026-04-12", "食堂", "扭伤", ""})}));
  EXPECT_EQ(r["msg"],
            "导入失败，共 3 条数据错误：<br/>1、第 2 行的受伤地为空！<br/>"
            "2、第 3 行的编号 009 在基础档案数据中不存在！<br/>"
            "3、第 4 行的 返岗日期 格式不正确，请输入有效的日期格式！");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM occupation_injury"), 0);

  // A date cell may be text or a number: 46124 is stored as midnight on 2026-04-12, and the text
  // without seconds gets :00.
  auto ok = Import("occupationInjury",
                   json::array({header, json::array({"001", "2026-04-12 13:55", "食堂", "扭伤", ""}),
                                json::array({"001", 46124, "食堂", "摔伤", "2026-04-20"})}));
  ASSERT_EQ(ok["code"], 200) << ok.dump();
  EXPECT_EQ(kvtest::Texts("SELECT injury_date FROM occupation_injury ORDER BY id"),
            (Strings{"2026-04-12 13:55:00", "2026-04-12 00:00:00"}));
  EXPECT_EQ(kvtest::LastOperLog(), "批量导入工伤情况记录，共 2 条|5");
}

}  // namespace
}  // namespace ppt
