// The four reminder workbooks over HTTP, read back with openpyxl: sheet names, titles, widths,
// the title row's look, the day texts, the number cell of the leave days and the file name.

#include <regex>
#include <string>
#include <vector>

#include "support.h"

namespace {

using dashtest::json;
using dashtest::Sql;

// Adds the export call and two readers of a parsed workbook to the shared fixture. In the json
// that ReadBook gives, "rows" holds the title row at index 0 and the data from index 1.
class ReminderExportTest : public dashtest::DashboardTest {
 protected:
  // The kind goes into the route as written, so it needs its capital: "Birthday" gives
  // exportBirthdayReminders. The raw result is returned because the body is a workbook on success
  // and JSON on a refusal.
  httplib::Result Export(const std::string& kind, const httplib::Params& form = {}) const {
    return api_.Form("POST", "/api/rsda/baseinfo/export" + kind + "Reminders", form);
  }
  // The widths as a user sees them: libxlsxwriter stores width + 0.7109375 (the cell padding).
  static json Widths(const json& book) {
    // 0.7109375 is 91/128 and exact in binary, so a stored 15.7109375 gives exactly 15.0 and the
    // tests can compare widths with plain equality.
    json out = json::object();
    for (auto it = book["widths"].begin(); it != book["widths"].end(); ++it)
      out[it.key()] = it.value().get<double>() - 0.7109375;
    return out;
  }
  static std::vector<std::string> Column(const json& book, std::size_t col) {
    std::vector<std::string> out;
    // Starts at 1 to skip the title row. dump() keeps the JSON quotes, so a text cell reads
    // "\"今天\"" and a number cell reads 2; the expected values thereby tell the two cell types
    // apart.
    for (std::size_t r = 1; r < book["rows"].size(); ++r) out.push_back(book["rows"][r][col].dump());
    return out;
  }
};

TEST_F(ReminderExportTest, BirthdayWorkbook) {
  Today(2026, 6, 15);
  // Inserted out of order on purpose for the check: the days are 1, 0, 5 and 8, so the sheet must
  // start with B1, and B4 lies one day past the window of 7.
  Sql("INSERT INTO baseinfo (bid, name, sex, department, birth_date, sflz) VALUES "
      "('B2', 'tomorrow', '女', 'D2', '1991-06-16', 0), ('B1', 'today', '男', 'D1', '1990-06-15', 0), "
      "('B3', 'five', '男', 'D3', '1992-06-20', 0), ('B4', 'eight', '男', 'D3', '1992-06-23', 0)");
  // The page sent changes nothing; without a range the list's window of 7 days applies.
  auto res = Export("Birthday", {{"pageNum", "2"}, {"pageSize", "1"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/octet-stream");
  // regex_match must cover the whole header, so nothing may stand before or after the pattern; the
  // 13 digits themselves are left open.
  EXPECT_TRUE(std::regex_match(res->get_header_value("Content-Disposition"),
                               std::regex("attachment; filename=\"birthday_reminders_[0-9]{13}\\.xlsx\"")))
      << res->get_header_value("Content-Disposition");
  json book = dashtest::ReadBook(res->body);
  // Braces round one string build a one-element array, so a second sheet would fail here.
  EXPECT_EQ(book["sheets"], (json{"生日提醒"}));
  EXPECT_EQ(book["rows"][0], (json{"编号", "姓名", "性别", "出生日期", "部门", "距离生日(天)"}));
  EXPECT_EQ(book["rows"][1], (json{"B1", "today", "男", "1990-06-15", "D1", "今天"}));
  // Compares the whole column, which also proves that B4 is absent and that the page size of 1 was
  // ignored.
  EXPECT_EQ(Column(book, 5), (std::vector<std::string>{"\"今天\"", "\"明天\"", "\"5天后\""}));
  EXPECT_EQ(Widths(book), (json{{"A", 15.0}, {"B", 12.0}, {"C", 8.0}, {"D", 14.0}, {"E", 20.0}, {"F", 14.0}}));
  EXPECT_EQ(book["titleHeight"], 22.0);
  EXPECT_EQ(book["title"], (json{{"bold", true}, {"size", 12.0}, {"fill", "FFE7E7ED"}, {"h", "center"}, {"v", "center"}}));
  EXPECT_EQ(book["data"]["h"], "center");
  EXPECT_EQ(book["data"]["v"], "center");
  EXPECT_EQ(book["data"]["bold"], false);
  // A key that is absent reads as null here too, so this passes for a data cell without a fill.
  EXPECT_TRUE(book["data"]["fill"].is_null());
}

TEST_F(ReminderExportTest, ContractReviewAndLeaveWorkbooks) {
  Today(2026, 6, 15);
  // From 15 June the contracts are at -3, 0 and 1 days and the reviews at -3 and 10. The leaves
  // end at -7, 0, 2 and 6 days.
  Sql("INSERT INTO baseinfo (bid, name, department, sflz) VALUES ('p1', 'Ann', 'D1', 0);"
      "INSERT INTO contracts (bid, contract_number, contract_type, status, sign_date, expiry_date) VALUES "
      "('p1', 'C1', '固定', '履行中', '2020-01-01', '2026-06-12'), ('p1', 'C2', '固定', '履行中', '2020-01-01', '2026-06-15'), "
      "('p1', 'C3', '固定', '履行中', '2020-01-01', '2026-06-16');"
      "INSERT INTO certificate (id, bid, c_name, c_number, c_type, start_date, end_date) VALUES "
      "(10, 'p1', 'Crane', 'N1', 'T1', '2020-01-01', '2030-01-01');"
      "INSERT INTO certificate_review (c_id, planned_review_date) VALUES (10, '2026-06-12'), (10, '2026-06-25');"
      "INSERT INTO leave_manage (bid, leave_type, leave_start_date, leave_end_date, current_status) VALUES "
      "('p1', '病假', '2026-06-06', '2026-06-08', '请假中'), ('p1', '事假', '2026-06-10', '2026-06-15', '请假中'), "
      "('p1', '年假', '2026-06-10', '2026-06-17', '请假中'), ('p1', '产假', '2026-06-01', '2026-06-21', '请假中')");

  json labor = dashtest::ReadBook(Export("Labor")->body);
  EXPECT_EQ(labor["sheets"], (json{"合同到期提醒"}));
  EXPECT_EQ(labor["rows"][0], (json{"编号", "姓名", "部门", "合同编号", "合同类型", "签订日期", "到期日期", "距离到期(天)"}));
  EXPECT_EQ(labor["rows"][1], (json{"p1", "Ann", "D1", "C1", "固定", "2020-01-01", "2026-06-12", "已过期3天"}));
  EXPECT_EQ(Column(labor, 7), (std::vector<std::string>{"\"已过期3天\"", "\"今天\"", "\"1天后\""}));
  for (const char* c : {"A", "D", "H"}) EXPECT_EQ(Widths(labor)[c], 15.0) << c;

  json review = dashtest::ReadBook(Export("Review")->body);
  EXPECT_EQ(review["sheets"], (json{"证件复审提醒"}));
  EXPECT_EQ(review["rows"][0], (json{"编号", "姓名", "证件名称", "证件编号", "证件类型", "发证日期", "有效期至", "计划复审日期", "距离复审(天)"}));
  EXPECT_EQ(review["rows"][2], (json{"p1", "Ann", "Crane", "N1", "T1", "2020-01-01", "2030-01-01", "2026-06-25", "10天后"}));
  EXPECT_EQ(review["rows"][1][8], "已过期3天");
  EXPECT_EQ(Widths(review).size(), 9u);
  EXPECT_EQ(Widths(review)["I"], 14.0);

  json leave = dashtest::ReadBook(Export("Leave")->body);
  EXPECT_EQ(leave["sheets"], (json{"请销假提醒"}));
  EXPECT_EQ(leave["rows"][0], (json{"编号", "姓名", "部门", "假期类型", "请假开始日期", "请假结束日期", "请假天数", "应销假剩余(天)"}));
  // Day 0 already counts as overdue for leave, so -7 and 0 share one text.
  EXPECT_EQ(Column(leave, 7), (std::vector<std::string>{"\"已超期\"", "\"已超期\"", "\"2天后应销假\"", "\"6天后应销假\""}));
  // Unquoted because these cells are numbers: 6 to 8 June is 2 days, 1 to 21 June is 20; the start
  // day is not counted.
  EXPECT_EQ(Column(leave, 6), (std::vector<std::string>{"2", "5", "7", "20"}));
  // Only the leave days are numbers; dates are texts.
  for (std::size_t r = 1; r < leave["types"].size(); ++r) {
    for (std::size_t c = 0; c < 8; ++c)
      EXPECT_EQ(leave["types"][r][c], c == 6 ? "n" : "s") << r << "," << c;
  }
  EXPECT_EQ(Widths(leave)["G"], 16.0);
}

TEST_F(ReminderExportTest, RangesAndNothingToExport) {
  Today(2026, 6, 15);
  Sql("INSERT INTO baseinfo (bid, name, birth_date, sflz) VALUES ('1', 'march', '1990-03-10', 0)");
  // The only birthday is 268 days away, outside the default window, and the other tables hold
  // nothing. The refusal comes as JSON with its code in the body, not as an empty workbook.
  json none = kvtest::Json(Export("Birthday"));
  EXPECT_EQ(none["code"], 500);
  EXPECT_EQ(none["msg"], "暂无数据可导出");
  for (const char* kind : {"Labor", "Review", "Leave"})
    EXPECT_EQ(kvtest::Json(Export(kind))["msg"], "暂无数据可导出") << kind;

  // The range replaces the window, so a birthday 268 days ahead is exported.
  json march = dashtest::ReadBook(Export("Birthday", {{"startDay", "03-01"}, {"endDay", "03-31"}})->body);
  ASSERT_EQ(march["rows"].size(), 2u);
  EXPECT_EQ(march["rows"][1][5], "268天后");
  // A JSON body binds as well.
  auto res = app_->Client().Post("/api/rsda/baseinfo/exportBirthdayReminders",
                                 kvtest::AuthHeaders(kvtest::TokenFor(1, "admin")),
                                 R"({"startDay":"03-10","endDay":"03-10"})", "application/json");
  ASSERT_TRUE(res);
  // Proves that the body was read: without its range the 7-day window would find nothing and the
  // reply would be the JSON refusal.
  EXPECT_EQ(res->get_header_value("Content-Type"), "application/octet-stream");
}

}  // namespace
