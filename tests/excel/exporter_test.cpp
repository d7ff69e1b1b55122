// The export engine: columns from declarations or explicit lists, layout checked through
// openpyxl, values read back through our reader, and the download over HTTP.

#include "common/excel/exporter.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <thread>

#include "common/excel/xlsx_reader.h"
#include "common/utils/export_value.h"
#include "excel/excel_fixtures.h"
#include "framework/web/context.h"
#include "framework/web/engine.h"

namespace kv::excel {
namespace {

using nlohmann::json;

// One row with a text, floating, bool, date, datetime, optional, decimal and integer member. The
// eight titled fields fill columns A to H in the order of kFields, so moving, retitling or
// resizing one changes the cells, titles and widths the tests expect.
struct ProbeRow {
  std::int64_t Id = 0;
  std::string Name;
  double Amount = 0;
  bool Active = false;
  dal::Date Born;
  dal::Datetime Seen;
  std::optional<std::string> Note;
  kv::Decimal Money;
  int Count = 0;
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&ProbeRow::Id, "id", "id"},  // no title: never a column
      dal::Field{&ProbeRow::Name, "name", "name", dal::kRequired, "姓名", 12},
      dal::Field{&ProbeRow::Amount, "amount", "amount", 0, "金额"},  // no width
      dal::Field{&ProbeRow::Active, "active", "active", 0, "在职", 8},
      dal::Field{&ProbeRow::Born, "born", "born", 0, "出生日期", 14},
      dal::Field{&ProbeRow::Seen, "seen", "seen", 0, "最后登录", 22},
      dal::Field{&ProbeRow::Note, "note", "note", 0, "备注", 30},
      dal::Field{&ProbeRow::Money, "money", "money", 0, "工资", 10.5},
      dal::Field{&ProbeRow::Count, "cnt", "", 0, "次数", 9});  // named by its column
};

// Has a field but no title, so the declaration gives no headers at all.
struct Untitled {
  std::string A;
  static constexpr auto kFields = std::make_tuple(dal::Field{&Untitled::A, "a", "a"});
};

// Derives each varying cell from i, so a test can work out what it must read back: Sample(2) is
// 员工2 with 25 as amount, FALSE as active and 20 as count.
ProbeRow Sample(int i) {
  ProbeRow r;
  r.Id = i;
  r.Name = "员工" + std::to_string(i);
  r.Amount = 12.5 * i;
  r.Active = i % 2 == 1;
  r.Born = dal::Date(*datetime::TimePoint::Local(1990, 3, 5));
  r.Seen = dal::Datetime(*datetime::TimePoint::Local(2024, 3, 5, 8, 30, 0));
  // Only row 1 gets a note, and it looks like a formula; the other rows keep a null optional.
  if (i == 1) r.Note = "=SUM(A1:A2)";
  r.Money = *kv::Decimal::Parse("1234.50");
  r.Count = i * 10;
  return r;
}

// The openpyxl script takes a path, so the bytes must go to disk first. The counter gives each
// call its own file, export1.xlsx, export2.xlsx and so on, and no earlier workbook is overwritten.
std::string ToFile(const std::string& bytes) {
  static int n = 0;
  std::string path = test::ScratchDir() + "/export" + std::to_string(++n) + ".xlsx";
  EXPECT_TRUE(test::WriteFile(path, bytes));
  return path;
}

// Searches the dumped cells for a reference such as "B2" and returns null if it is not listed. The
// pointer leads into the dump, so the dump must outlive it.
const json* CellOf(const json& dump, const std::string& ref) {
  for (const auto& c : dump["cells"]) {
    if (c["ref"] == ref) return &c;
  }
  return nullptr;
}

TEST(ExcelExporter, ColumnsFromTheDeclaration) {
  auto ex = NewExcelExporter();
  ex.Options.ExcludeFields = {"active", "Note"};  // field names; "Note" is not one
  ex.SetData(std::vector<ProbeRow>{}).SetAutoHeadersFromStruct();
  // Of nine fields, id drops out for want of a title and active by exclusion, which leaves seven;
  // the comparison of names is case-sensitive, so note stays.
  EXPECT_EQ(ex.Headers, (std::vector<std::string>{"姓名", "金额", "出生日期", "最后登录", "备注",
                                                  "工资", "次数"}));
  EXPECT_EQ(ex.FieldNames,
            (std::vector<std::string>{"name", "amount", "born", "seen", "note", "money", "cnt"}));
  // The 15 in second place is the default width, since amount declares none.
  EXPECT_EQ(ex.ColumnWidths, (std::vector<double>{12, 15, 14, 22, 30, 10.5, 9}));

  auto none = NewExcelExporter();
  // Data is set here, so the refusal below can only come from the missing headers.
  none.SetData(std::vector<Untitled>{{"x"}}).SetAutoHeadersFromStruct();
  EXPECT_TRUE(none.Headers.empty());
  std::string bytes;
  EXPECT_EQ(none.ExportToBytes(bytes), kErrNoHeaders);

  // This variable hides the json alias for the rest of the test, which is why the row type below
  // is spelled out.
  auto json = NewExcelExporter();
  json.Headers = {"keep"};
  json.SetData(std::vector<nlohmann::json>{}).SetAutoHeadersFromStruct();
  EXPECT_EQ(json.Headers, std::vector<std::string>{"keep"}) << "JSON rows have no declaration";
}

// Mends one exporter step by step, so that each call gets past the previous check and meets the
// next: data, headers, field names, style, and finally the writing of the workbook.
TEST(ExcelExporter, RefusalsInOrder) {
  std::string bytes;
  auto ex = NewExcelExporter();
  ex.SetHeadersAndFields({"a"}, {"a"});
  EXPECT_EQ(ex.ExportToBytes(bytes), kErrNoData);
  // An empty list still counts as data: the error moves on from kErrNoData to the headers.
  ex.SetData(std::vector<json>{});
  ex.Headers.clear();
  EXPECT_EQ(ex.ExportToBytes(bytes), kErrNoHeaders);
  // Titles without field names are refused with the same error as no titles.
  ex.SetHeadersAndFields({"a"}, {});
  EXPECT_EQ(ex.ExportToBytes(bytes), kErrNoHeaders);
  ex.SetHeadersAndFields({"a"}, {"a"});
  // A colour has to be given as hex digits; a colour name fails while the styles are made, before
  // the sheet is written.
  ex.Options.HeaderBgColor = "blue";
  EXPECT_EQ(ex.ExportToBytes(bytes), "创建Excel样式失败");
  ex.Options.HeaderBgColor = "#366092";
  // Excel forbids a slash in a sheet name. The writer's own detail follows the prefix, so only the
  // fixed part is looked for.
  ex.SheetName = "bad/name";
  EXPECT_NE(ex.ExportToBytes(bytes).find("写入Excel缓冲区失败: "), std::string::npos);
}

// The standard export style as a user export sets it, read back two ways.
TEST(ExcelExporter, DeclaredRowsRoundTripWithTheStandardStyle) {
  std::vector<ProbeRow> rows = {Sample(1), Sample(2), Sample(3)};
  rows[2].Born = dal::Date();  // zero: an empty cell
  auto ex = NewExcelExporter();
  ex.SetFileName("probe_1").SetData(rows);
  ExportOptions o = StandardExportStyle();
  EXPECT_EQ(RequiredFields<ProbeRow>(), std::vector<std::string>{"name"});
  // Red titles are picked by field name: name turns A1 red and money turns G1 red, while B1 stays
  // black.
  o.RedFontFields = RequiredFields<ProbeRow>();
  o.RedFontFields.push_back("money");
  o.RedFontFields.push_back("nothere");  // not a column: changes nothing
  ex.SetOptions(o).SetAutoHeadersFromStruct();
  std::string bytes;
  ASSERT_EQ(ex.ExportToBytes(bytes), "");

  Sheet s;
  // The first look goes through our own reader, which hands every cell over as text.
  ASSERT_EQ(ReadFirstSheet(XlsxSource::Memory(bytes), s), "");
  EXPECT_EQ(s.name, "Sheet1");
  ASSERT_EQ(s.LastRowNumber(), 4);
  EXPECT_EQ(s.Row(1)->cells, (std::vector<std::string>{"姓名", "金额", "在职", "出生日期",
                                                       "最后登录", "备注", "工资", "次数"}));
  // The decimal is stored as a number, so 1234.50 comes back without its last zero, while the date
  // and time keep their written form.
  EXPECT_EQ(s.Row(2)->cells,
            (std::vector<std::string>{"员工1", "12.5", "TRUE", "1990-03-05", "2024-03-05 08:30:00",
                                      "=SUM(A1:A2)", "1234.5", "10"}));
  // Cell counts rows from 1 as the sheet does but columns from 0, so (3, 2) is C3, the active flag
  // of the second record.
  EXPECT_EQ(s.Cell(3, 2), "FALSE");
  EXPECT_EQ(s.Cell(3, 5), "") << "a null optional is an empty cell";
  EXPECT_EQ(s.Cell(4, 3), "") << "a zero date is an empty cell";

  // The second look, through openpyxl, covers what the reader does not give: fills, fonts,
  // alignment, borders and sizes.
  auto d = test::OpenpyxlDump(ToFile(bytes));
  ASSERT_TRUE(d.contains("cells"));
  // Expected style of one cell. A null font means the font colour is not compared, as for the data
  // rows.
  struct Want {
    const char* ref;
    const char* fill;
    const char* font;
    bool bold;
    double size;
    const char* h;
    const char* border;
  } wants[] = {
      {"A1", "E7E7ED", "FF0000", true, 12, "center", "000000"},  // required title
      {"B1", "E7E7ED", "000000", true, 12, "center", "000000"},
      {"G1", "E7E7ED", "FF0000", true, 12, "center", "000000"},
      {"A2", "FFFFFF", nullptr, false, 12, "center", "CCCCCC"},  // first data row: odd fill
      {"A3", "F2F2F2", nullptr, false, 12, "center", "CCCCCC"},  // second: even fill
      {"A4", "FFFFFF", nullptr, false, 12, "center", "CCCCCC"},
      {"D4", "FFFFFF", nullptr, false, 12, "center", "CCCCCC"},  // empty cell keeps the style
  };
  for (const auto& w : wants) {
    const json* c = CellOf(d, w.ref);
    // Stops the test here, since the lines below dereference the pointer.
    ASSERT_NE(c, nullptr) << w.ref;
    EXPECT_EQ((*c)["fill"], w.fill) << w.ref;
    if (w.font) {
      EXPECT_EQ((*c)["font"], w.font) << w.ref;
    }
    EXPECT_EQ((*c)["bold"], w.bold) << w.ref;
    EXPECT_EQ((*c)["size"], w.size) << w.ref;
    EXPECT_EQ((*c)["h"], w.h) << w.ref;
    EXPECT_EQ((*c)["v"], "center") << w.ref;
    EXPECT_EQ((*c)["border"], w.border) << w.ref;
  }
  // The type letters are those of openpyxl: s for text, n for a number, b for a boolean. F2 holds
  // the note of Sample(1).
  EXPECT_EQ((*CellOf(d, "F2"))["type"], "s") << "a formula-like text stays a text";
  EXPECT_EQ((*CellOf(d, "B2"))["type"], "n");
  EXPECT_EQ((*CellOf(d, "C2"))["type"], "b");
  EXPECT_EQ(d["heights"]["1"], 20.0);
  EXPECT_EQ(d["heights"]["2"], 18.0);
  EXPECT_EQ(d["heights"]["4"], 18.0);
  // libxlsxwriter stores a width w as w + 0.7109375 (the cell padding), fractions rounded to
  // whole pixels (1/7 of a character).
  std::map<std::string, double> widths = {{"A", 12}, {"B", 15}, {"C", 8},    {"D", 14},
                                          {"E", 22}, {"F", 30}, {"G", 10.5}, {"H", 9}};
  for (const auto& [col, w] : widths) {
    ASSERT_TRUE(d["widths"].contains(col)) << col;
    // After the padding is taken off, a difference of up to one pixel is allowed. A width of 10.5
    // is 73.5 pixels, so rounding alone moves it by half a pixel, about 0.07 of a character.
    EXPECT_NEAR(d["widths"][col].get<double>() - 0.7109375, w, 1.0 / 7) << col;
  }
  // Only a title row merges cells, and this export sets none.
  EXPECT_TRUE(d["merged"].empty());
}

// SetOptions is not called, so the exporter's initial options apply. The title takes row 1, which
// moves the headers to row 2 and the first record to row 3.
TEST(ExcelExporter, EngineDefaultsTitleRowAndStripesOff) {
  auto ex = NewExcelExporter();
  ex.Title = "人员名单";
  ex.SheetName = "名单";
  ex.SetHeadersAndFields({"姓名", "金额", "备注"}, {"name", "amount", "note"});
  // The records leave out keys or set them to null on purpose; each must still take a row of its
  // own.
  ex.SetData(std::vector<json>{
      {{"name", "甲"}, {"amount", 3}}, {{"name", "乙"}, {"note", nullptr}}, {{"name", "丙"}}});
  std::string bytes;
  ASSERT_EQ(ex.ExportToBytes(bytes), "");
  EXPECT_EQ(ex.Options.HeaderAlignH, "center") << "empty alignments are filled in the options";
  EXPECT_EQ(ex.Options.DataAlignH, "left");

  Sheet s;
  ASSERT_EQ(ReadFirstSheet(XlsxSource::Memory(bytes), s), "");
  EXPECT_EQ(s.name, "名单");
  EXPECT_EQ(s.Cell(1, 0), "人员名单");
  EXPECT_EQ(s.Row(2)->cells, (std::vector<std::string>{"姓名", "金额", "备注"}));
  EXPECT_EQ(s.Cell(3, 0), "甲");
  EXPECT_EQ(s.Cell(3, 1), "3");
  EXPECT_EQ(s.Cell(4, 2), "");
  // One title row, one header row and three records.
  EXPECT_EQ(s.LastRowNumber(), 5);

  auto d = test::OpenpyxlDump(ToFile(bytes));
  ASSERT_TRUE(d.contains("merged"));
  // The title is merged across exactly the three columns that have headers.
  EXPECT_EQ(d["merged"], json::array({"A1:C1"}));
  EXPECT_EQ(d["heights"]["1"], 37.5);
  EXPECT_EQ(d["heights"]["2"], 25.0);
  EXPECT_EQ(d["heights"]["3"], 20.0);
  const json* title = CellOf(d, "A1");
  EXPECT_TRUE((*title)["bold"].get<bool>());
  EXPECT_NEAR((*title)["size"].get<double>(), 14.4, 1e-9);
  EXPECT_EQ((*title)["h"], "center");
  EXPECT_EQ((*CellOf(d, "A2"))["fill"], "366092");
  EXPECT_EQ((*CellOf(d, "A2"))["font"], "FFFFFF");
  // Rows 3 to 5 would alternate in fill if striping were on, so three rows in a line are compared.
  for (const char* ref : {"A3", "A4", "A5"}) {
    EXPECT_EQ((*CellOf(d, ref))["fill"], "FFFFFF") << ref << ": striping off";
    EXPECT_EQ((*CellOf(d, ref))["h"], "left") << ref;
    EXPECT_EQ((*CellOf(d, ref))["size"], 10.0) << ref;
  }
  EXPECT_EQ((*CellOf(d, "B3"))["type"], "n");
  // No widths given anywhere: the default width for every titled column.
  for (const char* col : {"A", "B", "C"}) {
    // The padding of 0.7109375 is not taken off here, so the tolerance of 0.72 has to cover it: 15
    // is reported as about 15.71.
    EXPECT_NEAR(d["widths"][col].get<double>(), 15, 0.72) << col;
  }
}

// Puts the same record through each kind of row container and expects the same cells from all of
// them.
TEST(ExcelExporter, RowsOfEveryShape) {
  ProbeRow a = Sample(1), b = Sample(2);
  // No row has a value for "unknown": the field is absent, or null in the hash map. Column C is
  // therefore empty, and the reader gives two cells for a row instead of three.
  std::vector<std::string> fields = {"name", "cnt", "unknown"};
  std::vector<std::string> titles = {"姓名", "次数", "无"};
  // Uses EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
  // lambda that returns a sheet.
  auto read = [&](ExcelExporter& ex) {
    ex.SetHeadersAndFields(titles, fields);
    std::string bytes;
    EXPECT_EQ(ex.ExportToBytes(bytes), "");
    Sheet s;
    EXPECT_EQ(ReadFirstSheet(XlsxSource::Memory(bytes), s), "");
    return s;
  };
  auto byValue = NewExcelExporter();
  byValue.SetData(std::vector<ProbeRow>{a, b});
  auto byPointer = NewExcelExporter();
  // The pointers refer to a and b above, which stay alive until the export in read has finished.
  byPointer.SetData(std::vector<const ProbeRow*>{&a, nullptr, &b});
  auto byShared = NewExcelExporter();
  byShared.SetData(std::vector<std::shared_ptr<ProbeRow>>{std::make_shared<ProbeRow>(a)});
  auto byJson = NewExcelExporter();
  // Only the first element is an object; the array and the number test what happens to values
  // without keys.
  byJson.SetData(std::vector<json>{{{"name", "员工1"}, {"cnt", 10}}, json::array({1, 2}), 7});

  // The maps that the column display exports build from FormatExportValue.
  using CellMap = std::map<std::string, utils::CellValue>;
  auto byMap = NewExcelExporter();
  byMap.SetData(std::vector<CellMap>{{{"name", std::string("员工1")}, {"cnt", std::int64_t{10}}}});
  auto byHashMap = NewExcelExporter();
  byHashMap.SetData(std::vector<std::unordered_map<std::string, json>>{
      {{"name", "员工1"}, {"cnt", 10}, {"unknown", nullptr}}});

  Sheet v = read(byValue), p = read(byPointer), sh = read(byShared), j = read(byJson),
        m = read(byMap), hm = read(byHashMap);
  for (const Sheet* s : {&v, &p, &sh, &j, &m, &hm}) {
    EXPECT_EQ(s->Row(2)->cells, (std::vector<std::string>{"员工1", "10"}));
  }
  EXPECT_EQ(v.Cell(3, 0), "员工2");
  // The reader gives no row at all where no cell holds a value.
  EXPECT_EQ(p.Row(3), nullptr) << "a null pointer is a row of empty cells";
  // The null pointer still uses up row 3, so the second record lands on row 4 and not directly
  // below the first.
  EXPECT_EQ(p.Cell(4, 0), "员工2");
  EXPECT_EQ(j.Row(3), nullptr) << "a JSON value that is no object is a row of empty cells";
  EXPECT_EQ(j.Row(4), nullptr);

  auto empty = NewExcelExporter();
  empty.SetData(std::vector<ProbeRow>{});
  Sheet e = read(empty);
  EXPECT_EQ(e.LastRowNumber(), 1) << "no rows: the title row alone";
}

TEST(ExcelExporter, WidthsAndManyColumns) {
  // Sets an empty list, so only the header row is written and the widths come from the settings
  // alone.
  auto widthsOf = [](ExcelExporter& ex) {
    ex.SetData(std::vector<json>{});
    std::string bytes;
    EXPECT_EQ(ex.ExportToBytes(bytes), "");
    return test::OpenpyxlDump(ToFile(bytes))["widths"];
  };
  auto own = NewExcelExporter();
  own.SetHeadersAndFields({"a", "b", "c"}, {"a", "b", "c"});
  // A list on the exporter replaces the one in the options as a whole. A gets 30, while B and C
  // take neither 6 and 7 nor the default width.
  own.ColumnWidths = {30};
  own.Options.ColumnWidths = {5, 6, 7};
  auto w = widthsOf(own);
  EXPECT_NEAR(w["A"].get<double>(), 30, 0.72);
  EXPECT_FALSE(w.contains("B")) << "beyond the exporter's own list: the sheet default";
  EXPECT_FALSE(w.contains("C"));

  auto opts = NewExcelExporter();
  opts.SetHeadersAndFields({"a", "b", "c"}, {"a", "b", "c"});
  // Without a list on the exporter, the one in the options applies and the default fills the rest:
  // A is 5, B and C are 11.
  opts.Options.ColumnWidths = {5};
  opts.Options.DefaultColumnWidth = 11;
  w = widthsOf(opts);
  EXPECT_NEAR(w["A"].get<double>(), 5, 0.72);
  EXPECT_NEAR(w["B"].get<double>(), 11, 0.72);
  EXPECT_NEAR(w["C"].get<double>(), 11, 0.72);

  // Column 27 is AA and column 52 is AZ, the first and last names with a leading A, where a slip
  // in the conversion to letters would show.
  for (int n : {27, 52}) {
    auto many = NewExcelExporter();
    std::vector<std::string> t;
    for (int i = 1; i <= n; ++i) t.push_back("t" + std::to_string(i));
    // One record without keys gives a data row of empty cells, which must still carry borders.
    many.SetHeadersAndFields(t, t).SetData(std::vector<json>{json::object()});
    std::string bytes;
    ASSERT_EQ(many.ExportToBytes(bytes), "");
    auto d = test::OpenpyxlDump(ToFile(bytes));
    std::string last = ColumnName(n) + "1";
    ASSERT_NE(CellOf(d, last), nullptr) << last;
    EXPECT_EQ((*CellOf(d, last))["value"], "t" + std::to_string(n));
    EXPECT_EQ(CellOf(d, ColumnName(n + 1) + "1"), nullptr);
    // Every data cell up to the last column carries the data style.
    EXPECT_EQ((*CellOf(d, ColumnName(n) + "2"))["border"], "CCCCCC");
  }
}

TEST(ExcelExporter, FileNameRule) {
  // Taken before the name is made, so the time inside the name cannot be smaller; five seconds
  // leave room for a slow machine.
  auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  std::string name = ExportFileName("user");
  ASSERT_EQ(name.rfind("user_", 0), 0u);
  // The prefix "user_" is five characters long, and the rest must be milliseconds since the epoch.
  long long ms = std::stoll(name.substr(5));
  EXPECT_GE(ms, before);
  EXPECT_LT(ms, before + 5000);
  // The name goes out twice: as a plain quoted string and in the percent-encoded UTF-8 form.
  EXPECT_EQ(AttachmentDisposition("user_1"),
            "attachment; filename=\"user_1.xlsx\"; filename*=UTF-8''user_1.xlsx");
  // A quote is escaped with a backslash in the first form and as %22 in the second. CR and LF are
  // dropped from both, as they would end the header line.
  EXPECT_EQ(AttachmentDisposition("a\"b\r\nc"),
            "attachment; filename=\"a\\\"bc.xlsx\"; filename*=UTF-8''a%22bc.xlsx");
}

// A bare engine on a loopback port with one export route.
class ExportServer {
 public:
  // Binds first, so the port is known before the thread starts, then polls until the server
  // answers. A reply with any status ends the wait; after 200 tries, about a second of pauses, it
  // goes on regardless.
  explicit ExportServer(web::Handler h) : engine_(web::EngineOptions{}) {
    engine_.AddRoute("POST", "/export", {std::move(h)});
    port_ = engine_.BindAnyPort("127.0.0.1");
    thread_ = std::thread([this] { engine_.Serve(); });
    for (int i = 0; i < 200; ++i) {
      httplib::Client c("127.0.0.1", port_);
      if (c.Get("/ready")) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Stop has to come first: it lets Serve return, and join would otherwise wait forever. Without
  // the join, destroying a running std::thread would end the program.
  ~ExportServer() {
    engine_.Stop();
    thread_.join();
  }
  // The result is empty if the connection fails, so callers check it before reading the reply.
  httplib::Result Post() {
    httplib::Client c("127.0.0.1", port_);
    return c.Post("/export");
  }

 private:
  web::Engine engine_;
  std::thread thread_;
  int port_ = 0;
};

TEST(ExcelExporter, DownloadOverHttp) {
  const int rows = 20000;  // several chunks of body
  ExportServer server([&](web::Context& c) {
    std::vector<ProbeRow> data;
    for (int i = 1; i <= rows; ++i) data.push_back(Sample(i));
    auto ex = NewExcelExporter();
    ex.SetFileName("probe_123").SetData(std::move(data)).SetOptions(StandardExportStyle());
    ex.SetAutoHeadersFromStruct();
    // Sets another value beforehand to prove that the download replaces this header; adding a
    // second one would make the count below 2.
    c.SetHeader("Access-Control-Expose-Headers", "Content-Length");  // as the cross-origin handler
    // An error text means that no reply has been written yet, so the handler can still answer with
    // JSON.
    std::string err = ex.ExportAndDownload(c);
    if (!err.empty()) c.JSON(200, {{"code", 500}, {"msg", err}});
  });
  auto res = server.Post();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"),
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_EQ(res->get_header_value("Content-Disposition"),
            "attachment; filename=\"probe_123.xlsx\"; filename*=UTF-8''probe_123.xlsx");
  EXPECT_EQ(res->get_header_value_count("Access-Control-Expose-Headers"), 1u);
  EXPECT_EQ(res->get_header_value("Access-Control-Expose-Headers"), "Content-Disposition");
  Sheet s;
  ASSERT_EQ(ReadFirstSheet(XlsxSource::Memory(res->body), s), "");
  // The header row adds one to the 20000 records. Reading the very last record also shows that the
  // body arrived whole.
  EXPECT_EQ(s.LastRowNumber(), rows + 1);
  EXPECT_EQ(s.Cell(rows + 1, 0), "员工" + std::to_string(rows));
}

TEST(ExcelExporter, FailedDownloadWritesNothing) {
  ExportServer server([](web::Context& c) {
    // Neither data nor headers are set, so the first check, the one for data, stops the export.
    auto ex = NewExcelExporter();
    ex.SetFileName("x");
    std::string err = ex.ExportAndDownload(c);
    EXPECT_FALSE(c.Written());
    c.JSON(200, {{"code", 500}, {"msg", err}});
  });
  auto res = server.Post();
  ASSERT_TRUE(res);
  // The attachment header must be absent, or a browser would save the error reply as a file.
  EXPECT_EQ(res->get_header_value("Content-Disposition"), "");
  EXPECT_EQ(json::parse(res->body)["msg"], kErrNoData);
}

}  // namespace
}  // namespace kv::excel
