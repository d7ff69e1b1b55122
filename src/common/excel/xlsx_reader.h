#pragma once
// Reads the first worksheet of an xlsx workbook as the texts a user sees in its cells.
//
// The workbook is untrusted upload data: every part is read as a stream with hard bounds on
// the decompressed bytes, the shared strings and the cells kept, so a zip bomb, a huge sheet or
// a file of another kind ends in an error text instead of an exhausted machine.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::excel {

// Upper bounds of one read. The defaults admit a few million cells.
struct ReadLimits {
  std::size_t maxEntries = 10'000;                    // members of the zip archive
  std::uint64_t maxPartBytes = 256ull << 20;          // decompressed bytes of one XML part
  std::uint64_t maxTotalBytes = 512ull << 20;         // decompressed bytes over all parts read
  std::size_t maxSharedStrings = 2'000'000;           // entries of the shared string table
  std::uint64_t maxSharedStringBytes = 256ull << 20;  // text bytes of that table
  std::size_t maxCellBytes = 1u << 20;                // text bytes of one cell
  // Text bytes of one row: shared strings are stored once but copied into every cell that
  // names them.
  std::size_t maxRowBytes = 64u << 20;
  std::size_t maxCells = 4'000'000;           // cells kept by ReadFirstSheet
  std::uint64_t maxTextBytes = 512ull << 20;  // text bytes kept by ReadFirstSheet
};

// One row that holds at least one non-empty cell.
struct SheetRow {
  int number = 0;                  // as in the sheet: the first row is 1
  std::vector<std::string> cells;  // column A first, up to the last non-empty cell

  // The cell of the column (0 for A); empty beyond the row's last value.
  const std::string& Cell(std::size_t column) const;
};

struct Sheet {
  std::string name;
  std::vector<SheetRow> rows;  // ascending by number; rows without any value are absent

  // The row with that number, or nullptr when it holds no value.
  const SheetRow* Row(int number) const;
  // The cell at a row number (from 1) and column (0 for A); empty when absent.
  const std::string& Cell(int row, std::size_t column) const;
  // The number of the last row holding a value; 0 for an empty sheet.
  int LastRowNumber() const { return rows.empty() ? 0 : rows.back().number; }
};

// Where the workbook comes from: a file or bytes in memory (which must outlive the read).
struct XlsxSource {
  std::string path;
  std::string_view bytes;

  static XlsxSource File(std::string p) { return XlsxSource{std::move(p), {}}; }
  static XlsxSource Memory(std::string_view b) { return XlsxSource{{}, b}; }
};

// Called once per row holding a value, in sheet order; returning false stops the read early
// (without an error).
using RowVisitor = std::function<bool(SheetRow&& row)>;

// How far a read came, so that a caller can tell a file that is no workbook from a workbook
// whose sheet cannot be read.
struct ReadProgress {
  bool opened = false;   // the file opened as a workbook (a zip package with its workbook part)
  std::size_t rows = 0;  // rows of the first sheet handed over before the read ended
};

// Streams the rows of the first sheet of the workbook's sheet list. Returns "" on success or
// the error text.
std::string ForEachRowOfFirstSheet(const XlsxSource& source, const RowVisitor& visit,
                                   const ReadLimits& limits = {}, std::string* sheetName = nullptr,
                                   ReadProgress* progress = nullptr);

// Reads the whole first sheet. Returns "" on success or the error text (out is then empty).
std::string ReadFirstSheet(const XlsxSource& source, Sheet& out, const ReadLimits& limits = {},
                           ReadProgress* progress = nullptr);

// Decodes the _xHHHH_ escapes by which xlsx stores characters that XML cannot carry.
std::string DecodeXmlEscapes(std::string_view text);

// Error texts of the reader.
inline constexpr const char* kErrNotXlsx = "文件不是有效的xlsx格式的Excel文件";
inline constexpr const char* kErrXls =
    "不支持旧版.xls格式或加密的Excel文件，请另存为.xlsx格式后再导入";
inline constexpr const char* kErrTooLarge = "Excel文件内容过大，超出了导入的上限";
inline constexpr const char* kErrNoSheet = "Excel文件中没有工作表";
inline constexpr const char* kErrCorrupt = "Excel文件已损坏";

}  // namespace kv::excel
