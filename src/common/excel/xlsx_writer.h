#pragma once
// A thin layer over libxlsxwriter for workbooks of one sheet written row by row.
//
// The workbook is built in constant-memory mode into an anonymous in-memory file, so a large
// export costs a few megabytes of heap and can be streamed to the client from the file.
// Every text goes through SanitizeCellText and worksheet_write_string: invalid UTF-8, texts
// longer than a cell holds and non-finite numbers would otherwise corrupt the file, and no text
// is ever written as a formula.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/unique_fd.h"

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace kv::excel {

// The most characters (UTF-16 code units) that one cell holds.
inline constexpr std::size_t kMaxCellChars = 32767;

// Makes a text safe to store in a cell: invalid UTF-8 and characters XML cannot carry become
// U+FFFD, a literal "_xHHHH_" is escaped so that readers do not decode it, and the text is cut
// at kMaxCellChars characters. Returns the input itself when nothing needs changing, else a
// view of scratch.
std::string_view SanitizeCellText(std::string_view text, std::string& scratch);

// Look of a cell. Colours are "#RRGGBB" or "RRGGBB"; empty means the default.
struct CellStyle {
  std::string fill;  // solid fill colour
  std::string fontColor;
  double fontSize = 0;  // points; 0 for the default
  bool bold = false;
  std::string alignH, alignV;  // xlsx alignment words: left, center, right, top, bottom, ...
  std::string borderColor;     // thin border on all four sides; empty for none

  auto Key() const {
    return std::tie(fill, fontColor, fontSize, bold, alignH, alignV, borderColor);
  }
  friend bool operator<(const CellStyle& a, const CellStyle& b) { return a.Key() < b.Key(); }
};

// A finished workbook held in an anonymous memory file.
class XlsxFile {
 public:
  XlsxFile() = default;
  XlsxFile(XlsxFile&& o) noexcept;
  XlsxFile& operator=(XlsxFile&& o) noexcept;
  XlsxFile(const XlsxFile&) = delete;
  XlsxFile& operator=(const XlsxFile&) = delete;

  std::size_t size() const { return size_; }
  // Copies up to n bytes from offset into buf; returns the count, or -1 on a read error.
  long Read(std::size_t offset, char* buf, std::size_t n) const;
  // The whole file; returns "" or the error text.
  std::string ReadAll(std::string& out) const;

 private:
  friend class XlsxWriter;
  platform::UniqueFd fd_;
  std::size_t size_ = 0;
};

class XlsxWriter {
 public:
  XlsxWriter() = default;
  ~XlsxWriter();
  XlsxWriter(const XlsxWriter&) = delete;
  XlsxWriter& operator=(const XlsxWriter&) = delete;

  // Starts a workbook with one sheet. tmpdir holds libxlsxwriter's row spill file (empty: the
  // system's). Returns "" or the error text.
  std::string Open(std::string_view sheetName, const std::string& tmpdir = {});

  // The format of a style, made once per distinct style; nullptr when it cannot be made.
  lxw_format* Format(const CellStyle& style);

  // Rows must be written in ascending order; a row's height is set before its cells.
  std::string SetRowHeight(std::uint32_t row, double points);
  std::string SetColumnWidth(std::uint16_t column, double width);
  std::string WriteString(std::uint32_t row, std::uint16_t column, std::string_view text,
                          lxw_format* format);
  // NaN and infinities are written as an empty cell.
  std::string WriteNumber(std::uint32_t row, std::uint16_t column, double value,
                          lxw_format* format);
  std::string WriteBool(std::uint32_t row, std::uint16_t column, bool value, lxw_format* format);
  // One row from firstColumn to lastColumn merged, holding text.
  std::string MergeRow(std::uint32_t row, std::uint16_t firstColumn, std::uint16_t lastColumn,
                       std::string_view text, lxw_format* format);

  // Finishes the workbook into out. Returns "" or the error text.
  std::string Close(XlsxFile& out);

 private:
  platform::UniqueFd fd_;  // closed after the workbook is freed
  lxw_workbook* workbook_ = nullptr;
  lxw_worksheet* sheet_ = nullptr;
  std::map<CellStyle, lxw_format*> formats_;
  std::string scratch_;  // sanitised text
  std::string cstr_;     // a text passed through unchanged, made nul-terminated
  std::string tmpdir_;
};

// Column letters of a column number from 1: 1 is A, 26 Z, 27 AA.
std::string ColumnName(int column);

}  // namespace kv::excel
