/*
 * Builds a one-sheet xlsx workbook with libxlsxwriter in an anonymous memory file and hands it
 * over as a readable object. Open must succeed first; Format then turns styles into library
 * formats that the write calls accept, and Close finishes the package and moves the descriptor
 * into an XlsxFile. Text goes through SanitizeCellText before it reaches the library. The write
 * calls share one scratch buffer, so a writer serves one thread at a time. Failures travel as
 * error texts, with an empty string for success, except that Format returns nullptr.
 */
#include "common/excel/xlsx_writer.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "common/excel/utf8.h"

namespace kv::excel {

namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at s[i]; returns its length, or 0 when it is malformed (then cp
// is undefined).
std::size_t DecodeUtf8(std::string_view s, std::size_t i, std::uint32_t& cp) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  // The bounds check sits here, so a sequence cut off by the end of the text counts as malformed
  // instead of reading past it.
  auto cont = [&](std::size_t k) { return k < s.size() && (b(k) & 0xC0) == 0x80; };
  unsigned char c = b(i);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  // Lead bytes C0 and C1 could only spell ASCII in two bytes, so the range starts at C2. Example:
  // C3 A9 gives (3 << 6) | 0x29 = U+00E9.
  if (c >= 0xC2 && c <= 0xDF && cont(i + 1)) {
    cp = ((c & 0x1Fu) << 6) | (b(i + 1) & 0x3Fu);
    return 2;
  }
  if (c >= 0xE0 && c <= 0xEF && cont(i + 1) && cont(i + 2)) {
    unsigned char c1 = b(i + 1);
    if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F)) return 0;  // overlong, surrogate
    cp = ((c & 0x0Fu) << 12) | ((c1 & 0x3Fu) << 6) | (b(i + 2) & 0x3Fu);
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
    unsigned char c1 = b(i + 1);
    // After F0, a second byte below 90 would be overlong; after F4, one above 8F would pass
    // U+10FFFF, the last code point.
    if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F)) return 0;
    cp =
        ((c & 0x07u) << 18) | ((c1 & 0x3Fu) << 12) | ((b(i + 2) & 0x3Fu) << 6) | (b(i + 3) & 0x3Fu);
    return 4;
  }
  return 0;
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A literal "_xHHHH_" at i, which a reader would take for an escaped character.
bool LooksLikeEscape(std::string_view s, std::size_t i) {
  return i + 7 <= s.size() && s[i] == '_' && s[i + 1] == 'x' && IsHex(s[i + 2]) &&
         IsHex(s[i + 3]) && IsHex(s[i + 4]) && IsHex(s[i + 5]) && s[i + 6] == '_';
}

// Accepts six hex digits with or without a leading '#', so "#FF8000" gives 0xFF8000. out is
// written only on success.
bool ParseColor(std::string_view text, lxw_color_t& out) {
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  if (text.size() != 6) return false;
  lxw_color_t v = 0;
  for (char c : text) {
    if (!IsHex(c)) return false;
    // IsHex has passed, so whatever sorts above '9' is a letter; OR with 0x20 lowers its case, and
    // 'F' becomes 'f' - 'a' + 10 = 15.
    v = v * 16 + static_cast<lxw_color_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  // libxlsxwriter reads 0 as "no colour"; black has its own value.
  out = v == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : v;
  return true;
}

// An empty or "general" word maps to NONE, which Format takes as nothing to set; an unknown word
// returns false and makes Format reject the whole style.
bool AlignH(std::string_view w, std::uint8_t& out) {
  if (w == "left")
    out = LXW_ALIGN_LEFT;
  else if (w == "center")
    out = LXW_ALIGN_CENTER;
  else if (w == "right")
    out = LXW_ALIGN_RIGHT;
  else if (w == "fill")
    out = LXW_ALIGN_FILL;
  else if (w == "justify")
    out = LXW_ALIGN_JUSTIFY;
  else if (w == "centerContinuous")
    out = LXW_ALIGN_CENTER_ACROSS;
  else if (w == "distributed")
    out = LXW_ALIGN_DISTRIBUTED;
  else if (w == "general" || w.empty())
    out = LXW_ALIGN_NONE;
  else
    return false;
  return true;
}

bool AlignV(std::string_view w, std::uint8_t& out) {
  if (w == "top")
    out = LXW_ALIGN_VERTICAL_TOP;
  else if (w == "center")
    out = LXW_ALIGN_VERTICAL_CENTER;
  else if (w == "bottom")
    out = LXW_ALIGN_VERTICAL_BOTTOM;
  else if (w == "justify")
    out = LXW_ALIGN_VERTICAL_JUSTIFY;
  else if (w == "distributed")
    out = LXW_ALIGN_VERTICAL_DISTRIBUTED;
  else if (w.empty())
    out = LXW_ALIGN_NONE;
  else
    return false;
  return true;
}

std::string Fail(lxw_error e) { return lxw_strerror(e); }

}  // namespace

// Returns either the caller's own view or a view of scratch, so the result lives only as long as
// whichever it points into, and the next call with the same scratch overwrites it. Malformed bytes
// and the noncharacters U+FFFE and U+FFFF become U+FFFD, and text over the limit is cut.
std::string_view SanitizeCellText(std::string_view text, std::string& scratch) {
  // One pass to learn whether anything must change; most texts leave it untouched.
  bool change = false;
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size() && !change;) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == '_' && LooksLikeEscape(text, i)) change = true;
      ++units;
      ++i;
      continue;
    }
    std::uint32_t cp;
    std::size_t n = DecodeUtf8(text, i, cp);
    if (n == 0 || cp == 0xFFFE || cp == 0xFFFF) change = true;
    units += cp >= 0x10000 ? 2 : 1;
    i += n ? n : 1;
  }
  // Code points never outnumber UTF-16 units, so a text needing no change and within the limit in
  // units satisfies the library's count too.
  if (!change && units <= kMaxCellChars) return text;

  // Both counts stay within the cell limit: the characters a reader sees (UTF-16 units) and
  // the code points libxlsxwriter counts in the text as written, escapes included.
  scratch.clear();
  std::size_t shown = 0, written = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::uint32_t cp;
    std::size_t n = DecodeUtf8(text, i, cp);
    if (n == 0) {
      cp = kReplacement;
      // Skips a single byte, so decoding resumes at the very next one and a valid character after
      // a bad byte survives.
      n = 1;
    } else if (cp == 0xFFFE || cp == 0xFFFF) {
      cp = kReplacement;
    }
    std::size_t u = cp >= 0x10000 ? 2 : 1;
    bool escape = cp == '_' && LooksLikeEscape(text, i);
    std::size_t w = escape ? 7 : 1;
    // Stops before a character that does not fit whole, so neither an escape nor a surrogate pair
    // is ever split.
    if (shown + u > kMaxCellChars || written + w > kMaxCellChars) break;
    if (escape) {
      // Only the underscore is escaped; the rest follows as plain characters. "_x0041_" is written
      // as "_x005F_x0041_", which counts 13 written but 7 shown.
      scratch += "_x005F_";
    } else {
      AppendUtf8(scratch, cp);
    }
    shown += u;
    written += w;
    i += n;
  }
  return scratch;
}

// Columns count from 1 here, and 0 or less gives an empty name. The letters have no zero digit,
// hence the minus 1 in both steps: 28 gives 'B' (27 % 26 = 1), then 27 / 26 = 1 gives 'A', so
// "AB".
std::string ColumnName(int column) {
  std::string out;
  while (column > 0) {
    int d = (column - 1) % 26;
    out.insert(out.begin(), static_cast<char>('A' + d));
    column = (column - 1) / 26;
  }
  return out;
}

// The size is reset along with the descriptor, so a moved-from file reads as empty.
XlsxFile::XlsxFile(XlsxFile&& o) noexcept : fd_(std::move(o.fd_)), size_(o.size_) { o.size_ = 0; }

XlsxFile& XlsxFile::operator=(XlsxFile&& o) noexcept {
  if (this != &o) {
    fd_ = std::move(o.fd_);
    size_ = o.size_;
    o.size_ = 0;
  }
  return *this;
}

// Reads at an explicit offset without moving a file position. May return fewer bytes than asked, 0
// at the end and -1 on failure.
long XlsxFile::Read(std::size_t offset, char* buf, std::size_t n) const {
  if (!fd_) return -1;
  for (;;) {
    ssize_t got = ::pread(fd_.Get(), buf, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

std::string XlsxFile::ReadAll(std::string& out) const {
  out.resize(size_);
  std::size_t done = 0;
  // Loops because one read may come back short. Reaching the end before size_ bytes is an error of
  // its own, for which errno is not set.
  while (done < size_) {
    long got = Read(done, out.data() + done, size_ - done);
    if (got <= 0) {
      out.clear();
      return got < 0 ? std::strerror(errno) : "unexpected end of file";
    }
    done += static_cast<std::size_t>(got);
  }
  return {};
}

XlsxWriter::~XlsxWriter() {
  // A workbook abandoned before Close still owns its formats and spill file.
  if (workbook_) {
    // workbook_close would have closed the constant-memory spill file; freeing does not.
    if (sheet_ && sheet_->optimize_tmpfile) {
      std::fclose(sheet_->optimize_tmpfile);
      sheet_->optimize_tmpfile = nullptr;
    }
    lxw_workbook_free(workbook_);
  }
}

std::string XlsxWriter::Open(std::string_view sheetName, const std::string& tmpdir) {
  fd_.Reset(::memfd_create("kv-xlsx", MFD_CLOEXEC));
  if (!fd_) return std::string("memfd_create: ") + std::strerror(errno);
  // libxlsxwriter wants a file name, and the memory file has none, so it gets the path of our
  // descriptor. fd_ keeps the contents alive once the library closes its own handle.
  std::string path = "/proc/self/fd/" + std::to_string(fd_.Get());
  tmpdir_ = tmpdir;
  lxw_workbook_options opts{};
  // Rows are spilled as writing moves on, so callers must write them in ascending order; an
  // earlier row can no longer be changed.
  opts.constant_memory = LXW_TRUE;
  opts.tmpdir = tmpdir_.empty() ? nullptr : tmpdir_.data();
  opts.use_zip64 = LXW_FALSE;
  workbook_ = workbook_new_opt(path.c_str(), &opts);
  if (!workbook_) return Fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
  std::string name(sheetName.empty() ? "Sheet1" : sheetName);
  if (lxw_error e = workbook_validate_sheet_name(workbook_, name.c_str()); e != LXW_NO_ERROR) {
    return Fail(e);
  }
  sheet_ = workbook_add_worksheet(workbook_, name.c_str());
  if (!sheet_) return Fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
  return {};
}

// Equal styles share one format. The workbook owns the returned pointer, which is invalid after
// Close.
lxw_format* XlsxWriter::Format(const CellStyle& s) {
  if (auto it = formats_.find(s); it != formats_.end()) return it->second;
  lxw_color_t fill = 0, font = 0, border = 0;
  std::uint8_t h = 0, v = 0;
  // Everything is parsed before a format is added, so a rejected style leaves nothing in the
  // workbook or the cache.
  if ((!s.fill.empty() && !ParseColor(s.fill, fill)) ||
      (!s.fontColor.empty() && !ParseColor(s.fontColor, font)) ||
      (!s.borderColor.empty() && !ParseColor(s.borderColor, border)) || !AlignH(s.alignH, h) ||
      !AlignV(s.alignV, v)) {
    return nullptr;
  }
  lxw_format* f = workbook_add_format(workbook_);
  if (!f) return nullptr;
  if (!s.fill.empty()) {
    format_set_pattern(f, LXW_PATTERN_SOLID);
    format_set_bg_color(f, fill);
  }
  if (!s.fontColor.empty()) format_set_font_color(f, font);
  if (s.fontSize > 0) format_set_font_size(f, s.fontSize);
  if (s.bold) format_set_bold(f);
  if (h != LXW_ALIGN_NONE) format_set_align(f, h);
  // Does not undo the horizontal setting: the library tells the two kinds apart by value and
  // stores them separately.
  if (v != LXW_ALIGN_NONE) format_set_align(f, v);
  if (!s.borderColor.empty()) {
    format_set_border(f, LXW_BORDER_THIN);
    format_set_border_color(f, border);
  }
  formats_.emplace(s, f);
  return f;
}

std::string XlsxWriter::SetRowHeight(std::uint32_t row, double points) {
  lxw_error e = worksheet_set_row(sheet_, row, points, nullptr);
  return e == LXW_NO_ERROR ? std::string() : Fail(e);
}

std::string XlsxWriter::SetColumnWidth(std::uint16_t column, double width) {
  lxw_error e = worksheet_set_column(sheet_, column, column, width, nullptr);
  return e == LXW_NO_ERROR ? std::string() : Fail(e);
}

std::string XlsxWriter::WriteString(std::uint32_t row, std::uint16_t column, std::string_view text,
                                    lxw_format* format) {
  std::string_view safe = SanitizeCellText(text, scratch_);
  lxw_error e;
  if (safe.empty()) {
    // libxlsxwriter drops an empty text without a format; a blank cell keeps the style.
    e = format ? worksheet_write_blank(sheet_, row, column, format) : LXW_NO_ERROR;
  } else {
    // An unchanged view need not end in a zero byte, which the library requires, so it is copied
    // into a reused buffer. Sanitized text already sits in scratch_.
    if (safe.data() != scratch_.data()) cstr_.assign(safe);
    e = worksheet_write_string(sheet_, row, column,
                               safe.data() == scratch_.data() ? scratch_.c_str() : cstr_.c_str(),
                               format);
  }
  return e == LXW_NO_ERROR ? std::string() : Fail(e);
}

std::string XlsxWriter::WriteNumber(std::uint32_t row, std::uint16_t column, double value,
                                    lxw_format* format) {
  // A cell cannot hold NaN or infinity as a number; it becomes a blank that keeps its style.
  if (!std::isfinite(value)) return WriteString(row, column, {}, format);
  lxw_error e = worksheet_write_number(sheet_, row, column, value, format);
  return e == LXW_NO_ERROR ? std::string() : Fail(e);
}

std::string XlsxWriter::WriteBool(std::uint32_t row, std::uint16_t column, bool value,
                                  lxw_format* format) {
  lxw_error e = worksheet_write_boolean(sheet_, row, column, value ? 1 : 0, format);
  return e == LXW_NO_ERROR ? std::string() : Fail(e);
}

std::string XlsxWriter::MergeRow(std::uint32_t row, std::uint16_t firstColumn,
                                 std::uint16_t lastColumn, std::string_view text,
                                 lxw_format* format) {
  // Copied to gain the terminating zero. The library refuses to merge a single cell, so lastColumn
  // must differ from firstColumn.
  std::string safe(SanitizeCellText(text, scratch_));
  lxw_error e =
      worksheet_merge_range(sheet_, row, firstColumn, row, lastColumn, safe.c_str(), format);
  return e == LXW_NO_ERROR ? std::string() : Fail(e);
}

std::string XlsxWriter::Close(XlsxFile& out) {
  if (!workbook_) return "workbook not open";
  lxw_error e = workbook_close(workbook_);
  // workbook_close frees the workbook even when it fails, so the pointers and cached formats are
  // dropped before the error is checked, and the destructor has nothing left to free.
  workbook_ = nullptr;
  sheet_ = nullptr;
  formats_.clear();
  if (e != LXW_NO_ERROR) return Fail(e);
  struct stat st;
  // The size is final only now that the library has written the whole package.
  if (::fstat(fd_.Get(), &st) != 0) return std::strerror(errno);
  out = XlsxFile();
  out.fd_ = std::move(fd_);
  out.size_ = static_cast<std::size_t>(st.st_size);
  return {};
}

}  // namespace kv::excel
