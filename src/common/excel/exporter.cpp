/*
 * Turns titles and rows into one worksheet, delivered as a file, as bytes or as a streamed reply.
 * Export does the building: styles, an optional title row, the header row, column widths, then the
 * data, which the row source writes cell by cell through WriterSink. The other two outputs start
 * from its result. Data and titles must be set beforehand; SetAutoHeadersFromStruct can derive the
 * titles, but needs the data and the options first. A writer error ends the build and comes back
 * as text.
 */
#include "common/excel/exporter.h"

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "framework/web/context.h"
#include "framework/web/static_files.h"

namespace kv::excel {

namespace {

constexpr const char* kXlsxType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
constexpr const char* kErrStyle = "创建Excel样式失败";
constexpr std::size_t kChunk = 256 * 1024;

std::string BufferError(const std::string& e) { return "写入Excel缓冲区失败: " + e; }

// Passes the typed cells of a row source on to the workbook writer. Export sets row and format
// before each row; the row source knows only column numbers.
class WriterSink : public CellSink {
 public:
  explicit WriterSink(XlsxWriter& w) : w_(w) {}
  std::uint32_t row = 0;
  lxw_format* format = nullptr;
  std::string error;

  void Text(std::size_t c, std::string_view v) override {
    Keep(w_.WriteString(row, Col(c), v, format));
  }
  void Number(std::size_t c, double v) override { Keep(w_.WriteNumber(row, Col(c), v, format)); }
  void Bool(std::size_t c, bool v) override { Keep(w_.WriteBool(row, Col(c), v, format)); }
  // Writes an empty text with the row's format instead of skipping the cell, so the style is
  // passed on for blanks too.
  void Empty(std::size_t c) override { Keep(w_.WriteString(row, Col(c), {}, format)); }

 private:
  static std::uint16_t Col(std::size_t c) { return static_cast<std::uint16_t>(c); }
  void Keep(std::string e) {
    // Cell calls return nothing, so the first error is held here until Export looks at it after
    // the row; later ones do not overwrite it.
    if (error.empty() && !e.empty()) error = std::move(e);
  }
  XlsxWriter& w_;
};

}  // namespace

void CellSink::Json(std::size_t column, const nlohmann::json& v) {
  switch (v.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      Empty(column);
      break;
    case nlohmann::json::value_t::string:
      Text(column, v.get_ref<const std::string&>());
      break;
    case nlohmann::json::value_t::boolean:
      Bool(column, v.get<bool>());
      break;
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      // Integers are converted to double as well, which is exact up to 2^53.
      Number(column, v.get<double>());
      break;
    default:
      Text(column, v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
}

void detail::JsonRows::Write(std::size_t row, CellSink& sink) const {
  const nlohmann::json& r = rows_[row];
  // Each bound name yields one cell even if its key is missing, which keeps the values under their
  // titles.
  for (std::size_t c = 0; c < names_.size(); ++c) {
    if (!r.is_object()) {
      sink.Empty(c);
      continue;
    }
    auto it = r.find(names_[c]);
    if (it == r.end()) {
      sink.Empty(c);
    } else {
      sink.Json(c, *it);
    }
  }
}

ExportOptions StandardExportStyle() {
  ExportOptions o;
  o.HeaderRowHeight = 20;
  o.DataRowHeight = 18;
  o.HeaderFontSize = 12;
  o.DataFontSize = 12;
  o.HeaderBgColor = "#E7E7ED";
  o.HeaderFontColor = "#000000";
  o.DataBgColorEven = "#F2F2F2";
  o.DataBgColorOdd = "#FFFFFF";
  // The single entry covers the first column only; the others fall back to DefaultColumnWidth,
  // here 15. An exporter with its own ColumnWidths ignores both.
  o.ColumnWidths = {20};
  o.DefaultColumnWidth = 15;
  o.EnableStripe = true;
  o.DataAlignH = "center";
  o.DataAlignV = "center";
  return o;
}

std::string ExportFileName(std::string_view kind) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  return std::string(kind) + "_" + std::to_string(ms);
}

std::string AttachmentDisposition(std::string_view name) {
  return web::AttachmentDisposition(std::string(name) + ".xlsx");
}

ExcelExporter NewExcelExporter() { return ExcelExporter(); }

ExcelExporter& ExcelExporter::SetAutoHeadersFromStruct() {
  if (!data_) return *this;
  std::vector<DeclaredColumn> declared = data_->Declared();
  if (declared.empty()) return *this;
  std::vector<std::string> headers, fields;
  std::vector<double> widths;
  // Exclusions and the default width are read now, not in Export, so options set after this call
  // do not change the chosen columns.
  const auto& excluded = Options.ExcludeFields;
  for (const auto& d : declared) {
    if (d.title.empty()) continue;
    if (std::find(excluded.begin(), excluded.end(), d.name) != excluded.end()) continue;
    headers.emplace_back(d.title);
    fields.emplace_back(d.name);
    widths.push_back(d.width > 0 ? d.width : Options.DefaultColumnWidth);
  }
  // The lists were filled in step, so one index means the same column in all three. They replace
  // earlier values even when no field was left, in which case Export answers kErrNoHeaders.
  Headers = std::move(headers);
  FieldNames = std::move(fields);
  ColumnWidths = std::move(widths);
  return *this;
}

std::string ExcelExporter::Export(XlsxFile& out) {
  if (!data_) return kErrNoData;
  if (Headers.empty() || FieldNames.empty()) return kErrNoHeaders;

  XlsxWriter w;
  if (std::string e = w.Open(SheetName); !e.empty()) return BufferError(e);
  const std::size_t columns = Headers.size();
  // Headers is not empty at this point, so columns - 1 cannot wrap. This is an index: five titles
  // give 4, a single one gives 0.
  const auto lastCol = static_cast<std::uint16_t>(std::min<std::size_t>(columns - 1, 0xFFFF));

  // A reference, so the alignments filled in below stay in Options for later exports.
  ExportOptions& o = Options;
  if (o.HeaderAlignH.empty()) o.HeaderAlignH = "center";
  if (o.HeaderAlignV.empty()) o.HeaderAlignV = "center";
  if (o.DataAlignH.empty()) o.DataAlignH = "left";
  if (o.DataAlignV.empty()) o.DataAlignV = "center";

  CellStyle header;
  header.fill = o.HeaderBgColor;
  header.fontColor = o.HeaderFontColor;
  header.fontSize = o.HeaderFontSize;
  header.bold = true;
  header.alignH = o.HeaderAlignH;
  header.alignV = o.HeaderAlignV;
  header.borderColor = "000000";
  // Copied once the header style is complete, so required titles differ in font colour alone.
  CellStyle required = header;
  required.fontColor = "#FF0000";
  CellStyle dataOdd;
  dataOdd.fill = o.DataBgColorOdd;
  dataOdd.fontSize = o.DataFontSize;
  dataOdd.alignH = o.DataAlignH;
  dataOdd.alignV = o.DataAlignV;
  dataOdd.borderColor = "CCCCCC";
  CellStyle dataEven = dataOdd;
  dataEven.fill = o.DataBgColorEven;

  lxw_format* headerFmt = w.Format(header);
  lxw_format* requiredFmt = w.Format(required);
  lxw_format* oddFmt = w.Format(dataOdd);
  lxw_format* evenFmt = w.Format(dataEven);
  if (!headerFmt || !requiredFmt || !oddFmt || !evenFmt) return kErrStyle;

  std::uint32_t headerRow = 0;
  if (!Title.empty()) {
    CellStyle title;
    title.bold = true;
    // With StandardExportStyle the title gets size 1.2 * 12 = 14.4 and a row height of 1.5 * 20 =
    // 30.
    title.fontSize = 1.2 * o.HeaderFontSize;
    title.alignH = "center";
    title.alignV = "center";
    lxw_format* titleFmt = w.Format(title);
    if (!titleFmt) return kErrStyle;
    if (std::string e = w.SetRowHeight(0, 1.5 * o.HeaderRowHeight); !e.empty())
      return BufferError(e);
    // A single column is not a range that can be merged.
    std::string e = lastCol == 0 ? w.WriteString(0, 0, Title, titleFmt)
                                 : w.MergeRow(0, 0, lastCol, Title, titleFmt);
    if (!e.empty()) return BufferError(e);
    // The title occupies row 0, so the column titles move to row 1 and the data starts at row 2.
    headerRow = 1;
  }

  if (std::string e = w.SetRowHeight(headerRow, o.HeaderRowHeight); !e.empty())
    return BufferError(e);
  // The set holds views into RedFontFields, which must not change while it is in use.
  std::unordered_set<std::string_view> red(o.RedFontFields.begin(), o.RedFontFields.end());
  for (std::size_t i = 0; i < columns; ++i) {
    bool isRed = i < FieldNames.size() && red.count(FieldNames[i]) > 0;
    std::string e = w.WriteString(headerRow, static_cast<std::uint16_t>(i), Headers[i],
                                  isRed ? requiredFmt : headerFmt);
    if (!e.empty()) return BufferError(e);
  }

  // The two lists are not mixed. With three columns, an own list of {10, 12} leaves the third
  // width unset, while an options list of {20} gives the second and third the default width.
  const std::vector<double>& widths = ColumnWidths.empty() ? o.ColumnWidths : ColumnWidths;
  for (std::size_t i = 0; i < columns; ++i) {
    double width;
    if (i < widths.size()) {
      width = widths[i];
    } else if (ColumnWidths.empty()) {
      width = o.DefaultColumnWidth;
    } else {
      break;  // columns beyond the exporter's own list keep the sheet's default
    }
    if (std::string e = w.SetColumnWidth(static_cast<std::uint16_t>(i), width); !e.empty()) {
      return BufferError(e);
    }
  }

  // Headers decides the number of columns. Surplus field names are dropped, and titles without one
  // get an empty name, which a record source writes as empty cells.
  std::vector<std::string> names(columns);
  for (std::size_t i = 0; i < columns && i < FieldNames.size(); ++i) names[i] = FieldNames[i];
  // Must come before the first Write: the record, JSON and map sources loop over the names bound
  // here and would otherwise write no cells.
  data_->Bind(names);
  WriterSink sink(w);
  const std::size_t rows = data_->Size();
  for (std::size_t i = 0; i < rows; ++i) {
    // Computed in 64 bits so the limit can be tested before narrowing. With a title, i = 0 gives
    // row 2; without one, row 1.
    std::uint64_t row = headerRow + 1 + static_cast<std::uint64_t>(i);
    if (row > 0xFFFFFFFFu) return BufferError("too many rows");
    sink.row = static_cast<std::uint32_t>(row);
    if (std::string e = w.SetRowHeight(sink.row, o.DataRowHeight); !e.empty())
      return BufferError(e);
    // i counts from 0, so the first data row takes the odd style and the second, i = 1, the even
    // one. Without striping all rows use the odd style.
    sink.format = o.EnableStripe && i % 2 == 1 ? evenFmt : oddFmt;
    data_->Write(i, sink);
    if (!sink.error.empty()) return BufferError(sink.error);
  }

  if (std::string e = w.Close(out); !e.empty()) return BufferError(e);
  return {};
}

std::string ExcelExporter::ExportToBytes(std::string& out) {
  XlsxFile file;
  if (std::string e = Export(file); !e.empty()) return e;
  if (std::string e = file.ReadAll(out); !e.empty()) return BufferError(e);
  return {};
}

std::string ExcelExporter::ExportAndDownload(web::Context& c) {
  // Shared because the content provider below keeps a copy, which holds the workbook in memory
  // until the provider itself is destroyed.
  auto file = std::make_shared<XlsxFile>();
  if (std::string e = Export(*file); !e.empty()) return e;
  // The body is streamed from the in-memory file after the handler returns; a failed send
  // ends the connection.
  const std::size_t size = file->size();
  c.res.set_content_provider(
      size, kXlsxType, [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        // The server calls again with a new offset until the whole size is sent. With full reads,
        // 600 KiB goes out as 256, 256 and 88 KiB, so the buffer stays small whatever the file
        // size.
        std::vector<char> buf(std::min(length, kChunk));
        long got = file->Read(offset, buf.data(), buf.size());
        // Nothing read before the promised size is reached counts as a failure, since the
        // announced length could no longer be met.
        if (got <= 0) return false;
        return sink.write(buf.data(), static_cast<std::size_t>(got));
      });
  c.Status(200);
  c.SetHeader("Content-Type", kXlsxType);
  c.SetHeader("Content-Disposition", AttachmentDisposition(FileName));
  // Browser scripts on another origin can read Content-Disposition, and so the file name, only
  // when it is exposed this way.
  c.SetHeader("Access-Control-Expose-Headers", "Content-Disposition");
  return {};
}

}  // namespace kv::excel
