// Certificate export (columns of the display settings, data and template) and import (fixed
// required titles, the display settings' other titles, row checks, all or nothing).

#include "support/workbook.h"
#include "support.h"

namespace certtest {
namespace {

class CertificateSheets : public CertificatesTest {
 protected:
  std::string Export(const json& body) {
    auto res = Raw("POST", "/api/rsda/certificate/export", body.dump(), "application/json");
    EXPECT_TRUE(res);
    if (!res) return "";
    EXPECT_NE(res->get_header_value("Content-Disposition").find("certificate_"), std::string::npos)
        << res->body;
    return res->body;
  }
  // Rows of cells, row 1 first (null leaves a cell out).
  using Rows = std::vector<std::vector<json>>;
  json Import(const Rows& rows) {
    json book = json::array();
    for (const auto& r : rows) book.push_back(json(r));
    return admin_.Upload("/api/rsda/certificate/importData", "c.xlsx",
                         "application/octet-stream", kvtest::OpenpyxlWorkbook(book));
  }
  // Hides the number column of the display settings (restored by the fixture of the next test).
  static void HideCertificateNumber() {
    Sql("UPDATE fieldshow SET is_show = 0 WHERE t_name = 'certificate' AND field_name = 'cNumber'");
  }
  void TearDown() override {
    Sql("UPDATE fieldshow SET is_show = 1 WHERE t_name = 'certificate' AND field_name = 'cNumber'");
    CertificatesTest::TearDown();
  }
};

TEST_F(CertificateSheets, HiddenColumnIsLeftOutOfTheDataButKeptInTheTemplateAndImport) {
  Sql("INSERT INTO certificate (id, bid, c_name, c_number, start_date, current_status) VALUES "
      "(1, '001', '电工证', 'N1', '2024-05-06', '有效'), (2, '002', '焊工证', 'N2', NULL, '');");
  HideCertificateNumber();
  json cells = kvtest::OpenpyxlCells(Export({{"selections", "all"}}));
  ASSERT_EQ(cells.size(), 3u) << cells.dump();
  // The seeded settings hide 序号 as well.
  EXPECT_EQ(cells[0], json({"编号", "姓名", "证件名称", "证件类型", "发证机关", "发证日期", "有效期至",
                            "证件状态", "备注"}));
  EXPECT_EQ(cells[1], json({"001", "张三", "电工证", nullptr, nullptr, "2024-05-06", nullptr, "有效",
                            nullptr}));
  EXPECT_EQ(cells[2][1], "王五");
  // An empty selection exports the requested page, ids exactly those.
  EXPECT_EQ(kvtest::OpenpyxlCells(Export({{"pageNum", 2}, {"pageSize", 1}})).size(), 2u);
  json picked = kvtest::OpenpyxlCells(Export({{"selections", "2"}}));
  ASSERT_EQ(picked.size(), 2u);
  EXPECT_EQ(picked[1][0], "002");

  std::string book = Export({{"isTemplate", true}});
  json tpl = kvtest::OpenpyxlCells(book);
  ASSERT_EQ(tpl.size(), 3u);
  EXPECT_EQ(tpl[0][4], "证件编号");
  EXPECT_EQ(tpl[1][4], "rk0001");
  EXPECT_EQ(tpl[1][7], "2026-12-10");
  EXPECT_EQ(tpl[2], json({0, "002", "李四", "电焊操作证书", nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, nullptr}));
  EXPECT_EQ(kvtest::OpenpyxlRedTitles(book), json({"编号", "证件名称"}));
  EXPECT_EQ(kvtest::OpenpyxlRedTitles(Export({{"selections", "all"}})), json::array());
  json widths = kvtest::OpenpyxlWidths(book);
  EXPECT_NEAR(widths["D"].get<double>(), 22, 1) << widths.dump();  // cName
  EXPECT_NEAR(widths["J"].get<double>(), 12, 1);                   // currentStatus
  EXPECT_NEAR(widths["K"].get<double>(), 30, 1);                   // remarks
  EXPECT_NEAR(widths["E"].get<double>(), 15, 1);

  // The hidden column's title is still read by the import.
  json r = Import({{"编号", "证件名称", "证件编号"}, {"001", "新证", "H-9"}});
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(Text("SELECT c_number FROM certificate WHERE c_name = '新证'"), "H-9");
}

TEST_F(CertificateSheets, ImportChecksEveryRowAndStoresAllOrNothing) {
  struct Case {
    Rows rows;
    std::string msg;
  } cases[] = {
      {{}, "Excel文件为空！"},
      {{{"编号", "证件名称"}}, "Excel文件只有表头，没有数据！"},
      {{{"编号", "证件"}, {"001", "x"}}, "Excel表头中未找到“证件名称”这一列！"},
      {{{"号", "证件名称"}, {"001", "x"}}, "Excel表头中未找到“编号”这一列！"},
      // A resigned person's number reads as unknown; an empty number with a bad date gives one
      // message; a blank row in between keeps the sheet numbers.
      {{{" 编号 ", "证件名称", "发证日期"},
        {"003", "a", ""},
        {nullptr, "b", "not a date"},
        {"  ", nullptr, nullptr},
        {"001", "", ""},
        {"001", "c", "2024-13-40"},
        {"001", "d", "2024/1/5"}},
       "导入失败，共 4 条数据错误：<br/>1、第 2 行的编号 003 在基础档案数据中不存在！<br/>"
       "2、第 3 行的编号为空！<br/>3、第 5 行的证件名称为空！<br/>"
       "4、第 6 行的 发证日期 格式不正确，请输入有效的日期格式！"},
      {{{"编号", "证件名称"}, {"  ", nullptr}}, "没有有效数据需要导入！"},
  };
  for (const auto& c : cases) {
    json r = Import(c.rows);
    EXPECT_EQ(r["code"], 500) << c.msg;
    EXPECT_EQ(r["msg"], c.msg) << json(c.rows).dump();
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM certificate"), 0);

  // Serial numbers and 年月日 dates; the status stored as written; 002 is active (王五).
  json r = Import({{"编号", "证件名称", "发证日期", "有效期至", "证件状态", "姓名"},
                   {"001", "电工证", "45000", "2030年1月2日", "随便", "不读"},
                   {"002", "焊工证", "2024/1/5", nullptr, nullptr, nullptr}});
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(r["msg"], "导入成功，共 2 条数据");
  EXPECT_EQ(Texts("SELECT CONCAT_WS('|', bid, c_name, IFNULL(start_date, '-'), "
                  "IFNULL(end_date, '-'), current_status) FROM certificate ORDER BY id"),
            (Strings{"001|电工证|2023-03-15|2030-01-02|随便", "002|焊工证|2024-01-05|-|"}));
  EXPECT_EQ(kvtest::LastOperLog(), "批量导入证件资料，共 2 条|5");

  // Without display rows only the two fixed columns are read.
  Sql("DELETE FROM certificate;"
      "UPDATE fieldshow SET t_name = 'certificate-off' WHERE t_name = 'certificate';");
  r = Import({{"编号", "证件名称", "证件编号"}, {"001", "甲", "N"}});
  Sql("UPDATE fieldshow SET t_name = 'certificate' WHERE t_name = 'certificate-off';");
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(Text("SELECT CONCAT(bid, '|', c_name, '|', c_number) FROM certificate"), "001|甲|");
}

}  // namespace
}  // namespace certtest
