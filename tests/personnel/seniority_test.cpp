// Seniority in full years and the batch field update.

#include <gtest/gtest.h>

#include "app/service/rsda/baseinfo_service.h"
#include "framework/datetime/datetime.h"
#include "personnel_support.h"

namespace {

using kv::datetime::TimePoint;
using kvtest::Api;
using kvtest::LastOperLog;
using kvtest::Text;
using nlohmann::json;

// Local returns an optional that is dereferenced without a check, so use this with real calendar
// dates only.
TimePoint Day(int y, int m, int d) { return *TimePoint::Local(y, m, d); }

// Needs neither server nor clock, because FullYears takes today as an argument.
TEST(FullYears, CountsTheAnniversaryAndLeapDays) {
  struct Case {
    TimePoint date, today;
    int years;
  };
  // The difference in years loses one until the anniversary is reached: 2000-08-01 gives 24 on
  // 2025-07-31 and 25 a day later. Someone dated February 29 completes a year on March 1 when the
  // year has no leap day. An unset date counts as 0.
  const Case cases[] = {
      {Day(2000, 8, 1), Day(2025, 7, 31), 24},
      {Day(2000, 8, 1), Day(2025, 8, 1), 25},
      {Day(2000, 8, 1), Day(2025, 8, 2), 25},
      {Day(2000, 2, 29), Day(2001, 2, 28), 0},
      {Day(2000, 2, 29), Day(2001, 3, 1), 1},
      {Day(2000, 2, 29), Day(2004, 2, 29), 4},
      {Day(2030, 1, 1), Day(2025, 1, 1), 0},  // a future date is never negative
      {Day(2025, 1, 1), Day(2025, 1, 1), 0},
      {TimePoint(), Day(2025, 1, 1), 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kv::service::rsda::FullYears(c.date, c.today), c.years)
        << c.date.DateString() << " -> " << c.today.DateString();
  }
}

// SetUp leaves the tables alone; each test calls Reset with its own rows first.
class PersonnelBatch : public kvtest::ServerTest {
 protected:
  void SetUp() override { admin_ = As(1, "admin"); }
  void TearDown() override { kv::datetime::SetClock(std::nullopt); }
  Api admin_;
};

TEST_F(PersonnelBatch, SeniorityIsRecomputedForEveryRecordWithADate) {
  // gl follows job_date and bdwgl follows employ_date. On 2025-08-01 record 1 has reached 25 years
  // in one and is a day short of 5 in the other, hence 25/4. Record 2 is resigned and still
  // recomputed, its future date turning -5 into 0. Record 3 has no dates and keeps 7/8. Record 4
  // already holds the right values.
  ptest::Reset(ptest::Person(1, "001", "a", "job_date = '2000-08-01', gl = 3, employ_date = '2020-08-02', bdwgl = 9") +
               ptest::Person(2, "002", "b", "sflz = 1, job_date = '2030-01-01', gl = -5") +
               ptest::Person(3, "003", "c", "gl = 7, bdwgl = 8") +
               ptest::Person(4, "004", "d", "job_date = '2000-08-02', gl = 24, employ_date = '2000-08-02', bdwgl = 24"));
  // One minute before midnight: the anniversary of August 1 counts and the one of August 2 does
  // not yet.
  kv::datetime::SetClock(TimePoint::Local(2025, 8, 1, 23, 59, 0));
  json r = admin_.Put("/api/rsda/baseinfo/batchUpdateGongling", json::object());
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(LastOperLog(), "重新计算并更新所有人员的工龄|2");
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(CONCAT(id, ':', gl, '/', bdwgl) ORDER BY id) FROM baseinfo"),
            "1:25/4,2:0/0,3:7/8,4:24/24");
}

TEST_F(PersonnelBatch, BatchUpdateSetsOneFieldOfTheFixedList) {
  ptest::Reset(ptest::Person(1, "001", "甲", "hksfgk = 1, native_place = '旧'") +
               ptest::Person(2, "002", "乙", "hksfgk = 1") + ptest::Person(3, "003", "丙", "hksfgk = 1"));
  kv::datetime::SetClock(TimePoint::Local(2025, 3, 4, 10, 0, 0));
  // The second entry has id 0 but the real number 003. Records are matched by id, so it is skipped
  // in the update and in the log title, and record 3 acts as the control.
  json data = json::array({{{"id", 1}, {"bid", "001"}, {"name", "甲"}},
                           {{"id", 0}, {"bid", "003"}, {"name", "丙"}},
                           {{"id", 2}, {"bid", "002"}, {"name", "乙"}, {"birthDate", "1990-01-01"}}});
  struct Case {
    std::string field, value;
    std::string title;  // "" = refused
    std::string check, want;
  };
  // The cases build on each other: hksfgk starts as 1 everywhere, goes to 0 for the two records
  // and back to 1, and the native place set by the third case must survive the refused fourth.
  // Fields go by their exact JSON names, so the column name native_place and the capitalised Hukou
  // are refused. The words 否 and true are stored as 0 and 1, and the log shows true as 是.
  const Case cases[] = {
      {"hksfgk", "否", "批量修改：[001_甲], [002_乙] 的户口是否挂靠为：否",
       "SELECT GROUP_CONCAT(hksfgk ORDER BY id) FROM baseinfo", "0,0,1"},
      {"hksfgk", "true", "批量修改：[001_甲], [002_乙] 的户口是否挂靠为：是",
       "SELECT GROUP_CONCAT(hksfgk ORDER BY id) FROM baseinfo", "1,1,1"},
      {"nativePlace", "新乡", "批量修改：[001_甲], [002_乙] 的籍贯为：新乡",
       "SELECT GROUP_CONCAT(native_place ORDER BY id) FROM baseinfo", "新乡,新乡,"},
      {"native_place", "x", "", "SELECT GROUP_CONCAT(native_place ORDER BY id) FROM baseinfo",
       "新乡,新乡,"},
      {"Hukou", "x", "", "SELECT COUNT(*) FROM baseinfo WHERE hukou = 'x'", "0"},
  };
  for (const auto& c : cases) {
    json r = admin_.Put("/api/rsda/baseinfo/batchUpdateBaseInfo",
                        {{"data", data}, {"field", c.field}, {"value", c.value}});
    if (c.title.empty()) {
      EXPECT_EQ(r["code"], 500) << c.field;
      EXPECT_EQ(r["msg"], "不支持的字段: " + c.field);
    } else {
      ASSERT_EQ(r["code"], 200) << c.field << r.dump();
      EXPECT_EQ(LastOperLog(), c.title + "|2");
    }
    EXPECT_EQ(Text(c.check), c.want) << c.field << " " << c.value;
  }
  // The update also stamps the user and the day of the fixed clock.
  EXPECT_EQ(Text("SELECT CONCAT(update_by, ' ', update_time) FROM baseinfo WHERE id = 2"),
            "admin 2025-03-04");
  // Record 3 was never updated, so it carries no stamp.
  EXPECT_EQ(Text("SELECT IFNULL(update_time, 'none') FROM baseinfo WHERE id = 3"), "none");

  // No positive id: no row changes, and no error.
  json none = admin_.Put("/api/rsda/baseinfo/batchUpdateBaseInfo",
                         {{"data", json::array({{{"id", 0}}})}, {"field", "hukou"}, {"value", "x"}});
  EXPECT_EQ(none["code"], 200);
  EXPECT_EQ(Text("SELECT COUNT(*) FROM baseinfo WHERE hukou = 'x'"), "0");
  // A record that does not bind fails the whole body.
  json bad = admin_.Put("/api/rsda/baseinfo/batchUpdateBaseInfo",
                        {{"data", json::array({{{"id", 1}, {"birthDate", "x"}}})}, {"field", "hukou"}});
  EXPECT_EQ(bad["code"], 500);
}

}  // namespace
