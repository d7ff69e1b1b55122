#pragma once
// The import of every record kind, written once: the kind's fixed titles, the other values by
// the column display settings, the kind's rules and hooks per row, one transaction for the rows.
// Included by the record-kind handlers (record_kind_controller_impl.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/service/rsda/record_kind_service.h"
#include "app/service/system/column_display.h"
#include "common/excel/importer.h"
#include "common/utils/export_value.h"
#include "common/utils/parse_date.h"

namespace kv::service::rsda {

namespace record_import {

using excel::kErrNoValidRows;
inline constexpr const char* kErrRows = excel::kErrImportRows;
inline constexpr const char* kErrBatch = "导入失败：%s";

// Sets a wire-form field from an import cell: texts as they are, dates and date-times through
// utils::ParseDate (unreadable: none), truth values true exactly for "是", exact decimals by
// Decimal::Parse (unreadable: 0; a kind that refuses them checks the cell). Other member types
// are the kind's.
template <typename M>
void AssignCell(M& member, const std::string& text) {
  if constexpr (std::is_same_v<M, std::string>) {
    member = text;
  } else if constexpr (std::is_same_v<M, datetime::Date>) {
    auto t = utils::ParseDate(text);
    member = t ? datetime::Date(*t) : datetime::Date();
  } else if constexpr (std::is_same_v<M, datetime::Datetime>) {
    auto t = utils::ParseDate(text);
    member = t ? datetime::Datetime(*t) : datetime::Datetime();
  } else if constexpr (std::is_same_v<M, bool>) {
    member = text == "是";
  } else if constexpr (std::is_same_v<M, Decimal>) {
    auto d = Decimal::Parse(text);
    member = d ? *d : Decimal();
  }
}

// The cell writer of each wire-form field (dal::FieldFunctions).
template <dal::Record W>
struct CellAssigner {
  template <std::size_t I>
  static void At(W& w, const std::string& text) {
    AssignCell(w.*(std::get<I>(W::kFields).member), text);
  }
};

// The refusal of a header that lacks one of the kind's fixed titles (the first missing one in
// the kind's order), else "".
template <typename Required>
std::string MissingTitle(const excel::ImportColumns<Required>& required) {
  const auto& fields = dal::Meta<Required>::Fields();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (required.ColumnAt(i) < 0) {
      return "Excel表头中未找到“" + std::string(fields[i].title) + "”这一列！";
    }
  }
  return "";
}

// Per sheet column, the wire-form field's cell writer its field key names (nullptr for none),
// resolved once for the sheet.
template <typename Wire>
std::vector<void (*)(Wire&, const std::string&)> CellWriters(const std::vector<std::string>& keys) {
  std::vector<void (*)(Wire&, const std::string&)> assign(keys.size(), nullptr);
  for (std::size_t col = 0; col < keys.size(); ++col) {
    int fi = utils::FindFieldIndex(utils::FieldNames<Wire>(), keys[col]);
    if (fi < 0) continue;
    assign[col] = dal::FieldFunctions<Wire, CellAssigner<Wire>>()[static_cast<std::size_t>(fi)];
  }
  return assign;
}

// The presence check of a data row: its required cells trimmed, the kind's presence rules
// (values, the person) in order, then its own row check; the first failure's message, or "".
template <typename K>
std::string PresenceMessage(dal::Db& db, typename K::ImportRequired cells, int row,
                            typename K::ImportContext& context) {
  cells = excel::TrimmedTexts(std::move(cells));
  if (auto fault = K::Rules().FirstFault(
          db, [&](std::string_view key) { return excel::TextByKey(cells, key); },
          service::rules::kPresence)) {
    return fault->AtRow(row);
  }
  return K::ImportRowCheck(db, cells, row, context);
}

// The stored rows, or the refusal of the insert that failed: the kind's wording for it (under
// its sheet row), else the database's text.
template <typename K>
std::string StoreRows(const RecordKindService<K>& svc, const std::vector<typename K::Wire>& kept,
                      const std::vector<int>& keptRows, std::int64_t* stored) {
  try {
    *stored = svc.BatchCreate(kept);
  } catch (const BatchInsertError& e) {
    std::string refusal = K::DbRefusal(e, kept[e.index], KindWrite::Import, keptRows[e.index]);
    if (refusal.empty()) return excel::ImportMessage(kErrBatch, std::string_view(e.what()));
    excel::ImportErrors one;
    one.Add(std::move(refusal));
    return one.Text(kErrRows);
  } catch (const dal::DbError& e) {
    return excel::ImportMessage(kErrBatch, std::string_view(e.what()));
  }
  return "";
}

}  // namespace record_import

// Imports a read sheet (ReadImportSheet has refused an empty one) into the kind's table: the
// kind's fixed titles (K::ImportRequired) must be in the header; each data row passes the
// presence rules and K::ImportRowCheck, then the form rules over its values by key and
// K::ImportCrossChecks, and is completed by K::ImportDerive. Returns "" with the number stored
// in *stored, or the refusal (the rows' messages numbered), storing nothing.
template <typename K>
std::string ImportRecordKind(const RecordKindService<K>& svc, const excel::Sheet& sheet,
                             std::int64_t* stored) {
  using namespace record_import;
  using Wire = typename K::Wire;

  excel::ImportColumns<typename K::ImportRequired> required(sheet.Row(1));
  if (std::string missing = MissingTitle(required); !missing.empty()) return missing;

  // Every other value comes by the column display settings: the field key of each titled
  // column, and the wire-form field it fills.
  auto columnMap = system::LoadImportColumns(K::kFieldShowTable);
  std::vector<std::string> keys = columnMap.HeaderFields(*sheet.Row(1));
  auto assign = CellWriters<Wire>(keys);

  typename K::ImportContext context;
  excel::ImportErrors errors;
  std::vector<Wire> kept;
  std::vector<int> keptRows;
  for (auto& item : excel::ReadImportRows(sheet, required, false)) {
    if (item.blank) continue;
    std::string message = PresenceMessage<K>(svc.DB, item.record, item.number, context);
    if (!message.empty()) {
      errors.Add(std::move(message));
      continue;
    }

    // The row's values under their field keys (of two columns with one key the later counts).
    const excel::SheetRow* row = sheet.Row(item.number);
    std::unordered_map<std::string, std::string> values;
    Wire w{};
    for (std::size_t col = 0; col < keys.size(); ++col) {
      if (keys[col].empty()) continue;
      std::string text(excel::TrimSpace(row->Cell(col)));
      if (assign[col]) assign[col](w, text);
      values[keys[col]] = std::move(text);
    }
    bool failed = false;
    if (auto fault = K::Rules().FirstFault(
            svc.DB,
            [&](std::string_view key) -> std::optional<std::string> {
              auto it = values.find(std::string(key));
              if (it == values.end()) return std::nullopt;
              return it->second;
            },
            service::rules::kForm,
            [&](std::string_view key) { return columnMap.TitleOf(std::string(key)); })) {
      errors.Add(fault->AtRow(item.number));
      failed = true;
    }
    std::vector<std::string> cross;
    K::ImportCrossChecks(w, values, item.number, failed, cross);
    for (auto& m : cross) errors.Add(std::move(m));
    if (failed || !cross.empty()) continue;
    K::ImportDerive(w);
    kept.push_back(std::move(w));
    keptRows.push_back(item.number);
  }
  if (!errors.Empty()) return errors.Text(kErrRows);
  if (kept.empty()) return kErrNoValidRows;
  return StoreRows<K>(svc, kept, keptRows, stored);
}

}  // namespace kv::service::rsda
