#pragma once
// Workbooks for the import tests and a look into exported ones, both through openpyxl
// (tests/support/workbook.py), and a workbook as our own reader sees it.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/excel/xlsx_reader.h"

namespace kvtest {

// A workbook written by openpyxl, from cells by reference ({"A1": "民族类型", "A2": "汉族"}) or
// from rows, row 1 first ([["用户账号", "用户昵称"], ["a", null]]; null leaves a cell out).
std::string OpenpyxlWorkbook(const nlohmann::json& cells);
// The workbook with its sheet part replaced by that XML text, or left out (nullopt).
std::string WithSheetXml(const std::string& book, const std::optional<std::string>& xml);
// openpyxl's column widths of the first sheet: {"A": 20.7, ...}.
nlohmann::json OpenpyxlWidths(const std::string& bytes);
// The titles of the first row whose font is red, as openpyxl reads them.
nlohmann::json OpenpyxlRedTitles(const std::string& bytes);

// openpyxl's values of the first sheet, row 1 first: [["访问编号", ...], [1, ...]]; null for an
// empty cell.
nlohmann::json OpenpyxlCells(const std::string& bytes);

// The first sheet through our own reader; throws its error text.
kv::excel::Sheet ReadSheet(const std::string& bytes);
// The cells of every row of the first sheet through our own reader, row 1 first, each row
// padded (or cut) to the width of row 1; throws the reader's error text.
std::vector<std::vector<std::string>> SheetTexts(const std::string& bytes);

}  // namespace kvtest
