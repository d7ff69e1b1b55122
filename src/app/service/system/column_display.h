#pragma once
// Exports and imports whose columns the column display settings decide (personnel, contracts,
// certificates, the per-person record kinds, training).
//
// Export: the settings rows of one record table give the columns (all of them for an import
// template, the shown ones otherwise, ordered by indexId), the kind's own table gives the
// widths by field key, and the rows go through a RowSource over the declared list row that
// resolves each column's field once (utils::FindFieldIndex) and writes utils::FormatExportValue.
//
//   auto cols = system::LoadExportColumns("training", req.IsTemplate, kWidths);
//   excel::ExportOptions o = excel::StandardExportStyle();
//   if (req.IsTemplate) o.RedFontFields = {"trainingId", "trainingName"};
//   auto ex = system::ColumnDisplayExporter(cols, std::move(rows), "training", std::move(o));
//   if (auto err = ex.ExportAndDownload(c); !err.empty()) return Fail(c, err);
//
// Import: title -> field key over every settings row of the table (shown or hidden; of two rows
// with one title the later in indexId order wins), field key -> title for the row messages.
//
//   auto map = system::LoadImportColumns("training");
//   std::vector<std::string> keys = map.HeaderFields(*sheet.Row(1));  // per sheet column

#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "app/dto/system/custom.h"
#include "common/excel/exporter.h"
#include "common/excel/xlsx_reader.h"
#include "common/utils/export_value.h"
#include "framework/dal/record.h"

namespace kv::service::system {

// One kind's export widths: a width per field key, every other column `fallback`.
struct ColumnWidths {
  std::vector<std::pair<std::string, double>> byField;
  double fallback = 15;

  ColumnWidths() = default;
  ColumnWidths(std::initializer_list<std::pair<std::string, double>> widths, double other = 15)
      : byField(widths), fallback(other) {}
  double Of(std::string_view field) const;
};

// One export column: its title, the field key that fills it and its width.
struct ExportColumn {
  std::string title;
  std::string field;
  double width = 15;
};

// The export columns of settings rows: every row for a template (less the fields of
// `templateExcluded`), the rows marked shown otherwise; stable-sorted by indexId.
std::vector<ExportColumn> ExportColumns(std::vector<dto::system::FieldShowStruct> rows,
                                        bool isTemplate, const ColumnWidths& widths,
                                        const std::vector<std::string>& templateExcluded = {});
// The same over the stored settings of the record table `tName`.
std::vector<ExportColumn> LoadExportColumns(const std::string& tName, bool isTemplate,
                                            const ColumnWidths& widths,
                                            const std::vector<std::string>& templateExcluded = {});

// Writes a cell value by its kind: a text as text, a number as number.
void WriteCell(const utils::CellValue& value, std::size_t column, excel::CellSink& sink);

// Rows of a declared record written cell by cell through utils::FormatExportValue. Bind
// resolves each column's field key once (JSON key with a capital, or its camel-case form); a
// key that names no field gives empty cells.
template <dal::Record T>
class DisplayRows : public excel::RowSource {
 public:
  explicit DisplayRows(std::vector<T> rows) : rows_(std::move(rows)) {}

  std::size_t Size() const override { return rows_.size(); }

  void Bind(const std::vector<std::string>& fieldNames) override {
    plan_.assign(fieldNames.size(), nullptr);
    for (std::size_t c = 0; c < fieldNames.size(); ++c) {
      int i = utils::FindFieldIndex(utils::FieldNames<T>(), fieldNames[c]);
      if (i >= 0) plan_[c] = dal::FieldFunctions<T, Cell>()[static_cast<std::size_t>(i)];
    }
  }

  void Write(std::size_t row, excel::CellSink& sink) const override {
    const T& r = rows_[row];
    for (std::size_t c = 0; c < plan_.size(); ++c) {
      if (plan_[c]) {
        plan_[c](r, c, sink);
      } else {
        sink.Empty(c);
      }
    }
  }

 private:
  struct Cell {
    template <std::size_t I>
    static void At(const T& r, std::size_t col, excel::CellSink& s) {
      WriteCell(utils::FormatExportValue(r.*(std::get<I>(T::kFields).member)), col, s);
    }
  };

  std::vector<T> rows_;
  std::vector<void (*)(const T&, std::size_t, excel::CellSink&)> plan_;
};

// An exporter with the columns' titles, keys and widths, the rows and the options set, named
// excel::ExportFileName(filePrefix); the caller sends it with ExportAndDownload.
template <dal::Record T>
excel::ExcelExporter ColumnDisplayExporter(const std::vector<ExportColumn>& columns,
                                           std::vector<T> rows, std::string_view filePrefix,
                                           excel::ExportOptions options) {
  std::vector<std::string> titles, fields;
  std::vector<double> widths;
  for (const auto& col : columns) {
    titles.push_back(col.title);
    fields.push_back(col.field);
    widths.push_back(col.width);
  }
  excel::ExcelExporter ex = excel::NewExcelExporter();
  ex.SetFileName(excel::ExportFileName(filePrefix)).SetOptions(std::move(options));
  ex.SetHeadersAndFields(std::move(titles), std::move(fields));
  ex.ColumnWidths = std::move(widths);
  ex.SetData(std::make_unique<DisplayRows<T>>(std::move(rows)));
  return ex;
}

// The two look-ups of an import over the settings rows of one record table.
class ImportColumnMap {
 public:
  ImportColumnMap() = default;
  // Rows in indexId order (as GetFieldShowList gives them); they are sorted stably again, so a
  // later indexId wins a title that two rows share.
  explicit ImportColumnMap(std::vector<dto::system::FieldShowStruct> rows);

  // The field key of a title, "" when no row carries it.
  std::string FieldOf(std::string_view title) const;
  // The title of a field key for messages: its display name, else the key itself.
  std::string TitleOf(std::string_view field) const;
  // Per sheet column of the header row, the field key of its trimmed title ("" for an empty
  // or unknown title).
  std::vector<std::string> HeaderFields(const excel::SheetRow& header) const;

 private:
  std::unordered_map<std::string, std::string> byTitle_, byField_;
};

ImportColumnMap LoadImportColumns(const std::string& tName);

// A row's cells, trimmed, under the field keys HeaderFields gave their columns; columns without
// a key and cells past the row's last value are left out (of two columns with one key the
// later counts).
std::map<std::string, std::string> ValuesByField(const excel::SheetRow& row,
                                                 const std::vector<std::string>& keys);

}  // namespace kv::service::system
