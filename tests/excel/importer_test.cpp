// The import frame: temporary workbook files, header mapping through declarations, rows with
// their sheet numbers, the joined error text, and storing all rows or none.

#include "common/excel/importer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "excel/excel_fixtures.h"
#include "framework/dal/db.h"
#include "support/harness.h"

namespace kv::excel {
namespace {

namespace fs = std::filesystem;
using test::Fixture;
using test::ReadFile;

// Counts only regular files directly in the folder; subfolders add nothing.
std::size_t FilesIn(const std::string& dir) {
  std::size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.is_regular_file();
  return n;
}

// The first name of the field is empty because this record is only read from a sheet. The title
// finds the column, and "educational" is the name the code asks for.
struct EduImportRow {
  std::string Educational;
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&EduImportRow::Educational, "", "educational", 0, "文化程度"});
};

// Ignored shares its title with UserName, so its column is found; it must keep its 7 all the same
// because it is not a text.
struct UserImportRow {
  std::string UserName, NickName, Sex;
  int Ignored = 7;  // not a text: never filled
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&UserImportRow::UserName, "", "userName", 0, "用户账号"},
                      dal::Field{&UserImportRow::NickName, "", "nickName", 0, "用户昵称"},
                      dal::Field{&UserImportRow::Sex, "", "sex", 0, "性别"},
                      dal::Field{&UserImportRow::Ignored, "", "ignored", 0, "用户账号"});
};

TEST(ImportFile, UniqueNameInsideThePrefixRemovedAtTheEnd) {
  std::string dir = test::ScratchDir() + "/temp/";
  fs::create_directories(dir);
  std::string bytes = ReadFile(Fixture("import-dict.xlsx"));
  std::string first, second;
  {
    // Both objects live at once on the same bytes, so the folder holds two files. The end of the
    // block destroys them, and both files must go.
    ImportFile a(dir, bytes), b(dir, bytes);
    first = a.Path();
    second = b.Path();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second) << "two uploads of one file never share a name";
    // rfind with position 0 checks only the start, so this says that the path begins with dir.
    EXPECT_EQ(first.rfind(dir, 0), 0u);
    EXPECT_EQ(fs::path(first).parent_path(), fs::path(dir).parent_path());
    EXPECT_EQ(ReadFile(first), bytes);
    EXPECT_EQ(FilesIn(dir), 2u);
    Sheet s;
    EXPECT_EQ(a.Read(s), "");
    EXPECT_EQ(s.Cell(1, 0), "文化程度");
  }
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
  EXPECT_EQ(FilesIn(dir), 0u);

  {
    // The bytes are stored without a look at their content; it is Read that refuses them.
    ImportFile notXlsx(dir, "not a workbook");
    Sheet s;
    EXPECT_EQ(notXlsx.Read(s), kErrNotXlsx);
  }
  EXPECT_EQ(FilesIn(dir), 0u) << "removed on the failure path too";

  // The constructor does not throw if the file cannot be written. It leaves the path empty, and
  // the failure surfaces as the error text of Read.
  ImportFile missing(dir + "no-such-folder/", bytes);
  EXPECT_TRUE(missing.Path().empty());
  Sheet s;
  std::string e = missing.Read(s);
  EXPECT_EQ(e.rfind("无法打开Excel文件: ", 0), 0u) << e;
}

TEST(ImportText, TrimSpaceHtmlEscapeAndMessages) {
  // The literal for U+2003 is split in two because a hex escape takes in every hex digit that
  // follows, and the e of "em" is one. The character 、 differs from U+3000 only in its last byte,
  // so spaces must be compared as whole characters.
  struct Case {
    std::string in, want;
  } trims[] = {
      {"", ""},
      {"  a b  ", "a b"},
      {"\t\r\n x \v\f", "x"},
      {"\xE3\x80\x80全角\xE3\x80\x80", "全角"},  // U+3000
      {"\xC2\xA0nbsp\xC2\xA0", "nbsp"},          // U+00A0
      {"\xE2\x80\x83"
       "em",
       "em"},                                    // U+2003
      {"中\xE3\x80\x80文", "中\xE3\x80\x80文"},  // inner spaces stay
      {"\xE3\x80\x81", "\xE3\x80\x81"},          // 、 is no space
      {" \xE3\x80\x80 ", ""},
  };
  for (const auto& c : trims) EXPECT_EQ(TrimSpace(c.in), c.want) << c.in;
  EXPECT_TRUE(IsBlank(" \t"));
  EXPECT_FALSE(IsBlank(" 0 "));

  EXPECT_EQ(HtmlEscape("<img src=x onerror=\"a&b\">'"),
            "&lt;img src=x onerror=&quot;a&amp;b&quot;&gt;&#39;");
  // Text values are escaped as they are filled in, while the message around them is taken as it
  // is.
  EXPECT_EQ(ImportMessage("第 %d 行的用户账号 %s 与第 %d 行重复！", 5, "<b>", 2),
            "第 5 行的用户账号 &lt;b&gt; 与第 2 行重复！");
  // A double percent gives one, and %x is left as written.
  EXPECT_EQ(ImportMessage("100%% %s %x", std::string("a&b")), "100% a&amp;b %x");
  EXPECT_EQ(ImportMessage("%s %s", "only one"), "only one %s") << "a missing value stays a verb";
}

TEST(ImportErrors, NumberedAndJoinedWithRawSeparators) {
  ImportErrors errs;
  EXPECT_TRUE(errs.Empty());
  errs.Add("第 %d 行的用户账号为空！", 2);
  errs.Add("第 %d 行的用户账号 %s 已存在！", 3, "<script>x</script>");
  errs.Add("第 %d 行的 文化程度 列数据为空！", 4);
  EXPECT_EQ(errs.Count(), 3u);
  // The first value is the count and the second the numbered entries joined with a raw <br/>. Only
  // the values were escaped, so markup from a cell shows as text while the separators still break
  // the line.
  EXPECT_EQ(errs.Text("导入失败，共 %d 条数据错误：<br/>%s"),
            "导入失败，共 3 条数据错误：<br/>"
            "1、第 2 行的用户账号为空！<br/>"
            "2、第 3 行的用户账号 &lt;script&gt;x&lt;/script&gt; 已存在！<br/>"
            "3、第 4 行的 文化程度 列数据为空！");
  ImportErrors two;
  two.Add("第 %d 行的文化程度 %s 已存在", 2, "a<br/>b");
  two.Add("第 %d 行的文化程度 %s 已存在", 3, "100%");
  // The second pattern replaces the one for each entry. The escaped <br/> in the first value
  // cannot pass for a separator, and the percent sign in the second is not read as a verb.
  EXPECT_EQ(two.Text("导入失败，共 %d 条数据错误，错误如下：<br/>%s", "%d、错误：%s"),
            "导入失败，共 2 条数据错误，错误如下：<br/>"
            "1、错误：第 2 行的文化程度 a&lt;br/&gt;b 已存在<br/>"
            "2、错误：第 3 行的文化程度 100% 已存在");
}

// The caller gives each row its number, so a test can leave gaps or start below row 1.
Sheet SheetOf(std::vector<SheetRow> rows) {
  Sheet s;
  s.rows = std::move(rows);
  return s;
}

TEST(ImportColumns, HeaderMatching) {
  // 用户昵称 stands in columns 1 and 3, the second time with a U+3000 behind it, and the last title
  // only begins like 性别.
  Sheet s = SheetOf({{1, {" 用户账号 ", "用户昵称", "", "用户昵称\xE3\x80\x80", "性别x"}}});
  // By default titles are trimmed, so columns 1 and 3 both match and 3 is kept.
  ImportColumns<UserImportRow> trimmedLast(s.Row(1));
  EXPECT_EQ(trimmedLast.Column("userName"), 0);
  EXPECT_EQ(trimmedLast.Column("nickName"), 3) << "the last of two cells counts";
  // -1 stands for a column that was not found, and also for a field name the declaration does not
  // have.
  EXPECT_EQ(trimmedLast.Column("sex"), -1);
  EXPECT_FALSE(trimmedLast.Has("sex"));
  EXPECT_EQ(trimmedLast.Column("nosuchfield"), -1);

  ImportColumns<UserImportRow> exactFirst(s.Row(1), HeaderMatch{false, false});
  EXPECT_EQ(exactFirst.Column("userName"), -1) << "blanks count when matching exactly";
  EXPECT_EQ(exactFirst.Column("nickName"), 1) << "the first of two cells counts";

  // The sheet has no row 1, so the mapping is built from an absent row and must simply find
  // nothing.
  Sheet lower = SheetOf({{2, {"用户账号", "用户昵称"}}});
  ImportColumns<UserImportRow> none(lower.Row(1));
  EXPECT_FALSE(none.Has("userName")) << "titles in another row than the first are not found";
}

TEST(ReadImportRows, SheetNumbersBlankRowsAndGaps) {
  // Row 3 exists but holds only blanks, row 4 is absent, and row 5 is one cell short.
  Sheet s = SheetOf({
      {1, {"用户账号", "用户昵称", "性别"}},
      {2, {"zhang", "张三", "男"}},
      {3, {" ", "", "\t"}},
      {5, {"", "李四"}},
  });
  ImportColumns<UserImportRow> cols(s.Row(1));
  // With false only the rows in the sheet are returned, here 2, 3 and 5, the header row left out.
  auto present = ReadImportRows(s, cols, false);
  ASSERT_EQ(present.size(), 3u);
  EXPECT_EQ(present[0].number, 2);
  EXPECT_FALSE(present[0].blank);
  EXPECT_EQ(present[0].record.UserName, "zhang");
  EXPECT_EQ(present[0].record.NickName, "张三");
  EXPECT_EQ(present[0].record.Sex, "男");
  EXPECT_EQ(present[0].record.Ignored, 7);
  EXPECT_EQ(present[1].number, 3);
  EXPECT_TRUE(present[1].blank);
  EXPECT_EQ(present[1].record.UserName, " ") << "cells come untrimmed";
  EXPECT_EQ(present[2].number, 5);
  EXPECT_EQ(present[2].record.UserName, "") << "a row too short for a column gives an empty text";
  EXPECT_EQ(present[2].record.NickName, "李四");

  // With true the gap is filled: row 4 appears as a blank record, so an import can report it under
  // its own number.
  auto all = ReadImportRows(s, cols, true);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[2].number, 4);
  EXPECT_TRUE(all[2].blank);
  EXPECT_EQ(all[3].number, 5);

  // A sheet with titles alone gives no records, even when gaps are filled.
  Sheet headerOnly = SheetOf({{1, {"用户账号"}}});
  EXPECT_TRUE(
      ReadImportRows(headerOnly, ImportColumns<UserImportRow>(headerOnly.Row(1)), true).empty());
}

// The whole flow of a one-column dictionary import over a workbook written by openpyxl.
TEST(ImportFrame, DictionaryImportFlow) {
  std::string dir = test::ScratchDir() + "/";
  std::string message;
  {
    ImportFile file(dir, ReadFile(Fixture("import-dict.xlsx")));
    Sheet sheet;
    ASSERT_EQ(file.Read(sheet), "");
    ASSERT_EQ(sheet.Cell(1, 0), "文化程度");
    // Both flags off: the title has to match exactly, blanks included.
    ImportColumns<EduImportRow> cols(sheet.Row(1), HeaderMatch{false, false});
    ASSERT_EQ(cols.Column("educational"), 0);
    // Asks for absent rows too, so that an empty line between two entries is reported as an error.
    auto rows = ReadImportRows(sheet, cols, true);
    ASSERT_EQ(rows.size(), 5u) << "rows 2 to 6; the styled row 9 holds no value";
    ImportErrors errs;
    std::vector<std::string> accepted;
    for (const auto& r : rows) {
      // The text is not trimmed. Row 2 gives 大专, rows 3 and 5 are blank, row 4 is the stored one,
      // and row 6 is accepted with its leading space.
      const std::string& text = r.record.Educational;
      if (IsBlank(text)) {
        errs.Add("第 %d 行的 文化程度 列数据为空！", r.number);
      } else if (text == "<b>本科</b>") {  // as if stored already
        errs.Add("第 %d 行的文化程度 %s 已存在", r.number, text);
      } else {
        accepted.push_back(text);
      }
    }
    EXPECT_EQ(accepted, (std::vector<std::string>{"大专", " 硕士"}));
    // Built while the file still exists; the text outlives the block, and the end of the block
    // removes the file.
    message = errs.Text("导入失败，共 %d 条数据错误，错误如下：<br/>%s", "%d、错误：%s");
    EXPECT_EQ(FilesIn(dir), 1u);
  }
  EXPECT_EQ(message,
            "导入失败，共 3 条数据错误，错误如下：<br/>"
            "1、错误：第 3 行的 文化程度 列数据为空！<br/>"
            "2、错误：第 4 行的文化程度 &lt;b&gt;本科&lt;/b&gt; 已存在<br/>"
            "3、错误：第 5 行的 文化程度 列数据为空！");
  EXPECT_EQ(FilesIn(dir), 0u);
}

TEST(ImportFrame, UserStyleHeaderFromOpenpyxl) {
  Sheet sheet;
  ASSERT_EQ(ReadFirstSheet(XlsxSource::File(Fixture("import-user.xlsx")), sheet), "");
  // The columns of the sheet stand in another order than the fields of the record: sex is in
  // column 2, ahead of the nickname in column 3. Fields are filled by title and not by position.
  ImportColumns<UserImportRow> cols(sheet.Row(1));
  EXPECT_EQ(cols.Column("userName"), 0);
  EXPECT_EQ(cols.Column("nickName"), 3);
  EXPECT_EQ(cols.Column("sex"), 2);
  auto rows = ReadImportRows(sheet, cols, false);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].record.NickName, "张三");
  // The blank row stays in the list with its number, so the caller decides whether to skip it.
  EXPECT_TRUE(rows[1].blank);
  EXPECT_EQ(rows[1].number, 3);
  EXPECT_EQ(rows[2].number, 4);
  EXPECT_EQ(rows[2].record.Sex, "F");
}

// The id is generated by the database, so the 0 in the rows below is no real key.
struct ProbeTable {
  std::int64_t Id = 0;
  std::string Name;
  static constexpr std::string_view kTable = "excel_import_probe";
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&ProbeTable::Id, "id", "id", dal::kPrimaryKey | dal::kAuto},
                      dal::Field{&ProbeTable::Name, "name", "name"});
};

TEST(ImportFrame, InsertAllStoresAllOrNothing) {
  if (!std::getenv("KV_TEST_MYSQL_PORT")) GTEST_SKIP() << "needs scripts/test-env.sh";
  auto& env = kvtest::Env::Get();
  // The UNIQUE name is what makes a repeated value fail. The table may remain from an earlier run,
  // so it is emptied before the test.
  env.Sql(
      "CREATE TABLE IF NOT EXISTS excel_import_probe (id BIGINT AUTO_INCREMENT PRIMARY KEY, "
      "name VARCHAR(20) NOT NULL UNIQUE) DEFAULT CHARSET=utf8mb4");
  env.Sql("DELETE FROM excel_import_probe");
  auto count = [] { return dal::QueryInt(dal::DB(), "SELECT COUNT(*) FROM excel_import_probe"); };

  // The third name repeats the first, so two inserts succeed before the failure and there is
  // something to roll back.
  std::vector<ProbeTable> clash = {{0, "a"}, {0, "b"}, {0, "a"}};
  EXPECT_THROW(InsertAll(dal::DB(), clash), dal::DbError);
  EXPECT_EQ(count(), 0) << "the failing third row rolls back the first two";

  std::vector<ProbeTable> fine = {{0, "a"}, {0, "b"}};
  // Returns the number of rows stored, and shows that the connection still works after the
  // rollback.
  EXPECT_EQ(InsertAll(dal::DB(), fine), 2);
  EXPECT_EQ(count(), 2);
}

}  // namespace
}  // namespace kv::excel
