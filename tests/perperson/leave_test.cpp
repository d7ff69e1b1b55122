// Leave records over HTTP: return marking, the status an update stamps, number ranges, the day
// count and returned status of an import, the template.

#include "perperson/support.h"

namespace ppt {
namespace {

using kvtest::Count;
using kvtest::Text;

// The tests seed leave rows either directly with AddLeave or through the create and import
// endpoints, then check replies, stored columns and the last operation log entry. Direct rows skip
// the endpoint's checks, so they can have an empty status or a day count that does not match their
// dates. Tests whose result depends on the current day call FixToday before the request, because
// the server code stamps return dates from that clock.
class LeaveTest : public PerPersonTest {
 protected:
  // Inserts a leave with fixed dates and returns its id for use in URLs. An empty returned is
  // bound as NULL, which marks the leave as still open. The days are stored as given and are not
  // derived from the dates.
  static std::int64_t AddLeave(const std::string& bid, const std::string& status,
                               const std::string& returned, const std::string& days = "3") {
    auto res = kv::dal::DB().Exec(
        "INSERT INTO leave_manage (bid, leave_start_date, leave_end_date, calculated_days, "
        "current_status, actual_return_date) VALUES (?, '2026-04-01', '2026-04-07', ?, ?, ?)",
        kv::dal::Args(bid, days, status,
                      returned.empty() ? kv::dal::Param() : kv::dal::Param(returned)));
    return static_cast<std::int64_t>(res.insertId);
  }
  // Pins the clock to 2026-05-20 so that a stamped return date can be compared with a constant.
  static void FixToday() {
    kv::datetime::SetClock(*kv::datetime::TimePoint::Local(2026, 5, 20, 10, 30, 0));
  }
};

TEST_F(LeaveTest, ReturnMarkingChangesOnlyOpenRecordsAndNamesAllFound) {
  AddPerson("001", "张三");
  AddPerson("002", "李四");
  FixToday();
  std::int64_t open = AddLeave("001", "已批准", "");
  std::int64_t back = AddLeave("002", "已销假", "2026-04-08");
  // The list mixes an open record, a returned one and an id that does not exist. The unknown id is
  // skipped without an error, and the log below names both records found, even though only the
  // open one changes.
  auto r = Admin().Put("/api/rsda/leave/batchActualReturn/" + std::to_string(open) + "," +
                           std::to_string(back) + ",999",
                       json::object());
  EXPECT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(Text("SELECT CONCAT(current_status, ' ', actual_return_date) FROM leave_manage WHERE id = " +
                 std::to_string(open)),
            "已销假 2026-05-20");
  EXPECT_EQ(Text("SELECT actual_return_date FROM leave_manage WHERE id = " + std::to_string(back)),
            "2026-04-08")
      << "a returned record keeps its date";
  EXPECT_EQ(kvtest::LastOperLog(), "将[001_张三], [002_李四]的请假记录销假|2");

  // One part that is not a number makes the whole request fail.
  auto bad = Admin().Put("/api/rsda/leave/batchActualReturn/1,x", json::object());
  EXPECT_EQ(bad["code"], 500);
}

TEST_F(LeaveTest, ReturnMarkingNeedsItsOwnPermission) {
  std::int64_t open = AddLeave("001", "已批准", "");
  // The edit permission alone must not allow return marking. The refused call has to leave the row
  // open and write no operation log.
  Grant("files:leave:edit");
  auto r = Clerk().Put("/api/rsda/leave/batchActualReturn/" + std::to_string(open), json::object());
  EXPECT_EQ(r["code"], 601);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM leave_manage WHERE actual_return_date IS NULL"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_oper_log"), 0);
}

TEST_F(LeaveTest, UpdateStampsTodayForReturnedAndClearsForOtherStatus) {
  AddPerson("001", "张三");
  FixToday();
  std::int64_t id = AddLeave("001", "已批准", "");
  // The body carries a foreign bid and a return date that differs from the fixed today, so the
  // check below shows which sent values are used and which are ignored.
  json body = {{"id", id},           {"bid", "OTHER"},          {"leaveType", "事假"},
               {"leaveStartDate", "2026-04-01"}, {"leaveEndDate", "2026-04-07"},
               {"calculatedDays", "7"}, {"currentStatus", "已销假"},
               {"actualReturnDate", "2026-05-13"}};
  EXPECT_EQ(Admin().Put("/api/rsda/leave/updateLeave", body)["code"], 200);
  EXPECT_EQ(Text("SELECT CONCAT(bid, ' ', leave_type, ' ', actual_return_date) FROM leave_manage"),
            "001 事假 2026-05-20")
      << "the bid stays, the sent return date gives way to today";
  // The log is built from the sent bid, not the stored one. No person OTHER exists, so the name
  // after the underscore is empty.
  EXPECT_EQ(kvtest::LastOperLog(), "修改[OTHER_]的请销假记录|2");

  // Moving away from the returned status must set the date stamped by the first update back to
  // NULL.
  body["currentStatus"] = "已批准";
  body.erase("actualReturnDate");
  EXPECT_EQ(Admin().Put("/api/rsda/leave/updateLeave", body)["code"], 200);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM leave_manage WHERE actual_return_date IS NULL AND "
                  "current_status = '已批准'"),
            1);
}

TEST_F(LeaveTest, DayCountIsStoredAsSentUnlessTheColumnCannotHoldIt) {
  AddPerson("001", "张三");
  // The dates span seven days inclusive but 3 is sent, so a stored 3 proves that create does not
  // recompute the count.
  json body = {{"bid", "001"}, {"leaveStartDate", "2026-04-01"}, {"leaveEndDate", "2026-04-07"},
               {"calculatedDays", "3"}, {"leaveReason", "流感"}};
  EXPECT_EQ(Admin().Post("/api/rsda/leave/addLeave", body)["code"], 200);
  EXPECT_EQ(kvtest::LastOperLog(), "新增[001_张三]的请假记录，请假原因：流感|1");
  auto list = Admin().Get("/api/rsda/leave/list?pageNum=1&pageSize=10&bid=001");
  ASSERT_EQ(list["total"], 1) << list.dump();
  EXPECT_EQ(list["rows"][0]["calculatedDays"], "3");
  EXPECT_EQ(list["rows"][0]["name"], "张三");
  EXPECT_EQ(list["rows"][0]["department"], "财务部");
  EXPECT_TRUE(list["rows"][0]["actualReturnDate"].is_null());

  // One value has too many decimals and the other is too large. Both must be refused with a
  // message naming the field, not rounded or cut to fit.
  for (const char* bad : {"0.001", "123456789"}) {
    body["calculatedDays"] = bad;
    auto r = Admin().Post("/api/rsda/leave/addLeave", body);
    EXPECT_EQ(r["code"], 500) << bad;
    EXPECT_NE(r["msg"].get<std::string>().find("calculatedDays"), std::string::npos) << r.dump();
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM leave_manage"), 1) << "nothing rounded into the table";
}

TEST_F(LeaveTest, DayRangeTakesZeroAsABound) {
  AddLeave("001", "", "", "0");
  AddLeave("001", "", "", "2.5");
  AddLeave("001", "", "", "10");
  struct Case {
    const char* query;
    int total;
  };
  // Bounds are inclusive and each works alone. A bound of 0 is a real limit: as the end it leaves
  // just the row with 0 days, while empty parameters leave all three rows. The range 1 to 3 finds
  // only 2.5.
  const Case cases[] = {
      {"calculatedDaysEnd=0", 1},          {"calculatedDaysBegin=0", 3},
      {"calculatedDaysBegin=2.5", 2},      {"calculatedDaysBegin=1&calculatedDaysEnd=3", 1},
      {"calculatedDaysBegin=&calculatedDaysEnd=", 3},
  };
  for (const auto& c : cases) {
    auto r = Admin().Get(std::string("/api/rsda/leave/list?") + c.query);
    EXPECT_EQ(r["total"], c.total) << c.query << " " << r.dump();
  }
  EXPECT_EQ(Admin().Get("/api/rsda/leave/list?calculatedDaysBegin=abc")["code"], 500);
  // The newest row comes first, so 10 precedes 2.5. The zero in 10 is not part of a fraction and
  // must stay.
  auto r = Admin().Get("/api/rsda/leave/list?pageNum=1&pageSize=10&calculatedDaysBegin=2.5");
  EXPECT_EQ(r["rows"][0]["calculatedDays"], "10") << "no trailing fraction zeros";
  EXPECT_EQ(r["rows"][1]["calculatedDays"], "2.5");
}

TEST_F(LeaveTest, ImportCountsDaysAndMarksReturnedRows) {
  AddPerson("001", "张三");
  AddPerson("002", "李四");
  // The sheet has no day column, so the import counts both end days: 10 to 17 April gives 8, and
  // 10 to 12 April gives 3. The second row says approved, but its return date turns the status
  // into returned. It also shows that a start date written with slashes is accepted.
  auto r = Import("leave", json::array({
                               json::array({"编号", "起始时间", "结束时间", "当前状态", "实际销假日期"}),
                               json::array({"001", "2026-04-10", "2026-04-17", "已批准", ""}),
                               json::array({"002", "2026/4/10", "2026-04-12", "已批准", "2026-04-13"}),
                           }));
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(r["msg"], "导入成功，共 2 条数据");
  // ROUND drops the column's decimals, so the text compares as 8 and 3.
  EXPECT_EQ(kvtest::Texts("SELECT CONCAT(bid, ' ', ROUND(calculated_days), ' ', current_status) FROM "
                          "leave_manage ORDER BY id"),
            (Strings{"001 8 已批准", "002 3 已销假"}));
  EXPECT_EQ(kvtest::LastOperLog(), "批量导入请假记录，共 2 条|5");
}

TEST_F(LeaveTest, ImportRowMessages) {
  AddPerson("001", "张三");
  // Equal start and end dates are refused, so the end must be strictly later. Row 3 has two faults
  // and gets two messages, which means the total of 3 counts messages, not rows. The valid row 4
  // is not stored either.
  auto r = Import("leave", json::array({
                               json::array({"编号", "起始时间", "结束时间", "实际销假日期"}),
                               json::array({"001", "2026-04-10", "2026-04-10", ""}),
                               json::array({"001", "2026-04-10", "2026-04-09", "不是日期"}),
                               json::array({"001", "2026-04-10", "2026-04-17", ""}),
                           }));
  EXPECT_EQ(r["code"], 500);
  EXPECT_EQ(r["msg"],
            "导入失败，共 3 条数据错误：<br/>1、第 2 行的结束时间必须大于开始时间！<br/>"
            "2、第 3 行的 实际销假日期 格式不正确，请输入有效的日期格式！<br/>"
            "3、第 3 行的结束时间必须大于开始时间！");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM leave_manage"), 0);
}

TEST_F(LeaveTest, TemplateLeavesOutTheDayCountAndShowsThreeRedTitles) {
  std::string bytes;
  auto rows = Export("leave", {{"isTemplate", "true"}}, &bytes);
  ASSERT_EQ(rows.size(), 3u);
  // The import works the day count out from the dates, so the template must not offer that column.
  for (const auto& title : rows[0]) EXPECT_NE(title, "请假天数");
  EXPECT_EQ(kvtest::OpenpyxlRedTitles(bytes), json::array({"编号", "起始时间", "结束时间"}));
  EXPECT_EQ(rows[1][1], "001");
}

}  // namespace
}  // namespace ppt
