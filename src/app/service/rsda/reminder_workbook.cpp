/*
 * Turns reminder list rows into an in-memory sheet and writes such a sheet as a workbook. Each
 * ReminderSheetOf overload keeps a table that pairs a title and width with the function producing
 * the cell, and Build runs that table over the rows. WriteReminderWorkbook knows nothing of the
 * reminder kinds: it hands whatever sheet it gets to the XlsxWriter, titles first and then the
 * rows, and stops at the first error text.
 */
#include "app/service/rsda/reminder_workbook.h"

#include <functional>

#include "app/service/rsda/reminder_rules.h"

namespace kv::service::rsda {

namespace {

using namespace dto::rsda;

// One column of an export for rows of type Item. Title, width and cell function sit together, so
// reordering or adding an entry moves the heading and its data alike.
template <typename Item>
struct Column {
  const char* title;
  double width;
  std::function<ReminderCell(const Item&)> cell;
};

// Reads headings and cells from `columns` in the same order, so cell c of each row belongs under
// sheet.columns[c]. With no rows the sheet still gets its headings.
template <typename Item>
ReminderSheet Build(const char* name, const std::vector<Column<Item>>& columns,
                    const std::vector<Item>& rows) {
  ReminderSheet sheet{name, {}, {}};
  for (const auto& c : columns) sheet.columns.push_back({c.title, c.width});
  sheet.rows.reserve(rows.size());
  for (const Item& r : rows) {
    std::vector<ReminderCell> cells;
    cells.reserve(columns.size());
    for (const auto& c : columns) cells.push_back(c.cell(r));
    sheet.rows.push_back(std::move(cells));
  }
  return sheet;
}

// A text member as its cell.
template <typename Item>
std::function<ReminderCell(const Item&)> Text(std::string Item::*m) {
  // The member pointer is captured by value, so the function can outlive this call inside the
  // static column tables.
  return [m](const Item& r) -> ReminderCell { return r.*m; };
}

// The day count becomes words through DayText, so the column holds text and not a number, although
// its title names days. The kind is captured because the same count is worded differently for
// different kinds.
template <typename Item>
std::function<ReminderCell(const Item&)> Days(ReminderKind kind) {
  return [kind](const Item& r) -> ReminderCell { return DayText(kind, r.DaysUntil); };
}

}  // namespace

ReminderSheet ReminderSheetOf(const std::vector<BirthdayReminderListItem>& rows) {
  using I = BirthdayReminderListItem;
  // Built once, on the first call, and shared by later ones; it holds only titles, widths and
  // functions, never row data.
  static const std::vector<Column<I>> kColumns = {
      {"编号", 15, Text(&I::Bid)},
      {"姓名", 12, Text(&I::Name)},
      {"性别", 8, Text(&I::Sex)},
      {"出生日期", 14, Text(&I::BirthDate)},
      {"部门", 20, Text(&I::Department)},
      {"距离生日(天)", 14, Days<I>(ReminderKind::Birthday)},
  };
  return Build("生日提醒", kColumns, rows);
}

ReminderSheet ReminderSheetOf(const std::vector<LaborReminderListItem>& rows) {
  using I = LaborReminderListItem;
  static const std::vector<Column<I>> kColumns = {
      {"编号", 15, Text(&I::Bid)},
      {"姓名", 15, Text(&I::Name)},
      {"部门", 15, Text(&I::Department)},
      {"合同编号", 15, Text(&I::ContractNumber)},
      {"合同类型", 15, Text(&I::ContractType)},
      {"签订日期", 15, Text(&I::SignDate)},
      {"到期日期", 15, Text(&I::ExpiryDate)},
      {"距离到期(天)", 15, Days<I>(ReminderKind::Labor)},
  };
  return Build("合同到期提醒", kColumns, rows);
}

ReminderSheet ReminderSheetOf(const std::vector<ReviewReminderListItem>& rows) {
  using I = ReviewReminderListItem;
  static const std::vector<Column<I>> kColumns = {
      {"编号", 14, Text(&I::Bid)},
      {"姓名", 14, Text(&I::Name)},
      {"证件名称", 14, Text(&I::CName)},
      {"证件编号", 14, Text(&I::CNumber)},
      {"证件类型", 14, Text(&I::CType)},
      {"发证日期", 14, Text(&I::IssueDate)},
      {"有效期至", 14, Text(&I::EndDate)},
      {"计划复审日期", 14, Text(&I::PlannedReviewDate)},
      {"距离复审(天)", 14, Days<I>(ReminderKind::Review)},
  };
  return Build("证件复审提醒", kColumns, rows);
}

ReminderSheet ReminderSheetOf(const std::vector<LeaveReminderListItem>& rows) {
  using I = LeaveReminderListItem;
  // The leave days are the one numeric column of the exports: the cast to double selects the
  // number alternative of ReminderCell, which WriteReminderWorkbook then writes with WriteNumber.
  static const std::vector<Column<I>> kColumns = {
      {"编号", 16, Text(&I::Bid)},
      {"姓名", 16, Text(&I::Name)},
      {"部门", 16, Text(&I::Department)},
      {"假期类型", 16, Text(&I::LeaveType)},
      {"请假开始日期", 16, Text(&I::LeaveStartDate)},
      {"请假结束日期", 16, Text(&I::LeaveEndDate)},
      {"请假天数", 16,
       [](const I& r) -> ReminderCell { return static_cast<double>(r.LeaveDays); }},
      {"应销假剩余(天)", 16, Days<I>(ReminderKind::Leave)},
  };
  return Build("请销假提醒", kColumns, rows);
}

// `out` is handed over only in the final Close, so an earlier error returns before this function
// has touched it.
std::string WriteReminderWorkbook(const ReminderSheet& sheet, excel::XlsxFile& out) {
  excel::XlsxWriter w;
  if (std::string e = w.Open(sheet.name); !e.empty()) return e;
  excel::CellStyle titleStyle;
  titleStyle.bold = true;
  titleStyle.fontSize = 12;
  titleStyle.fill = "#E7E7ED";
  titleStyle.alignH = titleStyle.alignV = "center";
  excel::CellStyle dataStyle;
  dataStyle.alignH = dataStyle.alignV = "center";
  lxw_format* title = w.Format(titleStyle);
  lxw_format* data = w.Format(dataStyle);

  for (std::size_t c = 0; c < sheet.columns.size(); ++c) {
    if (std::string e = w.SetColumnWidth(static_cast<std::uint16_t>(c), sheet.columns[c].width);
        !e.empty())
      return e;
  }
  // Rows count from 0 here; row 0 is the title row.
  if (std::string e = w.SetRowHeight(0, 22); !e.empty()) return e;
  for (std::size_t c = 0; c < sheet.columns.size(); ++c) {
    if (std::string e = w.WriteString(0, static_cast<std::uint16_t>(c), sheet.columns[c].title, title);
        !e.empty())
      return e;
  }
  for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
    // Shifted by one because the titles occupy row 0: sheet.rows[0] goes to row 1, which a
    // spreadsheet shows as row 2.
    const auto row = static_cast<std::uint32_t>(r + 1);
    for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
      const auto col = static_cast<std::uint16_t>(c);
      const ReminderCell& v = sheet.rows[r][c];
      // ReminderCell has just two alternatives, so whatever is not a double is a string. A third
      // alternative would need its own branch, or std::get would throw.
      std::string e = std::holds_alternative<double>(v)
                          ? w.WriteNumber(row, col, std::get<double>(v), data)
                          : w.WriteString(row, col, std::get<std::string>(v), data);
      if (!e.empty()) return e;
    }
  }
  return w.Close(out);
}

}  // namespace kv::service::rsda
