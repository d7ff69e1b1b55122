// Contract export (columns from the display settings, selections, the template) and import.

#include "contracts_support.h"
#include "support/workbook.h"

namespace contracttest {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Exports contracts to a workbook and imports them from one, comparing cells, messages and stored
// rows. Export returns the sheet as rows of text and leaves the raw reply in last_, where tests
// find the error code or the workbook bytes for style checks. Import turns JSON rows into an
// upload and returns the reply. SetUp stores three people and three contracts, the third under bid
// 009, which no person has; the expected export rows and the contract counts after imports build
// on these, so a change there reaches most tests.
const std::vector<std::string> kShownTitles = {"编号",     "姓名",     "部门",     "合同编号",
                                               "合同类型", "签订日期", "生效日期", "到期日期",
                                               "基本工资", "合同状态"};

class ContractSpreadsheetTest : public ContractsTest {
 protected:
  void SetUp() override {
    ContractsTest::SetUp();
    Person(1, "001", "张三", false, "技术部");
    Person(2, "002", "李四", false, "财务部");
    Person(3, "003", "王五", true, "销售部");  // resigned
    Contract(1, "001", "HT-1", "履行中", "2027-03-01", "8000.5");
    Contract(2, "002", "HT-2", "已到期", "2025-01-01", "0");
    Contract(3, "009", "HT-3", "已终止", "2026-01-01");
  }
  // The exported workbook's rows as our reader sees them; empty when the reply is no workbook.
  Rows Export(const httplib::Params& fields, const kvtest::Api& as) {
    auto res = as.Form("POST", "/api/rsda/labor/export", fields);
    // An empty result stands for no reply or a JSON one. A workbook that matches no contract still
    // has its title row, so callers can tell the two apart.
    if (!res || res->get_header_value("Content-Type").find("json") != std::string::npos) {
      last_ = res ? res->body : "";
      return {};
    }
    last_ = res->body;
    Rows out;
    for (const auto& r : kvtest::ReadSheet(res->body).rows) out.push_back(r.cells);
    return out;
  }
  json Import(const json& rows) {
    return admin.ImportRows("/api/rsda/labor/importData", rows);
  }
  // Data rows are matched to these titles by position and may be shorter, as most rows below are;
  // the cells left off count as empty.
  static json Header() {
    return json::array({"编号", "合同编号", "合同类型", "签订日期", "生效日期", "到期日期",
                        "基本工资", "试用期开始日期", "试用期结束日期", "特别条款"});
  }
  std::string last_;
};

TEST_F(ContractSpreadsheetTest, ExportWritesTheShownColumnsOfTheSelectedContracts) {
  Rows all = Export({{"selections", "all"}}, admin);
  ASSERT_EQ(all.size(), 4u) << last_;
  EXPECT_EQ(all[0], kShownTitles);
  // The salary is compared as a number and then blanked, so the row comparison that follows does
  // not depend on how the cell text writes the decimals.
  EXPECT_EQ(std::stod(all[1][8]), 8000.5);  // the exact decimal
  all[1][8] = "";
  EXPECT_EQ(all[1],
            (std::vector<std::string>{"001", "张三", "技术部", "HT-1", "固定期限", "2024-01-01",
                                      "2024-01-02", "2027-03-01", "", "履行中"}));
  EXPECT_EQ(all[2][8], "");  // a zero salary is an empty cell
  EXPECT_EQ(all[3][1], "");  // no person
  struct Case {
    httplib::Params fields;
    // Page 2 of size 2 leaves the third contract, and a page size of 0 gives titles without rows.
    // In 3,x,2 the unreadable id is skipped and the rows come in the order HT-2, HT-3, not as
    // selected. The last case shows that a filter still applies when all are selected.
    std::vector<std::string> numbers;
  } cases[] = {
      {{{"pageNum", "1"}, {"pageSize", "2"}}, {"HT-1", "HT-2"}},
      {{{"pageNum", "2"}, {"pageSize", "2"}}, {"HT-3"}},
      {{{"pageNum", "1"}, {"pageSize", "0"}}, {}},
      {{{"selections", "3,x,2"}}, {"HT-2", "HT-3"}},
      {{{"selections", "all"}, {"status", "已到期"}}, {"HT-2"}},
  };
  for (const auto& c : cases) {
    Rows rows = Export(c.fields, admin);
    ASSERT_FALSE(rows.empty()) << last_;
    std::vector<std::string> numbers;
    for (std::size_t i = 1; i < rows.size(); ++i) numbers.push_back(rows[i][3]);
    EXPECT_EQ(numbers, c.numbers) << c.fields.begin()->second;
  }

  // A hidden column leaves the export; a setting naming no field exports an empty column.
  Sql("UPDATE fieldshow SET is_show = 0 WHERE t_name = 'contracts' AND field_name = 'department'");
  Sql("UPDATE fieldshow SET is_show = 1, field_name = 'nothing' WHERE t_name = 'contracts' AND "
      "field_name = 'specialTerms'");
  // With the department gone, the columns after it move one to the left. The setting renamed to an
  // unknown field keeps its title 特别条款 at index 8, with nothing below it.
  Rows changed = Export({{"selections", "1"}}, admin);
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[0],
            (std::vector<std::string>{"编号", "姓名", "合同编号", "合同类型", "签订日期",
                                      "生效日期", "到期日期", "基本工资", "特别条款", "合同状态"}));
  EXPECT_EQ(changed[1][8], "");
}

TEST_F(ContractSpreadsheetTest, TheTemplateNeedsNoExportPermissionAndCarriesNoStatus) {
  // The clerk gets a JSON refusal here, so Export returns no rows and the code is read from last_.
  EXPECT_TRUE(Export({{"selections", "all"}}, clerk).empty());
  EXPECT_EQ(json::parse(last_)["code"], 601);

  // Hiding the bid column must not touch the template, which still lists 编号 among its titles: the
  // import cannot do without that column.
  Sql("UPDATE fieldshow SET is_show = 0 WHERE t_name = 'contracts' AND field_name = 'bid'");
  Rows tpl = Export({{"isTemplate", "true"}}, clerk);
  ASSERT_EQ(tpl.size(), 3u) << last_;
  EXPECT_EQ(tpl[0],
            (std::vector<std::string>{"序号", "编号", "姓名", "部门", "进入本单位时间", "合同编号",
                                      "合同类型", "签订日期", "生效日期", "到期日期", "基本工资",
                                      "试用期开始日期", "试用期结束日期", "特别条款"}));
  EXPECT_EQ(tpl[1][1], "001");
  EXPECT_EQ(tpl[2][5], "HT-0002");
  EXPECT_EQ(kvtest::OpenpyxlRedTitles(last_),
            json::array({"编号", "合同编号", "签订日期", "生效日期", "到期日期"}));
  json widths = kvtest::OpenpyxlWidths(last_);
  // Column letters follow the title order checked above: D is the fourth title, F the sixth and K
  // the eleventh.
  EXPECT_NEAR(widths["D"].get<double>(), 25, 1);  // 部门
  EXPECT_NEAR(widths["K"].get<double>(), 12, 1);  // 基本工资
  EXPECT_NEAR(widths["F"].get<double>(), 15, 1);  // 合同编号

  // The template as it comes, filled in for known people, imports.
  Sql("DELETE FROM contracts; DELETE FROM baseinfo");
  Person(1, "001", "张三");
  Person(2, "002", "李四");
  json rows = json::array();
  for (const auto& r : tpl) rows.push_back(r);
  json r = Import(rows);
  EXPECT_EQ(r["msg"], "导入成功，共 2 条数据") << r.dump();
}

TEST_F(ContractSpreadsheetTest, ImportStoresEveryRowOrNoneWithNumberedMessages) {
  ClockAt(2026, 4, 10, 9);
  // Columns in another order, a padded title, a column the import does not know.
  json ok =
      Import({{"备注", "到期日期", " 编号 ", "合同编号", "签订日期", "生效日期", "基本工资",
               "试用期开始日期", "试用期结束日期"},
              {"x", "2027-01-01", "003", "HT-10", "2026/1/1", "45000", "6500.50", "2026-01-01", ""},
              {nullptr, nullptr, nullptr},
              {"", "2026-04-10", "004x", "HT-11", "2026-01-01", "2026-01-02", "", "", ""}});
  // The message counts sheet rows from the title row and includes the empty row 3, so the unknown
  // person is in row 4. The valid row for 003 is not stored either, and the count stays at 3.
  EXPECT_EQ(ok["msg"], "导入失败，共 1 条数据错误：<br/>1、第 4 行的编号在基础档案数据表中不存在！")
      << ok.dump();
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM contracts"), 3);

  // Adding the missing person is the only repair the sheet needs. This time the empty row holds
  // blanks and not nulls, and is skipped just the same.
  Person(4, "004x", "赵六");
  ok =
      Import({{"备注", "到期日期", " 编号 ", "合同编号", "签订日期", "生效日期", "基本工资",
               "试用期开始日期", "试用期结束日期"},
              {"x", "2027-01-01", "003", "HT-10", "2026/1/1", "45000", "6500.50", "2026-01-01", ""},
              {"  ", " ", ""},
              {"", "2026-04-10", "004x", "HT-11", "2026-01-01", "2026-01-02", "", "", ""}});
  ASSERT_EQ(ok["msg"], "导入成功，共 2 条数据") << ok.dump();
  // Three ways of writing a date end up alike: 2026/1/1 becomes 2026-01-01, and the Excel day
  // number 45000 becomes 2023-03-15. Person 003 is marked as resigned and is accepted all the
  // same.
  EXPECT_EQ(
      kvtest::Text(
          "SELECT CONCAT_WS('|', bid, sign_date, effective_date, expiry_date, salary, status, "
          "probation_period_start, IFNULL(probation_period_end, 'null')) FROM contracts WHERE "
          "contract_number = 'HT-10'"),
      "003|2026-01-01|2023-03-15|2027-01-01|6500.50|履行中|2026-01-01|null");
  EXPECT_EQ(
      kvtest::Text(
          "SELECT CONCAT(status, '|', salary) FROM contracts WHERE contract_number = 'HT-11'"),
      "已到期|0.00");
  EXPECT_EQ(kvtest::LastOperLog(), "批量导入劳动合同，共 2 条|5");
}

TEST_F(ContractSpreadsheetTest, ImportRowMessages) {
  Person(5, "005", "孙七");
  Person(6, "006", "周八");
  // The number in each remark is the sheet row that the messages quote. Row 3 fails for its date
  // yet still claims number HT-20 and person 005, which is why rows 6 and 7 are refused. Rows 4
  // and 6 fail for their number, and person 006 is not reported as repeated in row 8.
  json rows = {
      Header(),
      {"005", nullptr, "", "2026-01-01", "2026-01-02", "2027-01-01"},  // 2: no number
      {"005", "HT-20", "", "2026-01-01", "2026-13-45", "2027-01-01"},  // 3: bad date
      {"006", "HT-1", "", "2026-01-01", "2026-01-02", "2027-01-01"},   // 4: stored number
      {"001", "HT-21", "", "2026-01-01", "2026-01-02", "2027-01-01"},  // 5: active contract
      {"006", "HT-20", "", "2026-01-01", "2026-01-02", "2027-01-01"},  // 6: number of row 3
      {"005", "HT-22", "", "2026-01-01", "2026-01-02", "2027-01-01"},  // 7: person of row 3
      {"006", "HT-23", "", "2026-01-01", "2026-01-02", "2026-01-02", "abc", "2026-02-01",
       "2026-02-01"},                                                   // 8: three messages
      {"<b>&", "HT-24", "", "2026-01-01", "2026-01-02", "2027-01-01"},  // 9: active, escaped
      {"007", "HT-25", "", "2026-01-01", "2026-01-02", "2027-01-01"}};  // 10: nobody
  Person(9, "<b>&", "吴九");
  Contract(9, "<b>&", "HT-9", "已到期", "2025-01-01");
  json r = Import(rows);
  EXPECT_EQ(r["code"], 500);
  // Nine faulty rows give eleven messages because row 8 has three. Its two date pairs are equal
  // days, which is not enough: the end must be later than the start. The message is joined with br
  // tags, so the bid in row 9 appears in escaped form.
  EXPECT_EQ(
      r["msg"],
      "导入失败，共 11 条数据错误：<br/>"
      "1、第 2 行的合同编号为空！<br/>"
      "2、第 3 行的生效日期格式不正确！<br/>"
      "3、第 4 行的合同编号已存在！<br/>"
      "4、第 5 行的编号为：001，状态为“履行中”或“已到期” 的数据是已有重复记录！<br/>"
      "5、第 6 行的合同编号已存在！<br/>"
      "6、第 7 行的编号为：005，状态为“履行中”或“已到期” 的数据是已有重复记录！<br/>"
      "7、第 8 行的到期日期必须大于生效日期！<br/>"
      "8、第 8 行的试用期结束日期必须大于试用期开始日期！<br/>"
      "9、第 8 行的基本工资格式不正确！<br/>"
      "10、第 9 行的编号为：&lt;b&gt;&amp;，状态为“履行中”或“已到期” 的数据是已有重复记录！<br/>"
      "11、第 10 行的编号在基础档案数据表中不存在！")
      << r.dump();
  // Three contracts from SetUp and the one added above; none of the refused rows was stored.
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM contracts"), 4);
}

TEST_F(ContractSpreadsheetTest, ImportWorkbookShapes) {
  struct Case {
    json rows;
    std::string msg;
  } cases[] = {
      {json::array(), "Excel文件为空！"},
      {{Header()}, "Excel文件只有表头，没有数据！"},
      {{Header(), {nullptr}, {nullptr}}, "Excel文件只有表头，没有数据！"},
      {{Header(), {" ", "  "}}, "没有有效数据需要导入！"},
      {{{"合同编号", "签订日期", "生效日期", "到期日期"}, {"a"}},
       "Excel表头中未找到“编号”这一列！"},
      {{{"编号", "合同编号", "签订日期", "到期日期"}, {"a"}},
       "Excel表头中未找到“生效日期”这一列！"},
  };
  for (const auto& c : cases) EXPECT_EQ(Import(c.rows)["msg"], c.msg) << c.rows.dump();
  json notBook =
      admin.Upload("/api/rsda/labor/importData", "c.xlsx", "application/octet-stream", "not a zip");
  EXPECT_EQ(notBook["code"], 500);
  EXPECT_EQ(
      clerk.Upload("/api/rsda/labor/importData", "c.xlsx", "application/octet-stream", "x")["code"],
      601);
}

}  // namespace
}  // namespace contracttest
