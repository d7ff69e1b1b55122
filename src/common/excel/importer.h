#pragma once
// The frame every spreadsheet import shares:
//   - ImportFile keeps the uploaded workbook under the configured tempPath for the length of
//     the request, under a name no other request shares, and removes it on every path;
//   - ImportColumns finds the columns of an import-row record by the titles its declaration
//     gives its fields, in the header row;
//   - ReadImportRows turns the rows below the header into such records, with their sheet row
//     numbers;
//   - ImportErrors collects the row messages, numbered and joined by "<br/>" into the one
//     failure text; the values put into messages are HTML-escaped (the front end shows the
//     text as HTML), the separators are not;
//   - InsertAll stores the accepted rows in one transaction, so an import stores all or nothing.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/excel/xlsx_reader.h"
#include "framework/dal/db.h"
#include "framework/dal/record.h"

namespace kv::excel {

// An uploaded workbook stored as prefix + a unique file name ("import-XXXXXX.xlsx"); the
// prefix is the configured tempPath, which ends with a separator. Removed at destruction.
}  // namespace kv::excel
namespace kv::web {
struct UploadedFile;
}
namespace kv::excel {

class ImportFile {
 public:
  ImportFile(std::string_view prefix, std::string_view content);
  // Takes a received form file: a spooled one is moved to the stored name, not copied.
  ImportFile(std::string_view prefix, const web::UploadedFile& upload);
  ~ImportFile();
  ImportFile(const ImportFile&) = delete;
  ImportFile& operator=(const ImportFile&) = delete;

  // The stored file; empty when it could not be stored.
  const std::string& Path() const { return path_; }
  // Reads the first sheet. Returns "" or the error text (also when storing had failed, which
  // leaves progress->opened false).
  std::string Read(Sheet& out, const ReadLimits& limits = {},
                   ReadProgress* progress = nullptr) const;

 private:
  void Store(std::string_view prefix, std::string_view content);
  std::string path_;
  std::string saveError_;
};

// Trims white space (as Unicode defines it: blanks, tabs, line breaks, U+3000, ...) at both
// ends.
std::string_view TrimSpace(std::string_view text);
// True when the text is empty or white space only.
inline bool IsBlank(std::string_view text) { return TrimSpace(text).empty(); }

// & < > " ' as HTML entities.
std::string HtmlEscape(std::string_view text);

// An argument of ImportMessage: an integer, or a text that is HTML-escaped when it is put in.
class MessageArg {
 public:
  template <typename I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
      MessageArg(I v)
      : isInt_(true), int_(static_cast<std::int64_t>(v)) {}  // NOLINT
  MessageArg(std::string_view s) : text_(s) {}               // NOLINT
  MessageArg(const std::string& s) : text_(s) {}             // NOLINT
  MessageArg(const char* s) : text_(s) {}                    // NOLINT

  bool isInt_ = false;
  std::int64_t int_ = 0;
  std::string_view text_;
};

// Fills %d and %s in order (%% is a percent sign). Texts are HTML-escaped unless raw.
std::string FormatMessage(std::string_view format, std::initializer_list<MessageArg> args,
                          bool raw = false);

// A message that shows values from the uploaded file, e.g.
// ImportMessage("第 %d 行的用户账号 %s 已存在！", row.number, account).
template <typename... A>
std::string ImportMessage(std::string_view format, const A&... args) {
  return FormatMessage(format, {MessageArg(args)...});
}

class ImportErrors {
 public:
  // Messages beyond this many are counted but not kept: a sparse sheet with a value in its
  // last row would otherwise give a million messages and a reply of many megabytes.
  static constexpr std::size_t kMaxListed = 100;

  // A message made by ImportMessage.
  void Add(std::string message) {
    if (messages_.size() < kMaxListed) messages_.push_back(std::move(message));
    ++total_;
  }
  template <typename... A>
  requires(sizeof...(A) > 0) void Add(std::string_view format, const A&... args) {
    if (messages_.size() >= kMaxListed) {
      ++total_;
      return;
    }
    Add(ImportMessage(format, args...));
  }
  bool Empty() const { return total_ == 0; }
  // Every message added, also those not kept.
  std::size_t Count() const { return total_; }
  // The first kMaxListed messages.
  const std::vector<std::string>& Messages() const { return messages_; }

  // The failure text: each kept message numbered from 1 through itemFormat (its %d the number,
  // its %s the message), joined by "<br/>", followed by "<br/>……" when messages were left out,
  // and put with the total count into outerFormat (%d, then %s).
  std::string Text(std::string_view outerFormat, std::string_view itemFormat = "%d、%s") const;

 private:
  std::vector<std::string> messages_;
  std::size_t total_ = 0;
};

// The standard refusals of an import's rows: their messages (ImportErrors::Text) and no row to
// store.
inline constexpr const char* kErrImportRows = "导入失败，共 %d 条数据错误：<br/>%s";
inline constexpr const char* kErrNoValidRows = "没有有效数据需要导入！";

// The end of an import whose rows were all checked: the rows' messages, else no row to store,
// else store() (returning the number stored into *stored) and the failure it throws as
// "导入失败：" and its text; "" once stored.
template <typename Error, typename Rows, typename Store>
std::string StoreCheckedRows(const ImportErrors& errors, const Rows& rows, std::int64_t* stored,
                             Store&& store) {
  if (!errors.Empty()) return errors.Text(kErrImportRows);
  if (rows.empty()) return kErrNoValidRows;
  try {
    *stored = store();
  } catch (const Error& e) {
    return std::string("导入失败：") + e.what();
  }
  return "";
}

// How header cells are matched with the declared titles.
struct HeaderMatch {
  bool trim = true;      // compare the cell trimmed of white space (else exactly)
  bool lastWins = true;  // of several cells with one title the last counts (else the first)
};

// The sheet columns of the fields of an import-row record T, found by the export titles of
// its declaration in the header row. A field is named by its JSON key (its column when it has
// none), as in the export engine.
template <dal::Record T>
class ImportColumns {
 public:
  ImportColumns(const SheetRow* header, HeaderMatch match = {}) {
    cols_.fill(-1);
    if (!header) return;
    const auto& fields = dal::Meta<T>::Fields();
    for (std::size_t c = 0; c < header->cells.size(); ++c) {
      std::string_view cell = header->cells[c];
      if (match.trim) cell = TrimSpace(cell);
      if (cell.empty()) continue;
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].title.empty() || fields[i].title != cell) continue;
        if (cols_[i] < 0 || match.lastWins) cols_[i] = static_cast<int>(c);
      }
    }
  }

  // The column (0 for A) of a field, or -1 when its title is not in the header.
  int Column(std::string_view fieldName) const {
    const auto& fields = dal::Meta<T>::Fields();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      std::string_view name = fields[i].json.empty() ? fields[i].column : fields[i].json;
      if (name == fieldName) return cols_[i];
    }
    return -1;
  }
  bool Has(std::string_view fieldName) const { return Column(fieldName) >= 0; }
  int ColumnAt(std::size_t fieldIndex) const { return cols_[fieldIndex]; }

 private:
  std::array<int, dal::Meta<T>::N> cols_;
};

// The record with each of its text members trimmed of white space.
template <dal::Record T>
T TrimmedTexts(T record) {
  dal::ForEachField<T>([&](const auto& f) {
    using M = typename std::remove_cvref_t<decltype(f)>::Member;
    if constexpr (std::is_same_v<M, std::string>) {
      std::string& v = record.*(f.member);
      v = std::string(TrimSpace(v));
    }
  });
  return record;
}

// The text member of the record whose JSON key is `key`; nullopt when it has none. The cell
// lookup the row rules take, over an import-row record.
template <dal::Record T>
std::optional<std::string> TextByKey(const T& record, std::string_view key) {
  std::optional<std::string> out;
  dal::ForEachField<T>([&](const auto& f) {
    using M = typename std::remove_cvref_t<decltype(f)>::Member;
    if constexpr (std::is_same_v<M, std::string>) {
      if (!out && f.json == key) out = record.*(f.member);
    }
  });
  return out;
}

// True when every cell of the row is empty or white space.
inline bool IsBlankRow(const SheetRow& row) {
  for (const auto& cell : row.cells) {
    if (!IsBlank(cell)) return false;
  }
  return true;
}

// The column (0 for A) of the header cell whose trimmed text is `title`, the last one when
// several are; -1 when none is. For imports whose fixed titles are no declared record's.
inline int ColumnTitled(const SheetRow& header, std::string_view title) {
  int found = -1;
  for (std::size_t c = 0; c < header.cells.size(); ++c) {
    if (TrimSpace(header.cells[c]) == title) found = static_cast<int>(c);
  }
  return found;
}

template <dal::Record T>
struct ImportRow {
  int number = 0;     // the sheet's own row number (header = 1), the one messages show the user
  bool blank = true;  // every cell of the sheet row is empty or white space
  T record{};         // the text fields whose titles the header holds, as the cells hold them
};

// The rows below the header (row 1) up to the last row holding a value, in sheet order, each
// handed to fn(const ImportRow<T>&). With keepAbsentRows, a row without any value between them
// is an item too (blank, empty record); otherwise only rows the sheet holds are items. Absent
// rows cost no memory each, so a sheet with one value in its last row stays cheap. Text
// members (std::string) of T are filled; members of other types stay as they are, for the
// handler to convert.
template <dal::Record T, typename Fn>
void ForEachImportRow(const Sheet& sheet, const ImportColumns<T>& columns, bool keepAbsentRows,
                      Fn&& fn) {
  ImportRow<T> absent{0, true, T{}};
  int next = 2;
  for (const auto& r : sheet.rows) {
    if (r.number < 2) continue;
    if (keepAbsentRows) {
      for (; next < r.number; ++next) {
        absent.number = next;
        fn(static_cast<const ImportRow<T>&>(absent));
      }
    }
    ImportRow<T> item;
    item.number = r.number;
    item.blank = true;
    for (const auto& cell : r.cells) {
      if (!IsBlank(cell)) {
        item.blank = false;
        break;
      }
    }
    std::size_t i = 0;
    dal::ForEachField<T>([&](const auto& f) {
      using M = typename std::remove_cvref_t<decltype(f)>::Member;
      int col = columns.ColumnAt(i++);
      if constexpr (std::is_same_v<M, std::string>) {
        if (col >= 0) item.record.*(f.member) = r.Cell(static_cast<std::size_t>(col));
      }
    });
    fn(static_cast<const ImportRow<T>&>(item));
    next = r.number + 1;
  }
}

// ForEachImportRow collected into a list (for imports that look at the rows more than once).
template <dal::Record T>
std::vector<ImportRow<T>> ReadImportRows(const Sheet& sheet, const ImportColumns<T>& columns,
                                         bool keepAbsentRows) {
  std::vector<ImportRow<T>> out;
  ForEachImportRow(sheet, columns, keepAbsentRows,
                   [&](const ImportRow<T>& item) { out.push_back(item); });
  return out;
}

// Inserts every record in one transaction and returns the count; the first failing insert
// throws dal::DbError and nothing is stored.
template <dal::Table T>
std::int64_t InsertAll(dal::Db& db, const std::vector<T>& records) {
  dal::Tx tx = db.Begin();
  std::int64_t n = 0;
  for (const auto& r : records) {
    dal::Insert(tx, r);
    ++n;
  }
  tx.Commit();
  return n;
}

}  // namespace kv::excel
