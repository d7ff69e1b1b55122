#pragma once
// The workbooks of the four reminder exports: one sheet, a title row in the title style and one
// reminder per row, written through excel::XlsxWriter from a per-kind table of sheet name,
// titles, widths and cells.

#include <string>
#include <variant>
#include <vector>

#include "app/dto/rsda/dashboard.h"
#include "common/excel/xlsx_writer.h"

namespace kv::service::rsda {

// A cell: a text, or a number (the leave days).
using ReminderCell = std::variant<std::string, double>;

struct ReminderColumn {
  const char* title;
  double width;
};

struct ReminderSheet {
  const char* name;
  std::vector<ReminderColumn> columns;
  std::vector<std::vector<ReminderCell>> rows;
};

ReminderSheet ReminderSheetOf(const std::vector<dto::rsda::BirthdayReminderListItem>& rows);
ReminderSheet ReminderSheetOf(const std::vector<dto::rsda::LaborReminderListItem>& rows);
ReminderSheet ReminderSheetOf(const std::vector<dto::rsda::ReviewReminderListItem>& rows);
ReminderSheet ReminderSheetOf(const std::vector<dto::rsda::LeaveReminderListItem>& rows);

// Writes the sheet into out; returns "" or the error text.
std::string WriteReminderWorkbook(const ReminderSheet& sheet, excel::XlsxFile& out);

}  // namespace kv::service::rsda
