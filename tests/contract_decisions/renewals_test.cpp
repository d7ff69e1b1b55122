// Contract renewals: the list (windows, rank order, days left, matching, selections), the
// reviews with their successor contracts and refusals, the batch review and the export.

#include <filesystem>
#include <fstream>

#include "decisions_support.h"
#include "support/workbook.h"

namespace decisiontest {
namespace {

using IdList = std::vector<std::int64_t>;

// Sends renewal requests through the admin client and checks both the JSON replies and the rows
// left in the database. A test first seeds people, contracts and applications, then calls List,
// Review or an endpoint directly. Tests that depend on today's date set the clock before the
// request. Refusal tests take a Snapshot beforehand and compare it afterwards, so a partial write
// shows up as a difference.
class RenewalsTest : public DecisionsTest {
 protected:
  json List(const std::string& query) {
    // The filter goes last and may be empty. Page size 50 holds all the rows these tests seed, so
    // only filter and order decide the result.
    return admin.Get("/api/rsda/labor/listLaborsRenewal?pageNum=1&pageSize=50&" + query);
  }
  json Review(const json& body) { return admin.Post("/api/rsda/labor/approvalLaborsRenewal", body); }
};

// Today is 2026-03-10. Day 30 is 04-09 and still "expiring-soon"; 04-10 opens "expiring-medium",
// which ends with day 90, 06-08. A contract expiring today counts as expiring, and one from
// yesterday as expired.
TEST_F(RenewalsTest, WindowsCountCalendarDaysFromTheLocalToday) {
  ClockAt(2026, 3, 10, 10);
  Person(1, "001", "张三");
  // Contract 7 has no expiry date: it falls in no window and comes first in the unfiltered lists.
  // Contract 6, at day 91, is also seen only there.
  const std::pair<int, std::string> expiries[] = {
      {1, "2026-03-09"}, {2, "2026-03-10"}, {3, "2026-04-09"}, {4, "2026-04-10"},
      {5, "2026-06-08"}, {6, "2026-06-09"}, {7, ""}};
  for (const auto& [id, expiry] : expiries)
    Contract(id, "001", "HT-" + std::to_string(id), "履行中", expiry);
  // The date would put this contract in "expiring-soon", but its terminated status keeps it out of
  // every list below.
  Contract(8, "001", "HT-8", "已终止", "2026-03-10");
  const std::pair<std::string, IdList> cases[] = {{"expiring-soon", {2, 3}},
                                               {"expiring-medium", {4, 5}},
                                               {"expired", {1}},
                                               {"all", {7, 1, 2, 3, 4, 5, 6}},
                                               {"", {7, 1, 2, 3, 4, 5, 6}}};
  for (const auto& [range, ids] : cases) {
    json r = List("filterTimeRange=" + range);
    EXPECT_EQ(ContractIds(r), ids) << range;
    // The total has to follow the filter too, not count all contracts.
    EXPECT_EQ(r["total"], ids.size()) << range;
  }
}

TEST_F(RenewalsTest, RowsRankByTheirResultThenExpiryThenContract) {
  Person(1, "001", "张三");
  for (int id = 11; id <= 15; ++id)
    Contract(id, "001", "HT-" + std::to_string(id), "履行中", "2026-05-01");
  // This contract expires first of all, yet comes third below, so the result's rank weighs more
  // than the expiry date.
  Contract(16, "001", "HT-16", "履行中", "2026-04-01");
  Renewal(12, "协商中");
  Renewal(13, "通过");
  Renewal(14, "待审核");
  Renewal(15, "不通过");
  Renewal(16, "不通过");
  // No application comes first, then 待审核, with 通过 last. 协商中 and 不通过 share a rank: 16 leads by its
  // earlier expiry, then 12 and 15 tie on the date and go by id.
  EXPECT_EQ(ContractIds(List("")), (IdList{11, 14, 16, 12, 15, 13}));
}

TEST_F(RenewalsTest, DaysLeftIsTheCalendarDistanceAtAnyHour) {
  Person(1, "001", "张三");
  Contract(1, "001", "HT-1", "已到期", "2026-03-09");
  Contract(2, "001", "HT-2", "履行中", "2026-03-10");
  Contract(3, "001", "HT-3", "履行中", "2026-03-11");
  Contract(4, "001", "HT-4", "履行中", "2026-03-12");
  // At 22:00 the start of 03-11 is only two hours away, so dividing elapsed hours by 24 would give
  // 0 instead of 1. Both hours must give the same distances.
  for (int hour : {6, 22}) {
    ClockAt(2026, 3, 10, hour);
    json r = List("");
    std::vector<int> days;
    for (const auto& row : r["rows"]) days.push_back(row["daysLeft"]);
    EXPECT_EQ(days, (std::vector<int>{-1, 0, 1, 2})) << hour << ":00";
  }
}

TEST_F(RenewalsTest, OnlySearchModeTwoMatchesExactly) {
  Person(1, "001", "张三");
  Person(2, "002", "张三丰");
  Contract(1, "001", "HT-1", "履行中", "2026-05-01");
  Contract(2, "002", "HT-2", "履行中", "2026-06-01");
  // 张三 is also the beginning of 张三丰, so a partial match finds both people and an exact one only
  // the first. The parameter is spelled seachModle in the request.
  EXPECT_EQ(ContractIds(List("name=张三&seachModle=2")), (IdList{1}));
  // "22" shows that the mode is compared as a whole; a test of its first character would take it
  // for exact.
  for (std::string mode : {"1", "", "22"})
    EXPECT_EQ(ContractIds(List("name=张三&seachModle=" + mode)), (IdList{1, 2})) << mode;
}

TEST_F(RenewalsTest, SelectionsPageAndReportTheirTotals) {
  Person(1, "001", "张三");
  for (int id = 1; id <= 6; ++id)
    Contract(id, "001", "HT-" + std::to_string(id), "履行中", "2026-0" + std::to_string(id) + "-01");
  Renewal(3, "待审核");
  Renewal(3, "协商中");  // listed and counted twice
  // List fixes page and size, so this test needs its own request helper.
  auto page = [&](const std::string& q) {
    return admin.Get("/api/rsda/labor/listLaborsRenewal?" + q);
  };
  json all = page("pageNum=1&pageSize=2&selections=all");
  EXPECT_EQ(ContractIds(all), (IdList{1, 2}));
  // Six contracts give seven rows, because each application of contract 3 makes its own.
  EXPECT_EQ(all["total"], 7);
  // "x" holds no usable id, so the rows are the same as for "all"; only the total differs.
  json none = page("pageNum=1&pageSize=2&selections=x");
  EXPECT_EQ(ContractIds(none), (IdList{1, 2}));
  EXPECT_EQ(none["total"], 2);  // the rows returned
  // The middle entry decodes to " x " and is skipped. Contract 5 leads despite its later expiry,
  // as it has no application; the two rows of contract 3 follow.
  json picked = page("pageNum=1&pageSize=10&selections=3,%20x%20,5");
  EXPECT_EQ(ContractIds(picked), (IdList{5, 3, 3}));
  EXPECT_EQ(picked["total"], 3);
  // The selection matches three rows: 5, 3 and 3. Page two of size two holds the last one, and the
  // total counts that page, not the three matches.
  json paged = page("pageNum=2&pageSize=2&selections=3,5");
  EXPECT_EQ(ContractIds(paged), (IdList{3}));
  EXPECT_EQ(paged["total"], 1);
  // A missing page size yields no rows, but the total still covers the whole list.
  json noSize = page("pageNum=1");
  EXPECT_TRUE(noSize["rows"].empty());
  EXPECT_EQ(noSize["total"], 7);
}

// The successor mixes three sources: person and contract type from the old contract, period and
// salary from the application, number and signing date from the review. The old contract's salary
// of 5000 differs from the application's 6500.5, so taking the wrong one would show.
TEST_F(RenewalsTest, APassingReviewRenewsTheContract) {
  ClockAt(2026, 3, 10, 10);
  Person(1, "001", "张三");
  Contract(1, "001", "HT-1", "履行中", "2026-03-31", "5000", "无固定期限");
  Renewal(1, "待审核", "2026-04-01", "2029-03-31", "6500.5");
  Sql("INSERT INTO contract_attachments (contract_id, file_path) VALUES (1, '/upFiles/labor/a.pdf')");
  // The path is relative, so the file is created under the working folder of the test process.
  std::filesystem::create_directories("upFiles/labor");
  std::ofstream("upFiles/labor/a.pdf") << "pdf";

  json detail = admin.Get("/api/rsda/labor/getLaborsRenewal?laborsId=1");
  EXPECT_EQ(detail["data"]["NewSalary"], 6500.5);  // a JSON number
  EXPECT_EQ(detail["data"]["Result"], "待审核");

  json r = Review({{"contractId", 1}, {"newNumber", "HT-1-R"}, {"renewalDate", "2026-03-15"},
                   {"approvedBy", "王五"}, {"approvedComments", "同意"}, {"result", "通过"}});
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(kvtest::Text("SELECT CONCAT_WS('|', status, special_terms) FROM contracts WHERE id = 1"),
            "已续签|_已续签至新合同编号：HT-1-R");
  // Salary reads back as 6500.50 because the column keeps two decimals. The closing "-" stands for
  // NULL: the successor has no probation period.
  EXPECT_EQ(kvtest::Text("SELECT CONCAT_WS('|', bid, contract_type, sign_date, effective_date, "
                         "expiry_date, salary, status, special_terms, "
                         "COALESCE(probation_period_start, '-')) FROM contracts WHERE "
                         "contract_number = 'HT-1-R'"),
            "001|无固定期限|2026-03-15|2026-04-01|2029-03-31|6500.50|履行中|_由原合同编号：HT-1 "
            "续签而来|-");
  EXPECT_EQ(kvtest::Text("SELECT CONCAT_WS('|', result, renewal_date, approved_by, "
                         "approved_comments) FROM contract_renewals"),
            "通过|2026-03-15|王五|同意");
  // The join goes through the new number, so it finds the successor's own attachment row, which
  // names the same file path as the old one.
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM contract_attachments a JOIN contracts c ON c.id = "
                          "a.contract_id WHERE c.contract_number = 'HT-1-R' AND a.file_path = "
                          "'/upFiles/labor/a.pdf'"),
            1);
  EXPECT_TRUE(std::filesystem::exists("upFiles/labor/a.pdf"));
  EXPECT_EQ(kvtest::Text("SELECT title FROM sys_oper_log ORDER BY oper_id DESC LIMIT 1"),
            "[001_张三]审核劳动合同续签，结果：通过");
}

// Each case breaks one rule, and the exact message shows which check answered. A contract whose
// application has passed is refused even for a 不通过 result with no new number, so that check does
// not depend on the result asked for.
TEST_F(RenewalsTest, RefusedReviewsWriteNothing) {
  Person(1, "001", "张三");
  Contract(1, "001", "HT-1", "履行中", "2026-03-31");
  Contract(2, "001", "HT-2", "已续签", "2026-03-31");
  Contract(3, "001", "HT-3", "已终止", "2026-03-31");
  Contract(4, "001", "HT-4", "已到期", "2025-03-31");
  Contract(5, "001", "HT-5", "履行中", "2026-03-31");
  Renewal(1, "待审核");
  Renewal(2, "通过");
  Renewal(3, "待审核");
  // With an attachment in place, a copy made before a refusal would show in the snapshot as well.
  Sql("INSERT INTO contract_attachments (contract_id, file_path) VALUES (1, '/upFiles/labor/a.pdf')");
  struct Case {
    std::int64_t contract;
    std::string number, result, message;
  };
  const Case cases[] = {
      {2, "HT-2-R", "通过", "合同编号为：HT-2 的续签申请已审核通过，不能重复审核！"},
      {2, "", "不通过", "合同编号为：HT-2 的续签申请已审核通过，不能重复审核！"},
      {3, "HT-3-R", "通过", "合同编号为：HT-3 的合同状态为“已终止”，不能续签！"},
      {1, "", "通过", "新合同编号不能为空！"},
      {1, "HT-4", "通过", "新合同编号：HT-4 已存在！"},
      {5, "HT-5-R", "通过", "record not found"},
  };
  // Taken once for the whole loop: each refusal has to leave the same state, so no case can
  // influence the next.
  std::string before = Snapshot();
  for (const auto& k : cases) {
    json r = Review({{"contractId", k.contract}, {"newNumber", k.number},
                     {"renewalDate", "2026-03-15"}, {"approvedBy", "王五"}, {"result", k.result}});
    EXPECT_EQ(r["code"], 500) << k.message;
    EXPECT_EQ(r["msg"], k.message);
    EXPECT_EQ(Snapshot(), before) << k.message;
  }
  // The snapshot does not cover the operation log, so it is checked separately.
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_oper_log"), 0);
}

TEST_F(RenewalsTest, AFailingResultWritesOnlyTheReview) {
  Person(1, "001", "张三");
  Contract(1, "001", "HT-1", "履行中", "2026-03-31");
  Renewal(1, "待审核");
  // A second application for the same contract: the review is stored by contract, so both rows
  // receive it.
  Renewal(1, "待审核");
  std::string contracts = kvtest::Text("SELECT CONCAT_WS('|', status, special_terms) FROM contracts");
  // No new number is sent, since only a passing result needs one. The empty date is accepted and
  // stored as NULL.
  json r = Review({{"contractId", 1}, {"renewalDate", ""}, {"approvedBy", "王五"},
                   {"approvedComments", "再议"}, {"result", "不通过"}});
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(kvtest::Text("SELECT CONCAT_WS('|', status, special_terms) FROM contracts"), contracts);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM contracts"), 1);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM contract_renewals WHERE result = '不通过' AND "
                          "approved_comments = '再议' AND renewal_date IS NULL"),
            2);
}

TEST_F(RenewalsTest, DecisionDatesMustBeDates) {
  Person(1, "001", "张三");
  Contract(1, "001", "HT-1", "履行中", "2026-03-31");
  Renewal(1, "待审核");
  std::string before = Snapshot();
  // Wrong separator, a day missing from the calendar, and no date at all. The rest of the request
  // is acceptable, so the date alone causes the refusal.
  for (std::string day : {"2026/03/15", "2026-02-30", "soon"}) {
    json r = Review({{"contractId", 1}, {"newNumber", "N"}, {"renewalDate", day}, {"result", "通过"}});
    EXPECT_EQ(r["code"], 500) << day;
  }
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(RenewalsTest, BatchReviewMakesOneSuccessorPerListedContract) {
  Person(1, "001", "张三");
  Person(2, "002", "李四");
  Contract(1, "001", "HT-1", "履行中", "2026-03-31");
  Contract(2, "002", "HT-2", "已到期", "2026-01-31");
  // This contract has no application. Unlike the single review, the batch passes over it and
  // leaves its status alone.
  Contract(3, "002", "HT-3", "履行中", "2026-01-31");
  Renewal(1, "待审核", "2026-04-01", "2027-03-31", "7000");
  // The second application of contract 1 must not shape the successor, which takes 2026-04-01 and
  // 7000 from the first.
  Renewal(1, "协商中", "2026-05-01", "2028-03-31", "9000");
  Renewal(2, "待审核", "2026-02-01", "2027-01-31", "6000");
  json body = {{"contractIds", {1, 2, 3}}, {"renewalDate", "2026-03-15"}, {"approvedBy", "王五"},
               {"result", "通过"}};
  json r = admin.Post("/api/rsda/labor/batchApprovalLaborsRenewal", body);
  ASSERT_EQ(r["code"], 200) << r.dump();
  // The seeded ids end at 3, so anything above is a successor. A batch carries no numbers; each
  // new one is the old number plus "_New".
  EXPECT_EQ(kvtest::Text("SELECT GROUP_CONCAT(CONCAT_WS('|', contract_number, effective_date, "
                         "salary) ORDER BY id) FROM contracts WHERE id > 3"),
            "HT-1_New|2026-04-01|7000.00,HT-2_New|2026-02-01|6000.00");
  EXPECT_EQ(kvtest::Text("SELECT GROUP_CONCAT(status ORDER BY id) FROM contracts WHERE id <= 3"),
            "已续签,已续签,履行中");
  // Both applications of contract 1 and the one of contract 2 are marked as passed, although only
  // two successors exist.
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM contract_renewals WHERE result = '通过'"), 3);
  // The title names the person of every listed contract, so 李四 appears twice, once for the
  // contract that was passed over.
  EXPECT_EQ(kvtest::Text("SELECT title FROM sys_oper_log ORDER BY oper_id DESC LIMIT 1"),
            "[001_张三],[002_李四],[002_李四]批量审核劳动合同续签，结果：通过");
}

TEST_F(RenewalsTest, ABatchWithOneRefusalRenewsNothing) {
  Person(1, "001", "张三");
  Contract(1, "001", "HT-1", "履行中", "2026-03-31");
  Contract(2, "001", "HT-2", "已到期", "2026-01-31");
  // Occupies the number that contract 2 would receive, so the batch fails on its second entry.
  // Contract 1 is acceptable alone, yet must also stay as it was.
  Contract(9, "001", "HT-2_New", "已到期", "2026-01-31");
  Renewal(1, "待审核");
  Renewal(2, "待审核");
  std::string before = Snapshot();
  json r = admin.Post("/api/rsda/labor/batchApprovalLaborsRenewal",
                      {{"contractIds", {1, 2}}, {"renewalDate", "2026-03-15"}, {"result", "通过"}});
  EXPECT_EQ(r["msg"], "新合同编号：HT-2_New 已存在！");
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(RenewalsTest, ApplicationsAreFiledAndEdited) {
  Person(1, "001", "张三");
  Contract(1, "001", "HT-1", "履行中", "2026-03-31");
  json one = {{"contractId", 1}, {"bid", "001"}, {"startDate", "2026-04-01"},
              {"endDate", "2027-03-31"}, {"newSalary", 6500.5}, {"comments", "续"}};
  ASSERT_EQ(admin.Post("/api/rsda/labor/addLaborsRenewal", one)["code"], 200);
  EXPECT_EQ(kvtest::Text("SELECT title FROM sys_oper_log ORDER BY oper_id DESC LIMIT 1"),
            "[001_张三]的合同续签申请，新时间：2026-04-01 ~ 2027-03-31");
  // The first entry is valid and the second has a malformed date. If the first were kept, the
  // count below would be 3 instead of 2.
  json bad = json::array({one, {{"contractId", 1}, {"startDate", "2026/04/01"}}});
  EXPECT_EQ(admin.Post("/api/rsda/labor/addBatchLaborsRenewal", bad)["code"], 500);
  ASSERT_EQ(admin.Post("/api/rsda/labor/addBatchLaborsRenewal", json::array({one}))["code"], 200);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM contract_renewals WHERE result = '待审核' AND "
                          "new_salary = 6500.50"),
            2);
  // The edit reaches both applications of the contract and replaces the whole content: the omitted
  // end date becomes NULL, the salary 0.00 and the comment empty. The result keeps its 待审核.
  json edit = {{"contractId", 1}, {"bid", "001"}, {"startDate", "2026-05-01"}};
  ASSERT_EQ(admin.Put("/api/rsda/labor/updateLaborsRenewal", edit)["code"], 200);
  EXPECT_EQ(kvtest::Text("SELECT GROUP_CONCAT(CONCAT_WS('|', start_date, COALESCE(end_date, '-'), "
                         "new_salary, comments, result)) FROM contract_renewals"),
            "2026-05-01|-|0.00||待审核,2026-05-01|-|0.00||待审核");
  // An id that is not a number is an error, while a well-formed id without an application answers
  // with null data.
  EXPECT_EQ(admin.Get("/api/rsda/labor/getLaborsRenewal?laborsId=x")["msg"], "无效的合同ID");
  EXPECT_TRUE(admin.Get("/api/rsda/labor/getLaborsRenewal?laborsId=7")["data"].is_null());
}

TEST_F(RenewalsTest, ExportWritesSixteenColumns) {
  Person(1, "001", "张三");
  Contract(1, "001", "HT-1", "履行中", "2026-03-31");
  auto res = admin.Form("POST", "/api/rsda/labor/exportRenewal", {{"selections", "all"}});
  ASSERT_TRUE(res);
  json cells = kvtest::OpenpyxlCells(res->body);
  // One header row and one contract. The start of the body is printed on failure, since an error
  // reply would be readable text instead of a workbook.
  ASSERT_EQ(cells.size(), 2u) << res->body.substr(0, 200);
  EXPECT_EQ(cells[0].size(), 16u);
  EXPECT_EQ(cells[0][0], "编号");
  EXPECT_EQ(cells[0][1], "姓名");
  EXPECT_EQ(cells[0][2], "合同编号");
  EXPECT_EQ(cells[0][15], "审核意见");
  EXPECT_EQ(cells[1][2], "HT-1");
  auto empty = admin.Form("POST", "/api/rsda/labor/exportRenewal", {{"bid", "nobody"}, {"selections", "all"}});
  // No match still yields a valid workbook, holding just the header row.
  EXPECT_EQ(kvtest::OpenpyxlCells(empty->body).size(), 1u);
}

}  // namespace
}  // namespace decisiontest
