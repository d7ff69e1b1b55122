// The low-level xlsx writer: texts that would corrupt a workbook, and files that an independent
// reader accepts.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "common/excel/xlsx_reader.h"
#include "common/excel/xlsx_writer.h"
#include "excel/excel_fixtures.h"

namespace kv::excel {
namespace {

TEST(SanitizeCellText, Table) {
  const std::string fffd = "\xEF\xBF\xBD";
  std::string longAscii(kMaxCellChars + 10, 'a');
  // 😀 is two UTF-16 units: a text of them is cut at an even number of units.
  std::string emoji;
  for (int i = 0; i < 20000; ++i) emoji += "\xF0\x9F\x98\x80";
  struct Case {
    std::string in, want;
    const char* what;
  } cases[] = {
      {"plain ascii", "plain ascii", "unchanged"},
      {"中文 text", "中文 text", "valid UTF-8 unchanged"},
      {"a\xFF"
       "b",
       "a" + fffd + "b", "stray byte"},
      {"\xC3", fffd, "truncated sequence"},
      {"\xC0\xAF", fffd + fffd, "overlong"},
      {"\xED\xA0\x80", fffd + fffd + fffd, "encoded surrogate"},
      {"\xEF\xBF\xBF", fffd, "U+FFFF is not an XML character"},
      {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd, "beyond U+10FFFF"},
      {"a_x0041_b", "a_x005F_x0041_b", "literal escape protected"},
      {"_x41_ and _xZZZZ_", "_x41_ and _xZZZZ_", "not escapes"},
      {longAscii, std::string(kMaxCellChars, 'a'), "cut at the cell limit"},
      {emoji, emoji.substr(0, (kMaxCellChars / 2) * 4), "cut between code points"},
  };
  for (const auto& c : cases) {
    std::string scratch;
    EXPECT_EQ(std::string(SanitizeCellText(c.in, scratch)), c.want) << c.what;
  }

  std::string scratch;
  std::string_view in = "keep";
  EXPECT_EQ(SanitizeCellText(in, scratch).data(), in.data()) << "no copy when nothing changes";

  // Each literal "_x0041_" is written as 13 characters for 7 shown: the written form, which
  // libxlsxwriter measures, must stay within the limit too.
  std::string escapes;
  for (int i = 0; i < 5000; ++i) escapes += "_x0041_";
  std::string got(SanitizeCellText(escapes, scratch));
  EXPECT_LE(got.size(), kMaxCellChars);
  EXPECT_GT(got.size(), kMaxCellChars - 13);
  std::string shown = DecodeXmlEscapes(got);
  EXPECT_EQ(shown, escapes.substr(0, shown.size()));
}

TEST(ColumnName, Letters) {
  struct Case {
    int n;
    const char* want;
  } cases[] = {{1, "A"},   {26, "Z"},   {27, "AA"},   {52, "AZ"},
               {53, "BA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
  for (const auto& c : cases) EXPECT_EQ(ColumnName(c.n), c.want) << c.n;
}

// Writes hostile cell values and reads them back with our reader and with openpyxl.
TEST(XlsxWriter, HostileValuesLeaveAValidWorkbook) {
  XlsxWriter w;
  ASSERT_EQ(w.Open("数据"), "");
  CellStyle header;
  header.fill = "#E7E7ED";
  header.bold = true;
  header.borderColor = "000000";
  lxw_format* bold = w.Format(header);
  ASSERT_NE(bold, nullptr);
  std::string huge(40000, 'x');
  std::vector<std::string> texts = {
      "=1+1",              // a formula text stays text
      "bad \xFF utf8",     // invalid bytes
      "ctl \x01\x1F end",  // control characters
      "lit _x0041_",       // would decode to "A"
      huge,                // longer than a cell holds
      "",                  // empty with a style
      "<&>\"'",
  };
  for (std::size_t i = 0; i < texts.size(); ++i) {
    ASSERT_EQ(w.WriteString(0, static_cast<std::uint16_t>(i), texts[i], bold), "") << i;
  }
  ASSERT_EQ(w.WriteNumber(1, 0, std::numeric_limits<double>::quiet_NaN(), nullptr), "");
  ASSERT_EQ(w.WriteNumber(1, 1, std::numeric_limits<double>::infinity(), nullptr), "");
  ASSERT_EQ(w.WriteNumber(1, 2, 12.5, nullptr), "");
  ASSERT_EQ(w.WriteBool(1, 3, true, nullptr), "");
  XlsxFile file;
  ASSERT_EQ(w.Close(file), "");
  std::string bytes;
  ASSERT_EQ(file.ReadAll(bytes), "");
  ASSERT_GT(bytes.size(), 100u);

  Sheet s;
  ASSERT_EQ(ReadFirstSheet(XlsxSource::Memory(bytes), s), "");
  EXPECT_EQ(s.name, "数据");
  EXPECT_EQ(s.Cell(1, 0), "=1+1");
  EXPECT_EQ(s.Cell(1, 1), "bad \xEF\xBF\xBD utf8");
  EXPECT_EQ(s.Cell(1, 2), "ctl \x01\x1F end");
  EXPECT_EQ(s.Cell(1, 3), "lit _x0041_");
  EXPECT_EQ(s.Cell(1, 4), std::string(kMaxCellChars, 'x'));
  EXPECT_EQ(s.Cell(1, 5), "");
  EXPECT_EQ(s.Cell(1, 6), "<&>\"'");
  EXPECT_EQ(s.Cell(2, 0), "");
  EXPECT_EQ(s.Cell(2, 1), "");
  EXPECT_EQ(s.Cell(2, 2), "12.5");
  EXPECT_EQ(s.Cell(2, 3), "TRUE");

  std::string path = test::ScratchDir() + "/hostile.xlsx";
  ASSERT_TRUE(test::WriteFile(path, bytes));
  auto dump = test::OpenpyxlDump(path);
  ASSERT_TRUE(dump.contains("cells"));
  bool sawFormulaText = false;
  for (const auto& c : dump["cells"]) {
    if (c["ref"] == "A1") {
      sawFormulaText = true;
      EXPECT_EQ(c["type"], "s") << "written as text, never as a formula";
      EXPECT_EQ(c["value"], "=1+1");
      EXPECT_EQ(c["fill"], "E7E7ED");
      EXPECT_TRUE(c["bold"].get<bool>());
    }
    if (c["ref"] == "F1") {
      EXPECT_EQ(c["border"], "000000") << "empty text keeps its style";
    }
  }
  EXPECT_TRUE(sawFormulaText);
}

TEST(XlsxWriter, RefusesBadSheetNameAndBadStyle) {
  XlsxWriter w;
  EXPECT_NE(w.Open("bad[name]"), "");
  XlsxWriter ok;
  ASSERT_EQ(ok.Open(""), "");
  CellStyle badColour, badAlign, sized;
  badColour.fill = "#12345";
  badAlign.alignH = "middle";
  sized.fontSize = 12;
  EXPECT_EQ(ok.Format(badColour), nullptr);
  EXPECT_EQ(ok.Format(badAlign), nullptr);
  lxw_format* a = ok.Format(sized);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, ok.Format(sized)) << "one format per distinct style";
  XlsxFile f;
  ASSERT_EQ(ok.Close(f), "");
  Sheet s;
  std::string bytes;
  ASSERT_EQ(f.ReadAll(bytes), "");
  ASSERT_EQ(ReadFirstSheet(XlsxSource::Memory(bytes), s), "");
  EXPECT_EQ(s.name, "Sheet1");
}

TEST(XlsxWriter, AbandonedWorkbookLeavesNoOpenFile) {
  // An export that fails half way drops its writer without Close: the memory file and the
  // constant-memory spill file must both be closed.
  auto openFiles = [] {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
      n += !e.path().empty();
    return n;
  };
  std::size_t before = openFiles();
  for (int i = 0; i < 20; ++i) {
    XlsxWriter w;
    ASSERT_EQ(w.Open("x"), "");
    ASSERT_EQ(w.WriteString(0, 0, "a", nullptr), "");
    ASSERT_EQ(w.WriteString(1, 0, "b", nullptr), "");
  }
  EXPECT_EQ(openFiles(), before);
}

}  // namespace
}  // namespace kv::excel
