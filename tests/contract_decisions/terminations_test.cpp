// Contract terminations: the list's order, paging and status tabs, the approval and rejection
// with their refusals, and the workbook export and import.

#include "decisions_support.h"
#include "support/workbook.h"

namespace decisiontest {
namespace {

using IdList = std::vector<std::int64_t>;

// Drives the termination endpoints over HTTP and compares replies, stored rows, operation log
// titles and workbook cells with worked expectations. Each test seeds a person, contracts and
// applications through fixture helpers, then lists, decides, files, exports or imports. The
// helpers below share one column layout: Header gives the titles and Line fills a row in the same
// order, so a change to one needs the other. Refusals are checked twice, by the exact message and
// by the stored data staying as it was. Contracts must be seeded before a request that refers to
// them.
class TerminationsTest : public DecisionsTest {
 protected:
  json List(const std::string& query) {
    return admin.Get("/api/rsda/labor/listLaborsTermination?" + query);
  }
  json Import(const json& rows) {
    return admin.ImportRows("/api/rsda/labor/importDataTerminations", rows);
  }
  static json Header() {
    return json::array({"编号", "姓名", "合同编号", "终止类型", "终止原因", "申请日期",
                        "终止生效日期", "备注"});
  }
  // The defaults form a row that passes the import checks, with the effective date a month after
  // the application date, so a test overrides just the value it wants refused. The name matches no
  // seeded person, and the import raises no error about it.
  static json Line(const std::string& bid, const std::string& number,
                   const std::string& applied = "2026-03-01",
                   const std::string& effective = "2026-04-01") {
    return json::array({bid, "某人", number, "协商解除", "个人原因", applied, effective, "备注"});
  }
};

TEST_F(TerminationsTest, PendingFirstThenNearestToToday) {
  ClockAt(2026, 3, 10, 22);
  Person(1, "001", "张三");
  for (int id = 1; id <= 4; ++id) Contract(id, "001", "HT-" + std::to_string(id), "履行中", "2027-01-01");
  Termination(1, "已批准", "2026-03-08");   // 2 days ago
  Termination(2, "待审批", "2027-01-04");   // 300 days ahead
  Termination(3, "待审批", "2026-03-07");   // 3 days ago
  Termination(4, "待审批", "2026-03-15");   // 5 days ahead
  json r = List("pageNum=1&pageSize=10");
  // Status sorts before distance: contract 1 is only 2 days away but approved, so it comes last.
  // The pending ones follow by absolute distance, 3 days back, 5 ahead, 300 ahead, so a past date
  // can lead.
  EXPECT_EQ(ContractIds(r), (IdList{3, 4, 2, 1}));
  EXPECT_EQ(r["rows"][0]["name"], "张三");
  EXPECT_EQ(r["rows"][0]["terminationDate"], "2026-03-07");
}

TEST_F(TerminationsTest, PagesCountBeforePagingAlsoUnderAnIdList) {
  Person(1, "001", "张三");
  std::string ids;
  for (int id = 1; id <= 25; ++id) {
    Contract(id, "001", "HT-" + std::to_string(id), "履行中", "2027-01-01");
    Termination(id, "待审批", "2026-04-01");
    if (id <= 12) ids += (ids.empty() ? "" : ",") + std::to_string(id);
  }
  for (int page = 1; page <= 3; ++page) {
    json r = List("pageNum=" + std::to_string(page) + "&pageSize=10");
    EXPECT_EQ(r["rows"].size(), page < 3 ? 10u : 5u);
    EXPECT_EQ(r["total"], 25);
  }
  // All 25 rows share one status and one date, so only the ascending contract id decides their
  // order. Without that tie-break, the content of page 3 would not be fixed.
  EXPECT_EQ(ContractIds(List("pageNum=3&pageSize=10")), (IdList{21, 22, 23, 24, 25}));
  // A list of ids narrows the rows but is still paged here: of 12 chosen contracts, page 2 holds
  // 11 and 12 while the total stays 12.
  json picked = List("pageNum=2&pageSize=10&selections=" + ids);
  EXPECT_EQ(ContractIds(picked), (IdList{11, 12}));
  EXPECT_EQ(picked["total"], 12);
  // A selection without a usable id counts as no selection, so the total is 25 again rather than
  // 0.
  EXPECT_EQ(List("pageNum=1&pageSize=10&selections=x")["total"], 25);
}

TEST_F(TerminationsTest, StatusTabsAndSearchModes) {
  // The number "00" is also contained in "100", which lets the searches below tell an exact match
  // from a partial one.
  Person(1, "00", "张三");
  Person(2, "100", "李四");
  Contract(1, "00", "HT-1", "履行中", "2027-01-01");
  Contract(2, "100", "HT-2", "履行中", "2027-01-01");
  Contract(3, "100", "HT-3", "已终止", "2027-01-01");
  Termination(1, "待审批", "2026-04-01");
  Termination(2, "已拒绝", "2026-04-01");
  Termination(3, "已批准", "2026-04-01");
  // An empty tab and the unknown word "pending" both filter nothing; the tab for open applications
  // is "awaiting-approval".
  const std::pair<std::string, IdList> tabs[] = {{"awaiting-approval", {1}},
                                              {"approved", {3}},
                                              {"rejected", {2}},
                                              {"all", {1, 2, 3}},
                                              {"", {1, 2, 3}},
                                              {"pending", {1, 2, 3}}};
  for (const auto& [tab, ids] : tabs)
    EXPECT_EQ(ContractIds(List("pageNum=1&pageSize=10&filterStatus=" + tab)), ids) << tab;
  // Mode 2 compares exactly and finds contract 1 alone. Without a mode the match is partial, so
  // "00" also finds the two contracts of "100".
  EXPECT_EQ(ContractIds(List("pageNum=1&pageSize=10&bid=00&seachModle=2")), (IdList{1}));
  EXPECT_EQ(ContractIds(List("pageNum=1&pageSize=10&bid=00")), (IdList{1, 2, 3}));
  // A start date without an end date filters nothing.
  EXPECT_EQ(ContractIds(List("pageNum=1&pageSize=10&applicationDateStart=2027-01-01")),
            (IdList{1, 2, 3}));
}

TEST_F(TerminationsTest, DecisionsRefuseOrWriteTheOpenApplications) {
  Person(1, "001", "张三");
  struct Case {
    const char* name;
    std::string contractStatus;              // "" = no contract
    std::vector<std::string> applications;   // statuses
    bool approve;
    std::string message;                     // "" = success
    std::string after;                       // contract status, then the applications
  };
  // Approval accepts a pending or a rejected application, rejection only a pending one. In
  // "approve pending" the earlier approved row keeps its remarks and its empty approver, while the
  // pending row gets the approver and loses its remarks, because the request sends none. Approval
  // also moves the contract to "已终止"; rejection leaves the contract status alone.
  const Case cases[] = {
      {"approve without contract", "", {"待审批"}, true, "合同不存在", ""},
      {"approve without application", "履行中", {}, true,
       "没有待审批或已拒绝的终止申请，不能审批！", ""},
      {"approve a decided one", "已终止", {"已批准"}, true,
       "没有待审批或已拒绝的终止申请，不能审批！", ""},
      {"approve on a renewed contract", "已续签", {"待审批"}, true,
       "合同状态为“已续签”，不能终止！", ""},
      {"approve pending", "履行中", {"已批准", "待审批"}, true, "",
       "已终止|已批准:原备注:,已批准::审批人"},
      {"approve rejected", "已到期", {"已拒绝"}, true, "", "已终止|已批准::审批人"},
      {"reject without pending", "履行中", {"已拒绝"}, false,
       "没有待审批的终止申请，不能驳回！", ""},
      {"reject pending", "履行中", {"已拒绝", "待审批"}, false, "",
       "履行中|已拒绝:原备注:,已拒绝::审批人"},
  };
  for (const auto& k : cases) {
    // The cases reuse contract 1, so rows left by one case would change the outcome of the next.
    Sql("DELETE FROM contracts; DELETE FROM contract_terminations; DELETE FROM sys_oper_log");
    if (!k.contractStatus.empty()) Contract(1, "001", "HT-1", k.contractStatus, "2027-01-01");
    for (const auto& s : k.applications) Termination(1, s, "2026-04-01");
    std::string before = Snapshot();
    json r = admin.Post(k.approve ? "/api/rsda/labor/approveLaborsTermination"
                                  : "/api/rsda/labor/rejectLaborsTermination",
                        {{"contractId", 1}, {"approvedBy", "审批人"}, {"approvedDate", "2026-03-10"}});
    if (!k.message.empty()) {
      EXPECT_EQ(r["msg"], k.message) << k.name;
      EXPECT_EQ(Snapshot(), before) << k.name;
      continue;
    }
    ASSERT_EQ(r["code"], 200) << k.name << r.dump();
    // CONCAT yields NULL as soon as one argument is NULL, and GROUP_CONCAT drops such a row, so
    // COALESCE keeps an application without remarks in the text. Ordering by id matches the order
    // in which the case lists its applications.
    EXPECT_EQ(StatusOf(1) + "|" +
                  kvtest::Text("SELECT GROUP_CONCAT(CONCAT(status, ':', COALESCE(remarks, ''), ':', "
                               "approved_by) ORDER BY id) FROM contract_terminations"),
              k.after)
        << k.name;
    // Exactly one row may carry the decision date, which shows that the application decided
    // earlier was not stamped again.
    EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM contract_terminations WHERE approved_date = "
                            "'2026-03-10'"),
              1)
        << k.name;
  }
}

TEST_F(TerminationsTest, ASlashedDecisionDateIsRefused) {
  Person(1, "001", "张三");
  Contract(1, "001", "HT-1", "履行中", "2027-01-01");
  Termination(1, "待审批", "2026-04-01");
  std::string before = Snapshot();
  json r = admin.Post("/api/rsda/labor/approveLaborsTermination",
                      {{"contractId", 1}, {"approvedDate", "2026/03/10"}});
  EXPECT_EQ(r["code"], 500);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(TerminationsTest, ApplicationsAreFiledEditedAndRead) {
  Person(1, "001", "张三");
  Contract(1, "001", "HT-1", "履行中", "2027-01-01");
  // The body claims the status "已批准", yet the application is stored as "待审批", both when filed and
  // when edited. Only the approval endpoint can be seen to set the approved state.
  json body = {{"contractId", 1}, {"terminationType", "协商解除"}, {"reason", "个人原因"},
               {"applicationDate", "2026-03-01"}, {"terminationDate", "2026-04-01"},
               {"status", "已批准"}, {"remarks", "r"}};
  ASSERT_EQ(admin.Post("/api/rsda/labor/addLaborsTermination", body)["code"], 200);
  EXPECT_EQ(kvtest::Text("SELECT title FROM sys_oper_log ORDER BY oper_id DESC LIMIT 1"),
            "[001_张三]的合同终止申请，终止类型：协商解除");
  json read = admin.Get("/api/rsda/labor/getLaborsTermination?laborsId=1")["data"];
  EXPECT_EQ(read["Status"], "待审批");
  EXPECT_EQ(read["TerminationDate"], "2026-04-01");
  // An explicit null clears the stored effective date. The body carries no application id, so the
  // update finds the row through the contract id.
  body["terminationDate"] = nullptr;
  ASSERT_EQ(admin.Put("/api/rsda/labor/updateLaborsTermination", body)["code"], 200);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM contract_terminations WHERE termination_date IS "
                          "NULL AND status = '待审批'"),
            1);
  EXPECT_EQ(admin.Get("/api/rsda/labor/getLaborsTermination?laborsId=")["msg"], "无效的合同ID");
}

TEST_F(TerminationsTest, TemplateHasEightColumnsSixRed) {
  auto res = clerk.Form("POST", "/api/rsda/labor/exportTermination", {{"isTemplate", "true"}});
  ASSERT_TRUE(res);
  json cells = kvtest::OpenpyxlCells(res->body);
  // The template holds the title row and two more rows. This is an ASSERT because the lines below
  // index into the cells.
  ASSERT_EQ(cells.size(), 3u) << res->body.substr(0, 200);
  EXPECT_EQ(cells[0], Header());
  EXPECT_EQ(cells[1][2], "HT-2024-001");
  // The name and the remarks are the two titles not in red. The import further down also works
  // without a name column.
  EXPECT_EQ(kvtest::OpenpyxlRedTitles(res->body),
            json::array({"编号", "合同编号", "终止类型", "终止原因", "申请日期", "终止生效日期"}));
  // A data export needs its permission.
  EXPECT_EQ(kvtest::Json(clerk.Form("POST", "/api/rsda/labor/exportTermination"))["code"], 601);
}

TEST_F(TerminationsTest, ExportWritesThePageAllOrTheListedContracts) {
  Person(1, "001", "张三");
  for (int id = 1; id <= 25; ++id) {
    Contract(id, "001", "HT-" + std::to_string(id), "履行中", "2027-01-01");
    Termination(id, "待审批", "2026-04-01");
  }
  // Returns the contract numbers from the third column, skipping the title row. A data export has
  // 11 columns, against 8 in the template.
  auto numbers = [&](const httplib::Params& fields) {
    auto res = admin.Form("POST", "/api/rsda/labor/exportTermination", fields);
    std::vector<std::string> out;
    json cells = kvtest::OpenpyxlCells(res->body);
    for (std::size_t i = 1; i < cells.size(); ++i) out.push_back(cells[i][2]);
    EXPECT_EQ(cells[0].size(), 11u);
    return out;
  };
  std::vector<std::string> second;
  for (int id = 11; id <= 20; ++id) second.push_back("HT-" + std::to_string(id));
  EXPECT_EQ(numbers({{"pageNum", "2"}, {"pageSize", "10"}}), second);
  EXPECT_EQ(numbers({{"pageNum", "1"}, {"pageSize", "10"}, {"selections", "all"}}).size(), 25u);
  // Explicit ids switch paging off in the export: page size 1 still yields three rows. The list
  // endpoint, by contrast, pages its id list.
  EXPECT_EQ(numbers({{"pageNum", "1"}, {"pageSize", "1"}, {"selections", "3,5,7"}}),
            (std::vector<std::string>{"HT-3", "HT-5", "HT-7"}));
}

TEST_F(TerminationsTest, ImportChecksEveryRowAndStoresAllOrNothing) {
  Person(1, "001", "张三");
  for (int id = 1; id <= 12; ++id)
    Contract(id, "001", "HT-" + std::to_string(id), id == 12 ? "已终止" : "履行中", "2027-01-01");
  Termination(2, "已拒绝", "2026-04-01");
  Termination(3, "已批准", "2026-04-01");
  struct Case {
    const char* name;
    json rows;
    std::string message;
  };
  // Both the type and the effective date are missing here, but the message names only the type,
  // which comes first in the template.
  json noTypeNoEffective = json::array({"编号", "合同编号", "终止原因", "申请日期", "备注"});
  // Row numbers are sheet rows with the titles as row 1, and blank rows count: the line after the
  // blank one is reported as row 4. One row can raise several errors, as the two bad dates do. A
  // contract repeated within the sheet is refused at its second row, although the first has not
  // been stored.
  const Case cases[] = {
      {"first missing title", json::array({noTypeNoEffective, {"001", "HT-1", "r", "2026-03-01"}}),
       "Excel表头中未找到“终止类型”这一列！"},
      {"rejected application", json::array({Header(), Line("001", "HT-2")}),
       "导入失败，共 1 条数据错误：<br/>1、第 2 行的合同已存在状态为“已拒绝”的终止申请，无法重复导入！"},
      {"terminated contract", json::array({Header(), Line("001", "HT-12")}),
       "导入失败，共 1 条数据错误：<br/>1、第 2 行的编号和合同编号在劳动合同列表中不存在，或者只能"
       "导入合同状态为“履行中”或“已到期”的合同终止申请！"},
      {"same day", json::array({Header(), Line("001", "HT-1", "2026-03-01", "2026-03-01")}),
       "导入失败，共 1 条数据错误：<br/>1、第 2 行的终止生效日期必须大于申请日期！"},
      {"dotted and a word", json::array({Header(), Line("001", "HT-1", "2026.03.01", "明天")}),
       "导入失败，共 2 条数据错误：<br/>1、第 2 行的申请日期格式不正确！<br/>2、第 2 行的终止生效日期格式不正确！"},
      {"same contract twice", json::array({Header(), Line("001", "HT-1"), Line("001", "HT-1")}),
       "导入失败，共 1 条数据错误：<br/>1、第 3 行的合同已存在状态为“待审批”的终止申请，无法重复导入！"},
      {"blank row keeps numbering",
       json::array({Header(), Line("001", "HT-4"), {" ", nullptr, " "}, Line("", "HT-5")}),
       "导入失败，共 1 条数据错误：<br/>1、第 4 行的编号为空！"},
      {"only blank rows", json::array({Header(), {" ", " "}}), "没有有效数据需要导入！"},
  };
  for (const auto& k : cases) {
    json r = Import(k.rows);
    EXPECT_EQ(r["msg"], k.message) << k.name;
  }
  // One bad row in ten stores nothing.
  json ten = json::array({Header()});
  // Contract 2 already has a rejected application, so HT-11 takes its place; the approved one on
  // contract 3 does not block. That leaves the empty effective date of id 7, in sheet row 8, as
  // the only error.
  for (int id = 1; id <= 10; ++id)
    ten.push_back(id == 7 ? Line("001", "HT-7", "2026-03-01", "") : Line("001", "HT-" + std::to_string(id == 2 ? 11 : id)));
  EXPECT_EQ(Import(ten)["msg"],
            "导入失败，共 1 条数据错误：<br/>1、第 8 行的终止生效日期为空！");
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM contract_terminations"), 2);
}

TEST_F(TerminationsTest, ImportStoresSerialDatesAndTheFirstRemarks) {
  Person(1, "001", "张三");
  Contract(1, "001", "HT-1", "履行中", "2027-01-01");
  Contract(3, "001", "HT-3", "已到期", "2025-01-01");
  Termination(3, "已批准", "2024-01-01");  // an approved one does not block
  // Repeated titles resolve differently: the first remarks column counts, but the last contract
  // number column, so "x" is ignored in favour of "HT-1".
  json header = json::array({"备注", "编号", "合同编号", "终止类型", "终止原因", "申请日期",
                             "终止生效日期", "备注", "合同编号"});
  // The number 45306 is a spreadsheet day serial and becomes 2024-01-15. The row holding only a
  // null is skipped and not counted, which gives 2 imported rows.
  json rows = json::array(
      {header,
       {"first", "001", "x", "协商解除", "个人原因", 45306, "2024-02-01", "second", "HT-1"},
       {nullptr},
       {nullptr, "001", "x", "到期终止", "合同到期", "2024-03-01", "2024-03-15", "late", "HT-3"}});
  json r = Import(rows);
  ASSERT_EQ(r["msg"], "导入成功，共 2 条数据") << r.dump();
  // CONCAT_WS skips NULL arguments, so COALESCE would show a NULL remark as "-". The second row
  // ends in nothing, meaning an empty string was stored and "late" was not used as a fallback.
  EXPECT_EQ(kvtest::Text("SELECT GROUP_CONCAT(CONCAT_WS('|', contract_id, application_date, "
                         "termination_date, status, COALESCE(remarks, '-')) ORDER BY id) FROM "
                         "contract_terminations WHERE status = '待审批'"),
            "1|2024-01-15|2024-02-01|待审批|first,3|2024-03-01|2024-03-15|待审批|");
  EXPECT_EQ(kvtest::Text("SELECT title FROM sys_oper_log ORDER BY oper_id DESC LIMIT 1"),
            "批量导入劳动合同终止申请，共 2 条");
}

}  // namespace
}  // namespace decisiontest
