/*
 * Turns column settings rows into the ordered columns of an export and into the look-ups of an
 * import. Both sides sort the rows by IndexId first, which sets the column order of an export and
 * decides which row wins a shared title in an import. An import builds the map, translates the
 * header row with HeaderFields, then hands those keys to ValuesByField for each data row, where
 * cells and keys are matched by position.
 */
#include "app/service/system/column_display.h"

#include <algorithm>

#include "app/service/system/field_show_service.h"
#include "common/excel/importer.h"

namespace kv::service::system {

namespace {

void SortByIndex(std::vector<dto::system::FieldShowStruct>& rows) {
  // Stable, so rows with the same IndexId keep the order they were read in.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.IndexId < b.IndexId; });
}

}  // namespace

double ColumnWidths::Of(std::string_view field) const {
  // The first matching entry wins if a field is listed twice.
  for (const auto& [name, width] : byField) {
    if (name == field) return width;
  }
  return fallback;
}

std::vector<ExportColumn> ExportColumns(std::vector<dto::system::FieldShowStruct> rows,
                                        bool isTemplate, const ColumnWidths& widths,
                                        const std::vector<std::string>& templateExcluded) {
  SortByIndex(rows);
  std::vector<ExportColumn> out;
  for (auto& r : rows) {
    if (isTemplate) {
      if (std::find(templateExcluded.begin(), templateExcluded.end(), r.FieldName) !=
          templateExcluded.end()) {
        continue;
      }
    } else if (!r.IsShow) {
      continue;
    }
    // The width is looked up first because the next statement moves FieldName out of the row.
    double width = widths.Of(r.FieldName);
    out.push_back({std::move(r.FName), std::move(r.FieldName), width});
  }
  return out;
}

std::vector<ExportColumn> LoadExportColumns(const std::string& tName, bool isTemplate,
                                            const ColumnWidths& widths,
                                            const std::vector<std::string>& templateExcluded) {
  return ExportColumns(NewFieldShowService().GetFieldShowList(tName), isTemplate, widths,
                       templateExcluded);
}

void WriteCell(const utils::CellValue& value, std::size_t column, excel::CellSink& sink) {
  std::visit(
      [&](const auto& v) {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, std::string>) {
          sink.Text(column, v);
        } else {
          // Numbers of each kind go out as double, which holds integers exactly up to 2^53.
          sink.Number(column, static_cast<double>(v));
        }
      },
      value);
}

ImportColumnMap::ImportColumnMap(std::vector<dto::system::FieldShowStruct> rows) {
  SortByIndex(rows);
  for (const auto& r : rows) {
    // Assignment overwrites: one title at IndexId 2 and 5 ends up with the field of 5. A repeated
    // field key follows the same rule.
    byTitle_[r.FName] = r.FieldName;
    byField_[r.FieldName] = r.FName;
  }
}

std::string ImportColumnMap::FieldOf(std::string_view title) const {
  auto it = byTitle_.find(std::string(title));
  return it == byTitle_.end() ? std::string() : it->second;
}

std::string ImportColumnMap::TitleOf(std::string_view field) const {
  auto it = byField_.find(std::string(field));
  if (it == byField_.end() || it->second.empty()) return std::string(field);
  return it->second;
}

std::vector<std::string> ImportColumnMap::HeaderFields(const excel::SheetRow& header) const {
  std::vector<std::string> out;
  out.reserve(header.cells.size());
  for (const auto& cell : header.cells) {
    std::string_view title = excel::TrimSpace(cell);
    // An entry is pushed even without a match, which keeps position c here equal to sheet column c
    // for ValuesByField.
    out.push_back(title.empty() ? std::string() : FieldOf(title));
  }
  return out;
}

ImportColumnMap LoadImportColumns(const std::string& tName) {
  return ImportColumnMap(NewFieldShowService().GetFieldShowList(tName));
}

std::map<std::string, std::string> ValuesByField(const excel::SheetRow& row,
                                                 const std::vector<std::string>& keys) {
  std::map<std::string, std::string> values;
  // The loop ends with the shorter of the two, so rows shorter or longer than the header stay
  // within bounds.
  for (std::size_t c = 0; c < row.cells.size() && c < keys.size(); ++c) {
    if (!keys[c].empty()) values[keys[c]] = std::string(excel::TrimSpace(row.cells[c]));
  }
  return values;
}

}  // namespace kv::service::system
