// The personnel export (columns from the display settings) and import over HTTP, with workbooks
// made and read back by openpyxl.

#include <gtest/gtest.h>

#include "framework/datetime/datetime.h"
#include "personnel_support.h"
#include "support/workbook.h"

namespace {

using kvtest::Api;
using kvtest::Count;
using kvtest::LastOperLog;
using kvtest::Text;
using nlohmann::json;

// Three records: 1 with gl 0 and hksfgk false, 2 with gl 5 and hksfgk true, 3 plain.
const std::string kPeople = ptest::Person(1, "A001", "甲", "sex = '男', gl = 0, hksfgk = 0") +
                            ptest::Person(2, "A002", "乙", "gl = 5, hksfgk = 1, birth_date = '1990-02-03'") +
                            ptest::Person(3, "A003", "丙");

// The seeded display settings with 性别 hidden and 工龄 renamed; undone afterwards.
constexpr const char* kSettings =
    "UPDATE fieldshow SET is_show = 0 WHERE t_name = 'baseinfo' AND field_name = 'sex';"
    "UPDATE fieldshow SET f_name = '工龄年数' WHERE t_name = 'baseinfo' AND field_name = 'gl';"
    "UPDATE fieldshow SET is_show = 1 WHERE t_name = 'baseinfo' AND field_name = 'hksfgk';";
// Mirrors kSettings row by row: a row added there needs its counterpart here, because these
// statements are what takes the changed settings back.
constexpr const char* kSettingsUndo =
    "UPDATE fieldshow SET is_show = 1 WHERE t_name = 'baseinfo' AND field_name = 'sex';"
    "UPDATE fieldshow SET f_name = '工龄' WHERE t_name = 'baseinfo' AND field_name = 'gl';"
    "UPDATE fieldshow SET is_show = 0 WHERE t_name = 'baseinfo' AND field_name = 'hksfgk';";

// Each test starts from the three people and the altered display settings. Workbooks are built
// from JSON rows and uploaded, or downloaded and read back, and columns are found by their title,
// so the tests do not depend on the column order. Results are judged by the reply and by SQL on
// baseinfo.
class PersonnelSheets : public kvtest::ServerTest {
 protected:
  // User 1 may export and import. User 2 is signed in but gets code 601 for both, and can still
  // fetch the template.
  void SetUp() override {
    ptest::Reset(kPeople);
    kvtest::Env::Get().Sql(kSettings);
    admin_ = As(1, "admin");
    noRoles_ = As(2, "nobody");
  }
  // The settings live in the database and the clock in the process, so both would outlast the
  // test. GoogleTest runs this after a failed ASSERT too, which covers a test that stopped while
  // the clock was fixed.
  void TearDown() override {
    kvtest::Env::Get().Sql(kSettingsUndo);
    kv::datetime::SetClock(std::nullopt);
  }
  // The export's body (a workbook) or its JSON refusal.
  static std::string Export(const Api& api, const httplib::Params& form) {
    auto res = api.Form("POST", "/api/rsda/baseinfo/export", form);
    // Without a response the result is null and must not be dereferenced, so the caller gets an
    // empty string.
    return res ? res->body : "";
  }
  // The column of a title in row 1, -1 when absent.
  static int Column(const kv::excel::Sheet& s, const std::string& title) {
    // A null row ends the loop before the first step, as the condition tests the pointer first,
    // and the answer is then -1.
    const auto* h = s.Row(1);
    for (std::size_t c = 0; h && c < h->cells.size(); ++c) {
      if (h->cells[c] == title) return static_cast<int>(c);
    }
    return -1;
  }
  // The 编号 values below the header, in sheet order, so a comparison checks the sorting as well as
  // the selection. The sheet must have that column.
  static std::vector<std::string> Bids(const kv::excel::Sheet& s) {
    std::vector<std::string> out;
    for (const auto& r : s.rows) {
      if (r.number > 1) out.push_back(r.Cell(static_cast<std::size_t>(Column(s, "编号"))));
    }
    return out;
  }
  // The first inner array is the header, so the array at index i becomes sheet row i + 1. The row
  // numbers in the error messages count this way.
  json Import(const json& rows) {
    std::string book = kvtest::OpenpyxlWorkbook(rows);
    return admin_.Upload("/api/rsda/baseinfo/importData", "p.xlsx",
                         "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", book);
  }
  Api admin_, noRoles_;
};

// Goes from row selection to cell contents, permissions and the template. The template's import
// comes last because it empties baseinfo, which the earlier steps read.
TEST_F(PersonnelSheets, DataExportFollowsTheListSelectionAndTheDisplaySettings) {
  using V = std::vector<std::string>;
  struct Case {
    httplib::Params form;
    V bids;
  };
  // In "3, x ,1" the part that is no number is dropped and the rows still come out in list order,
  // A001 before A003. With "x" alone no id is left and all three rows are exported. "all" sets the
  // paging aside but keeps the name filter. Page 2 of size 2 holds just the third record.
  const Case cases[] = {
      {{{"selections", "all"}, {"pageNum", "2"}, {"pageSize", "1"}}, V{"A001", "A002", "A003"}},
      {{{"selections", "3, x ,1"}}, V{"A001", "A003"}},
      {{{"selections", "x"}}, V{"A001", "A002", "A003"}},
      {{{"pageNum", "2"}, {"pageSize", "2"}}, V{"A003"}},
      {{}, V{}},  // no pageSize: the header row alone
      {{{"selections", "all"}, {"name", "乙"}}, V{"A002"}},
  };
  for (const auto& c : cases) {
    kv::excel::Sheet s = kvtest::ReadSheet(Export(admin_, c.form));
    EXPECT_EQ(Bids(s), c.bids) << httplib::detail::params_to_query_str(c.form);
  }

  std::string bytes = Export(admin_, {{"selections", "all"}});
  kv::excel::Sheet s = kvtest::ReadSheet(bytes);
  EXPECT_EQ(Column(s, "性别"), -1) << "hidden in the settings";
  int gl = Column(s, "工龄年数"), hk = Column(s, "户口是否挂靠"), birth = Column(s, "出生日期");
  // Stops here when a title is missing, since -1 would otherwise be used as a column index below.
  ASSERT_GE(gl, 0);
  ASSERT_GE(hk, 0);
  // Record n stands in sheet row n + 1, so row 2 is A001 and row 3 is A002. Zero and false are
  // exported as empty cells, not as "0" or "否".
  EXPECT_EQ(s.Cell(2, gl), "");  // gl 0
  EXPECT_EQ(s.Cell(2, hk), "");  // false
  EXPECT_EQ(s.Cell(3, gl), "5");
  EXPECT_EQ(s.Cell(3, hk), "是");
  EXPECT_EQ(s.Cell(3, birth), "1990-02-03");
  json widths = kvtest::OpenpyxlWidths(bytes);
  // openpyxl names columns by letter, so index 2 becomes "C". One letter is enough up to index 25,
  // which is "Z".
  std::string glLetter(1, static_cast<char>('A' + gl));
  EXPECT_NEAR(widths[glLetter].get<double>(), 8, 1) << "by field name, whatever the title";
  EXPECT_EQ(kvtest::OpenpyxlRedTitles(bytes), json::array());

  // The data export needs its permission; the template needs sign-in only.
  EXPECT_EQ(kvtest::Json(noRoles_.Form("POST", "/api/rsda/baseinfo/export", {}))["code"], 601);
  std::string tmpl = Export(noRoles_, {{"isTemplate", "true"}});
  kv::excel::Sheet t = kvtest::ReadSheet(tmpl);
  EXPECT_GE(Column(t, "性别"), 0) << "the template has every column";
  // These numbers belong to the template's own sample rows. None of the stored people, A001 to
  // A003, appears in it.
  EXPECT_EQ(Bids(t), (V{"001", "002"}));
  EXPECT_EQ(kvtest::OpenpyxlRedTitles(tmpl), (json{"编号", "姓名"}));
  int sex = Column(t, "性别"), id = Column(t, "序号");
  EXPECT_EQ(t.Cell(2, sex), "男");
  EXPECT_EQ(t.Cell(3, sex), "");
  EXPECT_EQ(t.Cell(3, id), "0");

  // The template imports back as its two records.
  kvtest::Env::Get().Sql("DELETE FROM baseinfo;");
  // The import stamps create_time with the current day, and the query below expects 2025-07-31.
  kv::datetime::SetClock(kv::datetime::TimePoint::Local(2025, 7, 31, 9, 0, 0));
  // The refused upload comes first. Had it stored anything, 001 and 002 would already exist and
  // the permitted upload would fail as a duplicate.
  json r = noRoles_.Upload("/api/rsda/baseinfo/importData", "t.xlsx", "application/octet-stream", tmpl);
  EXPECT_EQ(r["code"], 601) << "the import needs its permission";
  r = admin_.Upload("/api/rsda/baseinfo/importData", "t.xlsx", "application/octet-stream", tmpl);
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(r["msg"], "导入成功，共 2 条数据");
  EXPECT_EQ(LastOperLog(), "批量导入档案资料，共 2 条|5");
  // CONCAT gives NULL as soon as one part is NULL, so this comparison also shows that all eight
  // columns are filled.
  EXPECT_EQ(Text("SELECT CONCAT(name, '|', sex, '|', birth_date, '|', gl, '|', bdwgl, '|', hksfgk, '|', "
                 "create_by, '|', create_time) FROM baseinfo WHERE bid = '001'"),
            "张三丰|男|1980-04-27|24|14|1|admin|2025-07-31");
  // The second sample has no birth date. It is stored as NULL and not as an empty date, hence the
  // IFNULL, while the empty sex cell becomes an empty string.
  EXPECT_EQ(Text("SELECT CONCAT(name, '|', sex, '|', IFNULL(birth_date, 'null'), '|', gl) FROM baseinfo "
                 "WHERE bid = '002'"),
            "李四光||null|0");
}

// Three ways to fail: bad rows, an unusable header or empty sheet, and a database error halfway.
// After the first and the last, the count must still be the three seeded people.
TEST_F(PersonnelSheets, ImportChecksEveryRowAndStoresAllOrNothing) {
  // The header is row 1, so 无号 is row 2. Rows 2, 3, 4, 6, 7 and 8 are faulty. Rows 5 and 10 are
  // good, and row 9 holds just blanks and is passed over without an error. A row shorter than the
  // header counts as having empty cells at its end.
  json faulty = Import(json::array({
      {"姓名", "出生日期", "编号", "户口是否挂靠"},
      {"无号", nullptr, nullptr},
      {nullptr, nullptr, "B1"},
      {"x", nullptr, "A001"},
      {"五", "1990-01-01", "B5"},
      {"六", nullptr, "B5"},
      {"七", "2020.1.2", "B7"},
      {"八", nullptr, "B8", "Y"},
      {"  ", nullptr, "   "},
      {"九", "2020/1/2", "B9", "否"},
  }));
  // The checks collect every fault in row order instead of stopping at the first. A number
  // repeated within the sheet is reported at its later row, 6, with a pointer to the earlier one,
  // 5.
  EXPECT_EQ(faulty["msg"],
            "导入失败，共 6 条数据错误：<br/>1、第 2 行的编号为空！<br/>2、第 3 行的姓名为空！<br/>"
            "3、第 4 行的编号 A001 已存在！<br/>4、第 6 行的编号 B5 与第 5 行重复！<br/>"
            "5、第 7 行的 出生日期 格式不正确，请输入有效的日期格式！<br/>"
            "6、第 8 行的 户口是否挂靠 值不正确，只能为 是 或者 否");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM baseinfo"), 3);

  struct Header {
    json rows;
    std::string msg;
  };
  // In the second case the title " 编号 " is found despite its blanks, so the complaint is about 姓名.
  // The last two differ in that a sheet with a header alone and a sheet whose rows are all blank
  // get different messages.
  const Header headers[] = {
      {json::array({{"号码", "姓名"}, {"1", "a"}}), "Excel表头中未找到“编号”这一列！"},
      {json::array({{" 编号 ", "名字"}, {"1", "a"}}), "Excel表头中未找到“姓名”这一列！"},
      {json::array({{"编号", "姓名"}}), "Excel文件只有表头，没有数据！"},
      {json::array({{"编号", "姓名"}, {" ", nullptr}}), "没有有效数据需要导入！"},
  };
  for (const auto& h : headers) EXPECT_EQ(Import(h.rows)["msg"], h.msg) << h.rows.dump();

  // Both rows pass the import's own checks, and the database then refuses the second insert after
  // C1 has gone in. The trigger body contains semicolons, so the delimiter has to change around
  // it.
  kvtest::Env::Get().Sql(
      "DELIMITER //\nCREATE TRIGGER fail_import BEFORE INSERT ON baseinfo FOR EACH ROW "
      "IF NEW.bid = 'C2' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'second fails'; END IF//\n"
      "DELIMITER ;\n");
  json failed = Import(json::array({{"编号", "姓名"}, {"C1", "a"}, {"C2", "b"}}));
  kvtest::Env::Get().Sql("DROP TRIGGER fail_import;");
  // rfind with position 0 can match at the very start alone, which makes this a prefix test.
  EXPECT_EQ(failed["msg"].get<std::string>().rfind("导入失败：", 0), 0u) << failed.dump();
  EXPECT_NE(failed["msg"].get<std::string>().find("second fails"), std::string::npos);
  // C1 was rolled back together with C2.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM baseinfo"), 3);
}

// A number in a date column is a day serial: 44000 is 2020-06-18, and 2020 is not a year but
// 1905-07-12. Text with the year last is read day first, so 02/01/2020 is 2 January, and a time of
// day is dropped.
TEST_F(PersonnelSheets, ImportReadsTheDateFormsOfTheSheet) {
  // Marks A003 as resigned, which frees its number: the last row of the sheet reuses A003 and must
  // be accepted.
  kvtest::Env::Get().Sql("UPDATE baseinfo SET sflz = 1 WHERE bid = 'A003';");
  json r = Import(json::array({
      {"编号", "姓名", "出生日期", "户口是否挂靠"},
      {"D1", "a", 44000},
      {"D2", "b", 2020},
      {"D3", "c", "2020年1月2日", "是"},
      {"D4", "d", "2020/1/2", "否"},
      {"D5", "e", "2020-01-02 08:30"},
      {"D6", "f", "02/01/2020"},
      {"A003", "resigned number", nullptr},
  }));
  ASSERT_EQ(r["code"], 200) << r.dump();
  // Ids above 3 leave out the seeded people, among them the resigned A003. An empty 户口是否挂靠 cell is
  // stored as 0, the same as 否.
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(CONCAT(bid, ':', IFNULL(birth_date, '-'), ':', hksfgk) ORDER BY id) "
                 "FROM baseinfo WHERE id > 3"),
            "D1:2020-06-18:0,D2:1905-07-12:0,D3:2020-01-02:1,D4:2020-01-02:0,D5:2020-01-02:0,"
            "D6:2020-01-02:0,A003:-:0");
}

}  // namespace
