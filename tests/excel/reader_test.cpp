// The xlsx reader against workbooks from independent writers.

#include <gtest/gtest.h>

#include "common/excel/xlsx_reader.h"
#include "excel/excel_fixtures.h"

namespace kv::excel {
namespace {

using test::Fixture;
using test::ReadFile;

// Runs fixture workbooks through ReadFirstSheet and checks the Sheet it fills or the error text it
// returns, where an empty text means success. Sheet rows are addressed by their 1-based number in
// the workbook and cells by a 0-based column, so Cell(2, 0) is A2. The first tests pin what a good
// workbook yields. The later ones lower one field of ReadLimits at a time, or use oversized
// fixtures, and expect a refusal. The tests share nothing but the fixture files, so their order
// does not matter.
TEST(XlsxReader, OpenpyxlWorkbookGivesStoredTextsWithRealRowNumbers) {
  Sheet s;
  ASSERT_EQ(ReadFirstSheet(XlsxSource::File(Fixture("basic.xlsx")), s), "");
  EXPECT_EQ(s.name, "人员");
  ASSERT_EQ(s.rows.size(), 4u);  // 1, 2, 3, 5; the styled empty rows 9 and 12 are not rows
  EXPECT_EQ(s.rows[0].number, 1);
  EXPECT_EQ(s.rows[0].cells, (std::vector<std::string>{"姓名", "金额", "入职日期", "在职"}));
  // Numbers keep their stored text; a date is its serial day, as ParseDate expects it.
  EXPECT_EQ(s.Cell(2, 0), "张三");
  EXPECT_EQ(s.Cell(2, 1), "1234.5");
  EXPECT_EQ(s.Cell(2, 2), "45000");
  EXPECT_EQ(s.Cell(2, 3), "TRUE");
  EXPECT_EQ(s.Cell(3, 0), "  李四 ");  // blanks are the caller's business
  EXPECT_EQ(s.Cell(3, 1), "42");
  EXPECT_EQ(s.Cell(3, 2), "");
  EXPECT_EQ(s.Cell(3, 3), "FALSE");
  // Row looks up the sheet's own number, not a vector index: row 4 is a gap, while rows[3] holds
  // row 5.
  EXPECT_EQ(s.Row(4), nullptr);
  const SheetRow* r5 = s.Row(5);
  ASSERT_NE(r5, nullptr);
  // The blanks before and between the texts are filled in, so that an index into cells is also the
  // column.
  EXPECT_EQ(r5->cells, (std::vector<std::string>{"", "乙", "", "丁"}));
  EXPECT_EQ(s.LastRowNumber(), 5);
  // Row 5 has four cells, so column 40 lies past its end. Cell answers with an empty text there,
  // the same as for a blank cell.
  EXPECT_EQ(s.Cell(5, 40), "");
}

TEST(XlsxReader, SameResultFromMemoryAndFromFile) {
  std::string bytes = ReadFile(Fixture("handmade.xlsx"));
  Sheet fromFile, fromMemory;
  ASSERT_EQ(ReadFirstSheet(XlsxSource::File(Fixture("handmade.xlsx")), fromFile), "");
  ASSERT_EQ(ReadFirstSheet(XlsxSource::Memory(bytes), fromMemory), "");
  // Must be an ASSERT: the loop below indexes both vectors by the size of the first.
  ASSERT_EQ(fromFile.rows.size(), fromMemory.rows.size());
  for (std::size_t i = 0; i < fromFile.rows.size(); ++i) {
    EXPECT_EQ(fromFile.rows[i].number, fromMemory.rows[i].number);
    EXPECT_EQ(fromFile.rows[i].cells, fromMemory.rows[i].cells);
  }
}

TEST(XlsxReader, CellKindsStringFormsAndEscapes) {
  Sheet s;
  ASSERT_EQ(ReadFirstSheet(XlsxSource::File(Fixture("handmade.xlsx")), s), "");
  // The first sheet of the list, found through an absolute relationship target, not the
  // first part or the lowest sheet id.
  EXPECT_EQ(s.name, "数据");
  struct Case {
    int row;
    std::size_t col;
    std::string want;
    const char* what;
  } cases[] = {
      {1, 0, "plain", "shared string"},
      {1, 1, "粗 体 ", "rich runs joined, preserved blanks kept"},
      {1, 2, "東京", "phonetic run skipped"},
      {1, 3, "a\r\nb _x0041_ \xF0\x9F\x98\x80 \xEF\xBF\xBD",
       "escapes: CR LF, escaped underscore, surrogate pair, lone surrogate"},
      {2, 0, "inline", "inline string"},
      {2, 1, "rich", "inline rich runs without the phonetic run"},
      {2, 2, "inline!", "cached text of a formula"},
      {2, 3, "2", "cached number of a formula"},
      {2, 4, "TRUE", "boolean"},
      {2, 5, "#DIV/0!", "error value"},
      {2, 6, "1.5E-3", "number as stored"},
      {2, 7, "tab\tend", "escape in an inline string"},
      {4, 0, "no ref A", "cell without reference takes the next column"},
      {4, 1, "no ref B", "and the one after"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(s.Cell(c.row, c.col), c.want) << c.what;
  }
  EXPECT_EQ(s.rows.back().number, 4) << "row 6 holds only a styled empty cell";
  EXPECT_EQ(s.Row(4)->cells.size(), 2u) << "a styled empty cell does not widen a row";
}

TEST(XlsxReader, PrefixedElementsAndWorkbookOutsideXl) {
  Sheet s;
  ASSERT_EQ(ReadFirstSheet(XlsxSource::File(Fixture("prefixed.xlsx")), s), "");
  EXPECT_EQ(s.name, "P");
  EXPECT_EQ(s.Cell(1, 0), "prefixed");
}

TEST(XlsxReader, FarCellsKeepTheirPositions) {
  Sheet s;
  ASSERT_EQ(ReadFirstSheet(XlsxSource::File(Fixture("far.xlsx")), s), "");
  ASSERT_EQ(s.rows.size(), 2u);
  // Index 26 is column AA, since A is 0 and Z is 25; the empty columns before it still count.
  EXPECT_EQ(s.Cell(1, 26), "右");
  // The gap up to row 70000 adds no entries to rows, which holds just the two rows that have
  // cells.
  EXPECT_EQ(s.Cell(70000, 1), "下");
}

TEST(XlsxReader, VisitorCanStopEarly) {
  int seen = 0;
  // The callback's result says whether to go on. The first row makes seen 1, and 1 < 2 continues;
  // the second makes it 2 and stops the read. The workbook has four rows, so a count of 2 shows
  // the stop took effect, and stopping is not reported as an error.
  std::string e = ForEachRowOfFirstSheet(XlsxSource::File(Fixture("basic.xlsx")),
                                         [&](SheetRow&&) { return ++seen < 2; });
  EXPECT_EQ(e, "");
  EXPECT_EQ(seen, 2);
}

TEST(XlsxReader, RefusesWhatIsNotAWorkbookWithACleanError) {
  struct Case {
    std::string file;
    std::string want;
  } cases[] = {
      {"legacy.xls", kErrXls},
      {"text.xlsx", kErrNotXlsx},
      {"nobook.xlsx", kErrNotXlsx},
      {"missing-file.xlsx", ""},  // an OS error text
  };
  for (const auto& c : cases) {
    Sheet s;
    std::string e = ReadFirstSheet(XlsxSource::File(Fixture(c.file)), s);
    // An empty want stands for "some error", because the wording comes from the operating system.
    if (c.want.empty()) {
      EXPECT_NE(e, "") << c.file;
    } else {
      EXPECT_EQ(e, c.want) << c.file;
    }
    EXPECT_TRUE(s.rows.empty());
  }
  Sheet s;
  EXPECT_EQ(ReadFirstSheet(XlsxSource::Memory(""), s), kErrNotXlsx);
  // A ZIP archive keeps its central directory at the end, so the first part of a longer file has
  // no list of members.
  std::string truncated = ReadFile(Fixture("basic.xlsx")).substr(0, 1000);
  EXPECT_NE(ReadFirstSheet(XlsxSource::Memory(truncated), s), "");
}

// How far a read came: a file that is no workbook never opens; a workbook whose sheet fails
// has opened, and counts the rows it had handed over.
TEST(XlsxReader, ProgressTellsWhereAReadEnded) {
  ReadLimits fewCells;
  // The cells of handmade.xlsx number more than five, so this limit strikes after the first row
  // was handed over and gives the case of a failed read with a row count above zero.
  fewCells.maxCells = 5;
  struct Case {
    std::string file;
    ReadLimits limits;
    bool failed, opened, someRows;
  } cases[] = {
      {"basic.xlsx", {}, false, true, true},
      {"legacy.xls", {}, true, false, false},
      {"text.xlsx", {}, true, false, false},
      {"nobook.xlsx", {}, true, false, false},
      {"missing-file.xlsx", {}, true, false, false},
      {"entities.xlsx", {}, true, true, false},
      {"handmade.xlsx", fewCells, true, true, true},
  };
  for (const auto& c : cases) {
    Sheet s;
    ReadProgress progress;
    progress.rows = 99;  // reset by the read
    std::string e = ReadFirstSheet(XlsxSource::File(Fixture(c.file)), s, c.limits, &progress);
    EXPECT_EQ(!e.empty(), c.failed) << c.file << ": " << e;
    EXPECT_EQ(progress.opened, c.opened) << c.file;
    // Only zero or non-zero is compared, so the table does not fix how many rows precede a
    // failure.
    EXPECT_EQ(progress.rows > 0, c.someRows) << c.file << ": " << progress.rows;
  }
  ReadProgress all;
  Sheet s;
  ASSERT_EQ(ReadFirstSheet(XlsxSource::File(Fixture("basic.xlsx")), s, {}, &all), "");
  EXPECT_EQ(all.rows, s.rows.size());
}

TEST(XlsxReader, RefusesEntityDeclarations) {
  Sheet s;
  std::string e = ReadFirstSheet(XlsxSource::File(Fixture("entities.xlsx")), s);
  // Looks for the message inside the error, so further text around it is accepted.
  EXPECT_NE(e.find(kErrCorrupt), std::string::npos) << e;
}

TEST(XlsxReader, ZipBombsStopAtTheBounds) {
  ReadLimits small;
  // 8u << 20 is 8 MiB, an eighth of what the bomb unpacks to. The file that claims 100 bytes
  // passes any check of declared sizes, so the bound has to hold for the bytes really unpacked.
  small.maxPartBytes = 8u << 20;
  // The bomb holds 64 MiB of XML; one declares it, the other claims 100 bytes.
  for (const char* name : {"bomb.xlsx", "lying-bomb.xlsx"}) {
    Sheet s;
    EXPECT_EQ(ReadFirstSheet(XlsxSource::File(Fixture(name)), s, small), kErrTooLarge) << name;
  }
  ReadLimits total;
  // The per-part bound stays at its default here, so that the sum over the parts is what ends the
  // read.
  total.maxTotalBytes = 8u << 20;
  Sheet s;
  EXPECT_EQ(ReadFirstSheet(XlsxSource::File(Fixture("lying-bomb.xlsx")), s, total), kErrTooLarge);
  // One row naming a 1 MB shared string 2,000 times would be 2 GB of text.
  EXPECT_EQ(ReadFirstSheet(XlsxSource::File(Fixture("amplify.xlsx")), s), kErrTooLarge);
  // Within the default byte bounds the bomb is over a million one-cell rows.
  EXPECT_EQ(ReadFirstSheet(XlsxSource::File(Fixture("bomb.xlsx")), s), kErrTooLarge)
      << "more rows than a sheet has";
}

TEST(XlsxReader, EntryCountIsBoundedBeforeTheArchiveIsListed) {
  Sheet s;
  EXPECT_EQ(ReadFirstSheet(XlsxSource::File(Fixture("many-entries.xlsx")), s), kErrTooLarge);
  std::string bytes = ReadFile(Fixture("many-entries.xlsx"));
  EXPECT_EQ(ReadFirstSheet(XlsxSource::Memory(bytes), s), kErrTooLarge);
  ReadLimits few;
  few.maxEntries = 3;  // handmade.xlsx has seven members
  EXPECT_EQ(ReadFirstSheet(XlsxSource::File(Fixture("handmade.xlsx")), s, few), kErrTooLarge);
  // The bound is inclusive: seven members pass a limit of seven.
  few.maxEntries = 7;
  EXPECT_EQ(ReadFirstSheet(XlsxSource::File(Fixture("handmade.xlsx")), s, few), "");
}

TEST(XlsxReader, CellAndStringBounds) {
  struct Case {
    const char* what;
    ReadLimits limits;
  } cases[6];
  // Each case starts from the default limits and lowers a single one, so a refusal can be traced
  // to that field.
  cases[0] = {"cells kept", {}};
  cases[0].limits.maxCells = 5;
  cases[1] = {"shared strings", {}};
  cases[1].limits.maxSharedStrings = 2;
  cases[2] = {"shared string bytes", {}};
  cases[2].limits.maxSharedStringBytes = 10;
  cases[3] = {"bytes of one cell", {}};
  // "plain" in A1 has five bytes, already over three.
  cases[3].limits.maxCellBytes = 3;
  cases[4] = {"bytes of one row", {}};
  // A1 and B1 hold 5 and 8 bytes of UTF-8, so row 1 passes 12 at its second cell at the latest.
  cases[4].limits.maxRowBytes = 12;
  cases[5] = {"bytes kept", {}};
  // The four texts checked in row 1 take 5 + 8 + 6 + 21 = 40 bytes, so the texts of row 2 go over
  // at the latest.
  cases[5].limits.maxTextBytes = 40;
  for (const auto& c : cases) {
    Sheet s;
    EXPECT_EQ(ReadFirstSheet(XlsxSource::File(Fixture("handmade.xlsx")), s, c.limits), kErrTooLarge)
        << c.what;
    // Rows read before the limit struck are not left in the sheet, even where ReadProgress counted
    // them.
    EXPECT_TRUE(s.rows.empty()) << c.what;
  }
}

// An escape is "_x", four hex digits of either case and "_"; anything else passes unchanged.
// Decoded text is not scanned again: in "_x005F_x0041_" the first seven characters give "_", and
// the remaining "x0041_" has no leading underscore of its own, so the result is the literal
// "_x0041_". A surrogate without its partner becomes U+FFFD.
TEST(XlsxReader, DecodeXmlEscapes) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", ""},
      {"no escapes", "no escapes"},
      {"_x0041_", "A"},
      {"_x004a__x004A_", "JJ"},
      {"_x005F_x0041_", "_x0041_"},
      {"_x41_", "_x41_"},
      {"_x00G1_", "_x00G1_"},
      {"_x0041", "_x0041"},
      {"_x4E2D_", "中"},
      {"_xDE00_x", "\xEF\xBF\xBDx"},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeXmlEscapes(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace kv::excel
