// The reminder panel, the four reminder lists and the reminder windows over HTTP, with a fixed
// "now" and fixture rows written as SQL.

#include <string>
#include <vector>

#include "support.h"

namespace {

using dashtest::json;
using dashtest::Sql;
using dashtest::Windows;

// Wraps the panel and list requests with checks of their reply envelope, and flattens the replies
// to short strings so that a test can compare content and order in one vector.
class ReminderTest : public dashtest::DashboardTest {
 protected:
  json Panel() const {
    json r = Get("/api/rsda/baseinfo/dashboardReminders");
    EXPECT_EQ(r["code"], 200);
    EXPECT_EQ(r["msg"], "成功");
    return r["data"];
  }
  // The kind is the lower-case word of the route, such as "labor". The rows must be an array even
  // when nothing matches, unlike the panel, which sends null for an empty kind.
  json List(const std::string& kind, const std::string& query = "") const {
    json r = Get("/api/rsda/baseinfo/" + kind + "RemindersList" + (query.empty() ? "" : "?" + query));
    EXPECT_EQ(r["code"], 200) << r;
    EXPECT_TRUE(r["rows"].is_array()) << r;
    return r;
  }
  // "name:days" of each panel item.
  static std::vector<std::string> Items(const json& list) {
    std::vector<std::string> out;
    // The panel sends null for a kind without reminders; it becomes an empty vector here so
    // callers need no special case.
    if (list.is_null()) return out;
    // Each item becomes name|desc|days, for example "today|D1|0". The desc is the department for
    // birthdays and contracts, the certificate's name for reviews and the leave type for leave.
    for (const auto& i : list)
      out.push_back(i["name"].get<std::string>() + "|" + i["desc"].get<std::string>() + "|" +
                    std::to_string(i["days"].get<int>()));
    return out;
  }
  // `key`:daysUntil of each list row, in reply order.
  static std::vector<std::string> Rows(const json& reply, const char* key) {
    std::vector<std::string> out;
    for (const auto& r : reply["rows"])
      out.push_back(r[key].get<std::string>() + ":" + std::to_string(r["daysUntil"].get<int>()));
    return out;
  }
};

TEST_F(ReminderTest, PanelBirthdaysInsideTheWindow) {
  Today(2026, 6, 15);
  // The arguments are the birthday, labor, review and leave windows, in that order.
  Windows(7, 30, 30, 0);
  // Yesterday's birthday counts as 364 days ahead, not as -1, so it falls out of the window. The
  // seventh day is still inside and the eighth is not; a resigned person and a missing birth date
  // are left out.
  Sql("INSERT INTO baseinfo (bid, name, department, birth_date, sflz) VALUES "
      "('1', 'today', 'D1', '1990-06-15', 0), ('2', 'yesterday', 'D1', '1990-06-14', 0), "
      "('3', 'plus7', 'D2', '1985-06-22', 0), ('4', 'plus8', 'D2', '1985-06-23', 0), "
      "('5', 'resigned', 'D1', '1990-06-15', 1), ('6', 'none', 'D1', NULL, 0)");
  json panel = Panel();
  EXPECT_EQ(Items(panel["birthdayReminders"]),
            (std::vector<std::string>{"today|D1|0", "plus7|D2|7"}));
  // Nothing of the other kinds: null, but present.
  for (const char* k : {"laborReminders", "reviewReminders", "leaveReminders"}) {
    // The key is checked first because reading a missing key from this json would add it as null,
    // and the next check would then pass for a field that was never sent.
    ASSERT_TRUE(panel.contains(k)) << k;
    EXPECT_TRUE(panel[k].is_null()) << k;
  }
}

TEST_F(ReminderTest, LeapDayBirthdaysInACommonYear) {
  // 2026 has no 29 February, so the birthday counts as 1 March: one day away on 28 February and
  // today on 1 March. The department is not set, which leaves the middle part of the item empty.
  Sql("INSERT INTO baseinfo (bid, name, birth_date, sflz) VALUES ('1', 'leap', '2000-02-29', 0)");
  Today(2026, 2, 28);
  EXPECT_EQ(Items(Panel()["birthdayReminders"]), (std::vector<std::string>{"leap||1"}));
  Today(2026, 3, 1);
  EXPECT_EQ(Items(Panel()["birthdayReminders"]), (std::vector<std::string>{"leap||0"}));
  // The list shows the stored month and day.
  EXPECT_EQ(List("birthday", "startDay=02-29&endDay=02-29")["rows"][0]["birthDate"], "2000-02-29");
}

TEST_F(ReminderTest, StoredWindowsBelowOneMeanTheDefault) {
  Today(2026, 6, 15);
  // Counted from 15 June 2026, the birthdays are 7, 30 and 300 days ahead, the last one in April
  // 2027.
  Sql("INSERT INTO baseinfo (bid, name, birth_date, sflz) VALUES "
      "('1', 'in7', '1990-06-22', 0), ('2', 'in30', '1990-07-15', 0), ('3', 'in300', '1991-04-11', 0)");
  struct Case {
    int stored;
    std::vector<std::string> names;
  };
  // Zero and negative values fall back to 7 days, while 400 is used as it stands: no upper limit
  // cuts it to a smaller window.
  const Case cases[] = {
      {0, {"in7||7"}},
      {-5, {"in7||7"}},
      {30, {"in7||7", "in30||30"}},
      {400, {"in7||7", "in30||30", "in300||300"}},
  };
  for (const auto& c : cases) {
    Windows(c.stored, 30, 30, 7);
    EXPECT_EQ(Items(Panel()["birthdayReminders"]), c.names) << c.stored;
  }
}

TEST_F(ReminderTest, PanelContractsReviewsAndLeave) {
  Today(2026, 6, 15);
  Windows(7, 30, 30, 0);  // leave: the dashboard's default of 1 day
  // Of the contracts only C2 (day 0) and C3 (day 30) stay: the panel drops expired ones, other
  // statuses, day 31 and contracts without a person. Of the leaves, the one ending on 17 June is a
  // day past the window, 已销假 is already closed, and the one without a person is dropped.
  Sql("INSERT INTO baseinfo (id, bid, name, department, sflz) VALUES "
      "(1, 'p1', 'Ann', 'D1', 0), (2, 'p2', 'Bob', 'D2', 1), (3, 'p3', 'Cy', 'D3', 0);"
      "INSERT INTO contracts (bid, contract_number, status, expiry_date) VALUES "
      "('p1', 'C1', '履行中', '2026-06-14'), ('p1', 'C2', '履行中', '2026-06-15'), "  // yesterday; today
      "('p2', 'C3', '履行中', '2026-07-15'), ('p3', 'C4', '已终止', '2026-06-20'), "   // resigned: listed
      "('ghost', 'C5', '履行中', '2026-06-16'), ('p3', 'C6', '履行中', '2026-07-16');"  // no person; day 31
      "INSERT INTO certificate (id, bid, c_name) VALUES (10, 'p1', 'Crane'), (11, 'ghost', 'Weld'), "
      "(12, 'p3', 'Fork');"
      "INSERT INTO certificate_review (c_id, planned_review_date) VALUES "
      "(10, '2026-06-20'), (12, '2026-06-20'), (11, '2026-06-25'), (10, NULL), (99, '2026-06-18');"
      "INSERT INTO leave_manage (bid, leave_type, leave_start_date, leave_end_date, current_status) VALUES "
      "('p1', '病假', '2026-06-10', '2026-06-15', '请假中'), ('p3', '事假', '2026-06-10', '2026-06-16', '请假中'), "
      "('p1', '年假', '2026-06-10', '2026-06-17', '请假中'), ('p1', '婚假', '2026-06-10', '2026-06-15', '已销假'), "
      "('ghost', '病假', '2026-06-10', '2026-06-15', '请假中')");
  json panel = Panel();
  std::vector<std::string> labor = Items(panel["laborReminders"]);
  // Sorted before comparing because this test does not fix the order of the panel's contracts; the
  // same holds for reviews and leave below.
  std::sort(labor.begin(), labor.end());
  EXPECT_EQ(labor, (std::vector<std::string>{"Ann|D1|0", "Bob|D2|30"})) << panel;
  // The review dates are DATE columns (the text forms are read by the rules' own tests); a review
  // without a date is skipped, the missing certificate drops its review, the missing person leaves
  // the name empty.
  std::vector<std::string> review = Items(panel["reviewReminders"]);
  // In byte order '|' comes after the letters, so the item with the empty name sorts last.
  std::sort(review.begin(), review.end());
  EXPECT_EQ(review, (std::vector<std::string>{"Ann|Crane|5", "Cy|Fork|5", "|Weld|10"})) << panel;
  std::vector<std::string> leave = Items(panel["leaveReminders"]);
  std::sort(leave.begin(), leave.end());
  EXPECT_EQ(leave, (std::vector<std::string>{"Ann|病假|0", "Cy|事假|1"})) << panel;
}

TEST_F(ReminderTest, ListRangesWindowsAndOrder) {
  Today(2026, 12, 28);
  // From 28 December 2026, 27 December is 364 days ahead and 2 January 5. The resigned mar15 lies
  // inside the March range and must still be missing.
  Sql("INSERT INTO baseinfo (bid, name, sex, department, birth_date, sflz) VALUES "
      "('1', 'mar1', '男', 'D', '1990-03-01', 0), ('2', 'mar31', '女', 'D', '1991-03-31', 0), "
      "('3', 'feb28', '男', 'D', '1990-02-28', 0), ('4', 'dec30', '男', 'D', '1990-12-30', 0), "
      "('5', 'jan2', '男', 'D', '1990-01-02', 0), ('6', 'dec27', '男', 'D', '1990-12-27', 0), "
      "('7', 'mar15', '男', 'D', '1990-03-15', 1)");
  struct Case {
    const char* query;
    std::vector<std::string> rows;
  };
  // An open range stops at the year's end: from 12-27 it reaches 12-31, so jan2 is not in it, and
  // up to 01-02 it begins at 01-01. The rows come by days left, not by month-day, which puts dec30
  // before dec27.
  const Case cases[] = {
      {"startDay=03-01&endDay=03-31", {"mar1:63", "mar31:93"}},
      {"startDay=12-28&endDay=01-04", {"dec30:2", "jan2:5"}},  // over the year's end
      {"startDay=12-30&endDay=12-30", {"dec30:2"}},
      {"startDay=12-27", {"dec30:2", "dec27:364"}},
      {"endDay=01-02", {"jan2:5"}},
      {"", {"dec30:2", "jan2:5"}},  // the window: 7 days
  };
  for (const auto& c : cases) {
    json r = List("birthday", c.query);
    EXPECT_EQ(Rows(r, "name"), c.rows) << c.query;
    // No paging is sent and the matches fit on one page, so the total equals the number of rows.
    EXPECT_EQ(r["total"], c.rows.size()) << c.query;
  }
  json row = List("birthday", "startDay=03-31&endDay=03-31")["rows"][0];
  // Compares the whole object, so an added, missing or renamed field fails as well as a wrong
  // value.
  EXPECT_EQ(row, (json{{"bid", "2"}, {"name", "mar31"}, {"sex", "女"}, {"birthDate", "1991-03-31"},
                       {"department", "D"}, {"daysUntil", 93}}));
}

TEST_F(ReminderTest, ContractListKeepsExpiredRowsForAYear) {
  Today(2026, 6, 15);
  // The limits are tested from both sides: 365 days expired is kept and 366 is not, 30 days ahead
  // is kept and 31 is not. The person is resigned but still names the contracts.
  Sql("INSERT INTO baseinfo (bid, name, department, sflz) VALUES ('p1', 'Ann', 'D1', 1);"
      "INSERT INTO contracts (bid, contract_number, contract_type, status, sign_date, expiry_date) VALUES "
      "('p1', 'C-365', '固定', '履行中', '2020-01-01', '2025-06-15'), "
      "('p1', 'C-366', '固定', '履行中', '2020-01-01', '2025-06-14'), "
      "('ghost', 'C-30', '固定', '履行中', NULL, '2026-07-15'), "
      "('p1', 'C-31', '固定', '履行中', '2020-01-01', '2026-07-16'), "
      "('p1', 'C-old', '固定', '履行中', '2020-01-01', '2019-06-20')");
  json r = List("labor");
  // The most negative count comes first, so expired contracts lead the list.
  EXPECT_EQ(Rows(r, "contractNumber"), (std::vector<std::string>{"C-365:-365", "C-30:30"}));
  // A missing person leaves name and department empty; the row stays.
  EXPECT_EQ(r["rows"][1]["name"], "");
  // A NULL date is sent as an empty string, not as null.
  EXPECT_EQ(r["rows"][1]["signDate"], "");
  EXPECT_EQ(r["rows"][0],
            (json{{"bid", "p1"}, {"name", "Ann"}, {"department", "D1"}, {"contractNumber", "C-365"},
                  {"contractType", "固定"}, {"signDate", "2020-01-01"}, {"expiryDate", "2025-06-15"},
                  {"daysUntil", -365}}));
  // A range names the dates its month-days next fall on: an earlier year's expiry on that
  // month-day is not listed.
  json ranged = List("labor", "startDay=06-20&endDay=06-20");
  // From 15 June 2026 the range means 20 June 2026, 5 days ahead. C-old expired on 20 June 2019
  // and shares only the month-day.
  EXPECT_EQ(Rows(ranged, "contractNumber"), (std::vector<std::string>{}));
}

// The list a card opens (today's month-day to the one the window's days ahead, as the browser
// sends them) holds exactly the card's rows, over the year's end too; the same month-days one,
// four and five years ahead are not listed.
TEST_F(ReminderTest, TheListACardOpensHoldsTheCardsRows) {
  Today(2026, 12, 28);
  // The three windows of 10 days reach from 28 December to 7 January, the same span as the range
  // sent to the lists below.
  Windows(7, 10, 10, 10);
  Sql("INSERT INTO baseinfo (id, bid, name, department, sflz) VALUES (1, 'p1', 'Ann', 'D1', 0);"
      "INSERT INTO certificate (id, bid, c_name) VALUES (10, 'p1', 'Crane');");
  std::string contracts, reviews, leaves;
  const char* dates[] = {"2026-12-28", "2026-12-31", "2027-01-07",  // inside: days 0, 3, 10
                         "2026-12-27", "2027-01-08",                // a day outside either end
                         "2027-12-30", "2030-12-30", "2031-01-06"}; // 1, 4 and 5 years ahead
  // The same eight dates go into all three tables, so one expected set of days serves each kind.
  for (const char* d : dates) {
    // Worked out once before anything is appended: contracts is empty only in the first pass, and
    // the three strings grow together, so one separator fits them all.
    const std::string sep = contracts.empty() ? "" : ", ";
    contracts += sep + "('p1', 'C" + d + "', '履行中', '" + d + "')";
    reviews += sep + "(10, '" + d + "')";
    leaves += sep + "('p1', '病假', '2026-12-01', '" + d + "', '请假中')";
  }
  Sql("INSERT INTO contracts (bid, contract_number, status, expiry_date) VALUES " + contracts + ";"
      "INSERT INTO certificate_review (c_id, planned_review_date) VALUES " + reviews + ";"
      "INSERT INTO leave_manage (bid, leave_type, leave_start_date, leave_end_date, current_status) "
      "VALUES " + leaves + ";");
  json panel = Panel();
  struct Case {
    const char* kind;
    const char* card;
  };
  const Case cases[] = {{"labor", "laborReminders"}, {"review", "reviewReminders"},
                        {"leave", "leaveReminders"}};
  for (const auto& k : cases) {
    // Only the card's days are sorted. The list's days keep the reply order, so the comparison
    // also proves that the list is ascending.
    std::vector<int> cardDays, listDays;
    for (const auto& i : panel[k.card]) cardDays.push_back(i["days"].get<int>());
    std::sort(cardDays.begin(), cardDays.end());
    // A page of 10 has room for all eight fixture rows, so a row listed wrongly would show up here
    // and not hide on a second page.
    json list = List(k.kind, "pageNum=1&pageSize=10&startDay=12-28&endDay=01-07");
    for (const auto& r : list["rows"]) listDays.push_back(r["daysUntil"].get<int>());
    EXPECT_EQ(cardDays, (std::vector<int>{0, 3, 10})) << k.kind << panel;
    EXPECT_EQ(list["total"], cardDays.size()) << k.kind << list;
    EXPECT_EQ(listDays, cardDays) << k.kind << list;
  }
  // Birthdays keep the month-day of any year.
  Sql("INSERT INTO baseinfo (bid, name, birth_date, sflz) VALUES ('b1', 'jan5', '1980-01-05', 0)");
  // 5 January is 8 days ahead, one more than the birthday window of 7; the range takes the
  // window's place. The birth year 1980 plays no part.
  EXPECT_EQ(Rows(List("birthday", "startDay=12-28&endDay=01-07"), "name"),
            (std::vector<std::string>{"jan5:8"}));
}

TEST_F(ReminderTest, ASharedNumberNamesItsActiveRecord) {
  Today(2026, 6, 15);
  // The ids are given explicitly because the choice depends on them: id 3 is the highest for p1
  // but resigned, so id 2 wins over id 1.
  Sql("INSERT INTO baseinfo (id, bid, name, department, sflz) VALUES (1, 'p1', 'old', 'D0', 0), "
      "(2, 'p1', 'new', 'D1', 0), (3, 'p1', 'left', 'D2', 1), (4, 'p2', 'gone', 'D3', 1);"
      "INSERT INTO contracts (bid, contract_number, status, expiry_date) VALUES "
      "('p1', 'C1', '履行中', '2026-06-20'), ('p2', 'C2', '履行中', '2026-06-21')");
  json r = List("labor");
  // Three records share p1, yet each contract must appear once. The contracts are 5 and 6 days
  // ahead, which fixes C1 as the first row.
  ASSERT_EQ(r["rows"].size(), 2u);
  EXPECT_EQ(r["rows"][0]["name"], "new");  // the active record with the highest id
  EXPECT_EQ(r["rows"][0]["department"], "D1");
  EXPECT_EQ(r["rows"][1]["name"], "gone");  // only a resigned record: it still names the person
}

TEST_F(ReminderTest, ListPaging) {
  Today(2026, 1, 1);
  std::string values;
  for (int i = 0; i < 25; ++i) {
    char date[16];
    // Gives 2 to 26 January, so from 1 January row i is i + 1 days away and the days run from 1 to
    // 25. A row's day count is therefore also its position in the list.
    std::snprintf(date, sizeof date, "1990-01-%02d", i + 2);
    values += std::string(i ? "," : "") + "('" + std::to_string(i) + "', 'n" + std::to_string(i) +
              "', '" + date + "', 0)";
  }
  Sql("INSERT INTO baseinfo (bid, name, birth_date, sflz) VALUES " + values);
  const std::string range = "startDay=01-01&endDay=01-31";
  struct Case {
    std::string paging;
    std::size_t rows;
    int firstDays;
  };
  // Page 3 of 10 starts after 20 rows, so it holds days 21 to 25. Page 2 of 24 holds just the last
  // row. The last case would overflow 64 bits if page and size were simply multiplied; it must
  // give an empty page.
  const Case cases[] = {
      {"pageNum=1&pageSize=10", 10, 1},
      {"pageNum=3&pageSize=10", 5, 21},
      {"pageNum=0&pageSize=0", 10, 1},  // page 1 of 10 rows
      {"pageNum=-4&pageSize=-1", 10, 1},
      {"pageNum=2&pageSize=24", 1, 25},
      {"pageNum=4&pageSize=10", 0, 0},  // past the end
      {"pageNum=9223372036854775807&pageSize=9223372036854775807", 0, 0},
  };
  for (const auto& c : cases) {
    json r = List("birthday", range + "&" + c.paging);
    // The total counts all matches before paging, so it stays 25 even for a page past the end.
    EXPECT_EQ(r["total"], 25) << c.paging;
    ASSERT_EQ(r["rows"].size(), c.rows) << c.paging;
    // An empty page has no first row to read.
    if (c.rows) {
      EXPECT_EQ(r["rows"][0]["daysUntil"], c.firstDays) << c.paging;
    }
  }
  // Text that is not a number is refused and not replaced by page 1. Only the presence of a
  // message is checked, not its wording.
  json bad = Get("/api/rsda/baseinfo/birthdayRemindersList?pageNum=x");
  EXPECT_EQ(bad["code"], 500);
  EXPECT_FALSE(bad["msg"].get<std::string>().empty());
}

TEST_F(ReminderTest, ReviewAndLeaveLists) {
  Today(2026, 6, 15);
  // Review 99 points to no certificate. Among the leaves, 年假 starts after it ends, 婚假 has no
  // person, and 产假 ends 8 days ahead, one day past the list's window.
  Sql("INSERT INTO baseinfo (bid, name, department, sflz) VALUES ('p1', 'Ann', 'D1', 0);"
      "INSERT INTO certificate (id, bid, c_name, c_number, c_type, start_date, end_date) VALUES "
      "(10, 'p1', 'Crane', 'N1', 'T1', '2020-01-01', NULL), (11, 'ghost', 'Weld', 'N2', 'T2', NULL, '2030-01-01');"
      "INSERT INTO certificate_review (c_id, planned_review_date) VALUES "
      "(10, '2026-06-20'), (11, '2026-06-18'), (99, '2026-06-16');"
      "INSERT INTO leave_manage (bid, leave_type, leave_start_date, leave_end_date, current_status) VALUES "
      "('p1', '病假', '2026-06-06', '2026-06-08', '请假中'), ('p1', '事假', '2026-06-16', '2026-06-16', '请假中'), "
      "('p1', '年假', '2026-06-20', '2026-06-18', '请假中'), ('ghost', '婚假', '2026-06-01', '2026-06-22', '请假中'), "
      "('p1', '产假', '2026-06-01', '2026-06-23', '请假中')");
  json review = List("review");
  EXPECT_EQ(review["total"], 2);  // the review of the deleted certificate is not counted
  // The certificate without a person is listed with an empty name and comes first because it is 3
  // days away against 5. Its NULL issue date is sent as an empty string.
  EXPECT_EQ(review["rows"][0], (json{{"bid", "ghost"}, {"name", ""}, {"cName", "Weld"}, {"cNumber", "N2"},
                                     {"cType", "T2"}, {"issueDate", ""}, {"endDate", "2030-01-01"},
                                     {"plannedReviewDate", "2026-06-18"}, {"daysUntil", 3}}));
  EXPECT_EQ(review["rows"][1]["plannedReviewDate"], "2026-06-20");  // the date alone
  EXPECT_EQ(review["rows"][1]["name"], "Ann");
  EXPECT_EQ(review["rows"][1]["endDate"], "");

  // The lists' leave window is 7 days; leaveDays counts whole days from start to end.
  json leave = List("leave");
  // Overdue leave stays in the list with a negative count, whereas the panel showed only days 0
  // and 1 under its own default.
  EXPECT_EQ(Rows(leave, "leaveType"),
            (std::vector<std::string>{"病假:-7", "事假:1", "年假:3", "婚假:7"}));
  std::vector<int> leaveDays;
  for (const auto& r : leave["rows"]) leaveDays.push_back(r["leaveDays"]);
  // 6 to 8 June gives 2, and a leave that starts and ends on one day gives 0. The reversed dates
  // also give 0 and not -2.
  EXPECT_EQ(leaveDays, (std::vector<int>{2, 0, 0, 21}));
  EXPECT_EQ(leave["rows"][0]["department"], "D1");
  EXPECT_EQ(leave["rows"][0]["leaveStartDate"], "2026-06-06");
  // The list keeps a leave whose person is missing, while the panel drops it.
  EXPECT_EQ(leave["rows"][3]["name"], "");
}

TEST_F(ReminderTest, WindowsReadAndSet) {
  // The review window is 0 here to show that reading returns the stored number; the default comes
  // in only where a window is used.
  Windows(7, 10, 0, 10);
  json r = Get("/api/rsda/baseinfo/getReminderDays?type=labor");
  EXPECT_EQ(r, (json{{"code", 200}, {"msg", "成功"}, {"type", "labor"}, {"days", 10}}));
  EXPECT_EQ(Get("/api/rsda/baseinfo/getReminderDays?type=review")["days"], 0);  // stored as is

  json set = api_.Post("/api/rsda/baseinfo/setReminderDays", {{"type", "review"}, {"days", 45}});
  EXPECT_EQ(set["code"], 200);
  EXPECT_EQ(set["msg"], "设置成功");
  // Only that column changed.
  EXPECT_EQ(kvtest::Text("SELECT CONCAT_WS(',', birthday_reminder_days, labor_reminder_days, "
                         "review_reminder_days, leave_reminder_days, left_width) FROM baseset"),
            "7,10,45,10,16");

  struct Refusal {
    std::string path;
    json body;
    std::string msg;
  };
  // A null body marks a GET, any other body a POST. A missing type has its own message, while an
  // empty one is treated as an unknown word and leaves nothing after the colon. "Labor" is refused
  // because the words are case-sensitive.
  const std::vector<Refusal> refusals = {
      {"/api/rsda/baseinfo/getReminderDays", nullptr, "缺少type参数"},
      {"/api/rsda/baseinfo/getReminderDays?type=Labor", nullptr, "无效的提醒类型: Labor"},
      {"/api/rsda/baseinfo/setReminderDays", {{"type", "Labor"}, {"days", 3}}, "无效的提醒类型: Labor"},
      {"/api/rsda/baseinfo/setReminderDays", {{"type", ""}, {"days", 3}}, "无效的提醒类型: "},
  };
  for (const auto& f : refusals) {
    json got = f.body.is_null() ? Get(f.path) : api_.Post(f.path, f.body);
    EXPECT_EQ(got["code"], 500) << f.path;
    EXPECT_EQ(got["msg"], f.msg) << f.path;
  }
  // A days value that is no number fails before any window is set, so only the code is checked.
  json unbound = api_.Post("/api/rsda/baseinfo/setReminderDays", {{"type", "leave"}, {"days", "x"}});
  EXPECT_EQ(unbound["code"], 500);

  // Setting the birthday window to 0 makes the list use 7 again.
  Today(2026, 6, 15);
  Sql("INSERT INTO baseinfo (bid, name, birth_date, sflz) VALUES ('1', 'in7', '1990-06-22', 0), "
      "('2', 'in8', '1990-06-23', 0)");
  api_.Post("/api/rsda/baseinfo/setReminderDays", {{"type", "birthday"}, {"days", 0}});
  // in8 is missing, so the stored 0 means neither "today only" nor "no limit".
  EXPECT_EQ(Rows(List("birthday"), "name"), (std::vector<std::string>{"in7:7"}));

  // Without a settings row: reading and setting refuse, the lists use their defaults.
  Sql("DELETE FROM baseset");
  EXPECT_EQ(Get("/api/rsda/baseinfo/getReminderDays?type=labor")["msg"], "未找到系统配置记录");
  EXPECT_EQ(api_.Post("/api/rsda/baseinfo/setReminderDays", {{"type", "labor"}, {"days", 3}})["msg"],
            "未找到系统配置记录");
  // Setting a window without a settings row must not create one.
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM baseset"), 0);
  // Only in7 is listed, which shows that the 7-day default applies without a settings row too.
  EXPECT_EQ(List("birthday")["total"], 1);
  // The settings row was deleted above, so the database is reset at the end. A failed EXPECT does
  // not leave the test, so this line is still reached after one.
  kvtest::Env::Get().ResetDatabase();
}

}  // namespace
