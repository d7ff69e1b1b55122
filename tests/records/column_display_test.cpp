// The column-display frame: which settings rows become export columns, how a declared row
// fills them (field found once by key, value formatted for export), and the import look-ups.

#include "app/service/system/column_display.h"

#include <gtest/gtest.h>

#include "common/excel/xlsx_reader.h"
#include "support/workbook.h"

namespace kv::service::system {
namespace {

using dto::system::FieldShowStruct;

FieldShowStruct Setting(std::string field, std::string title, bool shown, std::int64_t index) {
  FieldShowStruct s;
  s.FieldName = std::move(field);
  s.FName = std::move(title);
  s.IsShow = shown;
  s.IndexId = index;
  s.FWidth = 999;  // the stored width is never used
  return s;
}

std::vector<std::string> Fields(const std::vector<ExportColumn>& cols) {
  std::vector<std::string> out;
  for (const auto& c : cols) out.push_back(c.field);
  return out;
}

TEST(ColumnDisplayExport, ColumnsByKindOfExportSortedStablyByIndex) {
  // Out of order, one hidden column, two rows sharing index 3 (their given order is kept).
  std::vector<FieldShowStruct> rows = {
      Setting("remarks", "备注", true, 9),    Setting("tie1", "甲", true, 3),
      Setting("hidden", "隐藏", false, 1),    Setting("tie2", "乙", true, 3),
      Setting("calculatedDays", "天数", true, 2),
  };
  ColumnWidths widths{{"remarks", 30}, {"tie2", 22}};
  struct Case {
    bool isTemplate;
    std::vector<std::string> excluded;
    std::vector<std::string> want;
  } cases[] = {
      {false, {}, {"calculatedDays", "tie1", "tie2", "remarks"}},
      {true, {}, {"hidden", "calculatedDays", "tie1", "tie2", "remarks"}},
      {true, {"calculatedDays"}, {"hidden", "tie1", "tie2", "remarks"}},
      // Template exclusions do not touch a data export.
      {false, {"calculatedDays"}, {"calculatedDays", "tie1", "tie2", "remarks"}},
  };
  for (const auto& c : cases) {
    auto cols = ExportColumns(rows, c.isTemplate, widths, c.excluded);
    EXPECT_EQ(Fields(cols), c.want) << "template=" << c.isTemplate;
  }
  auto cols = ExportColumns(rows, false, widths);
  EXPECT_EQ(cols.front().title, "天数");
  EXPECT_EQ(cols[0].width, 15);  // not in the table: the fallback
  EXPECT_EQ(cols[2].width, 22);
  EXPECT_EQ(cols[3].width, 30);
}

struct DisplayProbe {
  std::int64_t Id = 0;
  std::string Bid;
  std::string PositionName;
  datetime::Date EmployDate;
  bool IsCurrent = false;
  std::int64_t Count = 0;
  double Ratio = 0;
  Decimal Amount;
  std::string Secret;  // no JSON key: never exported
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&DisplayProbe::Id, "id", "id"},
                      dal::Field{&DisplayProbe::Bid, "bid", "bid"},
                      dal::Field{&DisplayProbe::PositionName, "position_name", "positionName"},
                      dal::Field{&DisplayProbe::EmployDate, "employ_date", "employDate"},
                      dal::Field{&DisplayProbe::IsCurrent, "is_current", "isCurrent"},
                      dal::Field{&DisplayProbe::Count, "count", "count"},
                      dal::Field{&DisplayProbe::Ratio, "ratio", "ratio"},
                      dal::Field{&DisplayProbe::Amount, "amount", "amount"},
                      dal::Field{&DisplayProbe::Secret, "secret", ""});
};

TEST(ColumnDisplayExport, DeclaredRowsFillColumnsByKeyWithExportFormatting) {
  DisplayProbe full;
  full.Bid = "001";
  full.PositionName = "技术总监";
  full.EmployDate = datetime::Date(*datetime::TimePoint::Local(2002, 1, 27));
  full.IsCurrent = true;
  full.Count = 7;
  full.Ratio = 0.5;
  full.Amount = *Decimal::Parse("1000.5");
  full.Secret = "x";
  DisplayProbe empty;  // zero date, false, 0, zero decimal
  empty.Bid = "002";

  // Keys as the settings may hold them: lower camel, snake case, capitalised, unknown, and a
  // field that has no JSON key.
  std::vector<ExportColumn> cols = {
      {"编号", "bid", 15},         {"岗位", "position_name", 30}, {"入职", "employDate", 12},
      {"当前", "IsCurrent", 15},   {"次数", "count", 15},         {"比例", "ratio", 15},
      {"金额", "amount", 15},      {"无", "nosuch", 15},          {"密", "secret", 15},
  };
  excel::ExportOptions o = excel::StandardExportStyle();
  o.RedFontFields = {"bid", "employDate"};
  auto ex = ColumnDisplayExporter(cols, std::vector<DisplayProbe>{full, empty}, "probe", o);
  EXPECT_EQ(ex.FileName.rfind("probe_", 0), 0u);
  std::string bytes;
  ASSERT_EQ(ex.ExportToBytes(bytes), "");

  excel::Sheet sheet = kvtest::ReadSheet(bytes);
  ASSERT_EQ(sheet.rows.size(), 3u);
  EXPECT_EQ(sheet.rows[0].cells, (std::vector<std::string>{"编号", "岗位", "入职", "当前", "次数",
                                                           "比例", "金额", "无", "密"}));
  auto cells = [&](int row) {
    std::vector<std::string> out;
    for (std::size_t c = 0; c < cols.size(); ++c) out.push_back(sheet.Cell(row, c));
    return out;
  };
  EXPECT_EQ(cells(2), (std::vector<std::string>{"001", "技术总监", "2002-01-27", "是", "7", "0.5",
                                                "1000.5", "", ""}));
  EXPECT_EQ(cells(3), (std::vector<std::string>{"002", "", "", "", "0", "", "", "", ""}));

  auto widths = kvtest::OpenpyxlWidths(bytes);
  EXPECT_NEAR(widths["B"].get<double>(), 30, 1);
  EXPECT_NEAR(widths["C"].get<double>(), 12, 1);
  EXPECT_NEAR(widths["A"].get<double>(), 15, 1);
  EXPECT_EQ(kvtest::OpenpyxlRedTitles(bytes), (nlohmann::json{"编号", "入职"}));
}

TEST(ColumnDisplayImport, TitlesAndKeysFromEveryRowLaterIndexWins) {
  // Given out of order: "名称" is the title of two rows; the one with the later index wins.
  ImportColumnMap map({Setting("laterKey", "名称", false, 8), Setting("bid", "编号", true, 1),
                       Setting("earlierKey", "名称", true, 2), Setting("untitled", "", true, 3)});
  EXPECT_EQ(map.FieldOf("名称"), "laterKey");
  EXPECT_EQ(map.FieldOf("编号"), "bid");
  EXPECT_EQ(map.FieldOf("nobody"), "");
  EXPECT_EQ(map.TitleOf("bid"), "编号");
  EXPECT_EQ(map.TitleOf("earlierKey"), "名称");
  EXPECT_EQ(map.TitleOf("untitled"), "untitled");  // no display name: the key itself
  EXPECT_EQ(map.TitleOf("unknown"), "unknown");

  excel::SheetRow header{1, {" 编号\t", "", "名称", "其他", "编号 "}};
  EXPECT_EQ(map.HeaderFields(header),
            (std::vector<std::string>{"bid", "", "laterKey", "", "bid"}));
}

}  // namespace
}  // namespace kv::service::system
