#pragma once
// The handlers of every record kind, written once. Include only in a kind's own source, which
// instantiates them: `template struct RecordKindController<TrainingKind>;`.

#include <array>
#include <optional>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/controller/handler_support.h"
#include "app/controller/rsda/record_kind_controller.h"
#include "app/model/system/sys_oper_log.h"
#include "app/service/rsda/baseinfo_service.h"
#include "app/service/rsda/record_kind_service.h"
#include "app/service/system/column_display.h"
#include "app/service/system/oper_log_writer.h"
#include "common/excel/exporter.h"
#include "common/excel/importer.h"
#include "common/utils/export_value.h"
#include "common/utils/parse_date.h"
#include "common/utils/strconv.h"
#include "framework/response/response.h"

namespace kv::controller::rsda {

namespace record_kind {

namespace ms = model::system;

inline constexpr const char* kErrReadRows = "读取Excel行数据失败: ";
inline constexpr const char* kErrEmptyFile = "Excel文件为空！";
inline constexpr const char* kErrHeaderOnly = "Excel文件只有表头，没有数据！";
inline constexpr const char* kErrRows = "导入失败，共 %d 条数据错误：<br/>%s";
inline constexpr const char* kErrNoValidRows = "没有有效数据需要导入！";
inline constexpr const char* kErrBatch = "导入失败：%s";
inline constexpr const char* kImported = "导入成功，共 %d 条数据";

// A log title format with %s or %d filled, nothing escaped.
inline std::string Title(std::string_view format, excel::MessageArg arg) {
  return excel::FormatMessage(format, {arg}, true);
}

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

template <typename K>
service::rsda::RecordKindService<K> Service() {
  return service::rsda::RecordKindService<K>(dal::DB());
}

// The log-title labels of the rows with those ids that exist, in the ids' order, joined by ", ".
template <typename K>
std::string Labels(const service::rsda::RecordKindService<K>& svc,
                   const std::vector<std::int64_t>& ids) {
  std::string labels;
  for (std::int64_t id : ids) {
    auto row = svc.GetById(id);
    if (row.Id <= 0) continue;
    if (!labels.empty()) labels += ", ";
    labels += K::DeleteLabel(row);
  }
  return labels;
}

// The text of the required record's field with that JSON key; nullopt when it has none.
template <typename Required>
std::optional<std::string> RequiredCell(const Required& cells, std::string_view key) {
  std::optional<std::string> out;
  dal::ForEachField<Required>([&](const auto& f) {
    if (!out && f.json == key) out = cells.*(f.member);
  });
  return out;
}

}  // namespace record_kind

template <typename K>
void RecordKindController<K>::List(web::Context& c) {
  typename K::Filter req;
  if (!BindInto(c, req, BindFrom::Query)) return;
  auto page = record_kind::Service<K>().List(req, dto::ForList);
  response::NewSuccess().SetPageData(page.rows, page.total).Json(c);
}

template <typename K>
void RecordKindController<K>::Detail(web::Context& c) {
  auto row = record_kind::Service<K>().GetById(PathId(c, "infoId"));
  response::NewSuccess().SetData("data", row).Json(c);
}

namespace record_kind {

// The common steps of a create and an update: the kind's check, the write (a database failure
// answered with the kind's refusal or the error's text), the log row naming the person, then the
// kind's work after it.
template <typename K, typename Body, typename Check, typename Write, typename LogTitle>
void CheckWriteLog(web::Context& c, Body& body, service::rsda::KindWrite kind, Check&& check,
                   Write&& write, LogTitle&& title, int businessType) {
  auto svc = Service<K>();
  // The kind's row rules first, as its import checks a row (an update keeps its stored person).
  const unsigned phases =
      kind == service::rsda::KindWrite::Update ? service::rules::kUpdate : service::rules::kAll;
  if (std::string refusal = K::Rules().Refusal(svc.DB, body, phases); !refusal.empty()) {
    return Fail(c, refusal);
  }
  if (std::string refusal = check(svc.DB, body); !refusal.empty()) return Fail(c, refusal);
  std::int64_t id = 0;
  try {
    id = write(svc, body);
  } catch (const dal::DbError& e) {
    std::string refusal = K::DbRefusal(e, body, kind, 0);
    return Fail(c, refusal.empty() ? std::string(e.what()) : refusal);
  }
  std::string person;
  if constexpr (K::kPerPerson) person = svc.PersonName(body.Bid);
  service::system::WriteOperLog(c, title(body, person), businessType);
  if (std::string e = K::AfterLogged(c, body, id, kind); !e.empty()) return Fail(c, e);
  response::NewSuccess().Json(c);
}

}  // namespace record_kind

template <typename K>
void RecordKindController<K>::Create(web::Context& c) {
  typename K::CreateBody body;
  if (!BindInto(c, body, BindFrom::Json)) return;
  record_kind::CheckWriteLog<K>(
      c, body, service::rsda::KindWrite::Create,
      [](dal::Db& db, const auto& b) { return K::CreateCheck(db, b); },
      [](const auto& svc, const auto& b) { return svc.Create(b); },
      [](const auto& b, const std::string& person) { return K::CreateTitle(b, person); },
      record_kind::ms::BusinessTypeAdd);
}

template <typename K>
void RecordKindController<K>::Update(web::Context& c) {
  typename K::UpdateBody body;
  if (!BindInto(c, body, BindFrom::Json)) return;
  record_kind::CheckWriteLog<K>(
      c, body, service::rsda::KindWrite::Update,
      [](dal::Db& db, auto& b) {
        std::string refusal = K::UpdateCheck(db, b);
        if (refusal.empty()) K::PrepareUpdate(b);
        return refusal;
      },
      [](const auto& svc, const auto& b) { return svc.Update(b); },
      [](const auto& b, const std::string& person) { return K::UpdateTitle(b, person); },
      record_kind::ms::BusinessTypeEdit);
}

template <typename K>
void RecordKindController<K>::Remove(web::Context& c) {
  using namespace record_kind;
  std::vector<std::int64_t> ids;
  std::string err;
  if (!utils::StringToIntSlice(c.Param("infoIds"), ",", &ids, &err)) return Fail(c, err);
  auto svc = Service<K>();
  std::string labels = Labels(svc, ids);
  try {
    svc.Delete(ids);
  } catch (const dal::DbError& e) {
    return Fail(c, e.what());
  }
  service::system::WriteOperLog(c, Title(K::kDeleteTitle, labels), ms::BusinessTypeDelete);
  response::NewSuccess().Json(c);
}

template <typename K>
void RecordKindController<K>::Export(web::Context& c) {
  typename K::Filter req;
  if (!BindInto(c, req)) return;
  auto columns = service::system::LoadExportColumns(K::kFieldShowTable, req.IsTemplate,
                                                    K::Widths(), K::TemplateExcluded());
  std::vector<typename K::ListRow> rows;
  if (req.IsTemplate) {
    rows = K::TemplateRows();
  } else {
    rows = record_kind::Service<K>().List(req, dto::ForExport).rows;
  }
  excel::ExportOptions options = excel::StandardExportStyle();
  if (req.IsTemplate) options.RedFontFields = K::RedFields();
  auto ex = service::system::ColumnDisplayExporter(columns, std::move(rows), K::kKey,
                                                   std::move(options));
  if (auto e = ex.ExportAndDownload(c); !e.empty()) Fail(c, e);
}

template <typename K>
void RecordKindController<K>::ImportData(web::Context& c) {
  using namespace record_kind;
  using Required = typename K::ImportRequired;
  using Wire = typename K::Wire;

  excel::Sheet sheet;
  if (!ReadUploadedSheet(c, sheet, [](const std::string& e, const excel::ReadProgress& progress) {
        return progress.opened ? kErrReadRows + e : e;
      })) {
    return;
  }
  if (sheet.rows.empty()) return Fail(c, kErrEmptyFile);
  if (sheet.rows.back().number <= 1) return Fail(c, kErrHeaderOnly);

  // The required titles are fixed texts; the first missing one in the kind's order is named.
  excel::ImportColumns<Required> required(sheet.Row(1));
  const auto& requiredFields = dal::Meta<Required>::Fields();
  for (std::size_t i = 0; i < requiredFields.size(); ++i) {
    if (required.ColumnAt(i) < 0) {
      return Fail(c, "Excel表头中未找到“" + std::string(requiredFields[i].title) + "”这一列！");
    }
  }

  // Every other value comes by the column display settings: the field key of each titled
  // column, and the wire-form field it fills (resolved once).
  auto columnMap = service::system::LoadImportColumns(K::kFieldShowTable);
  std::vector<std::string> keys = columnMap.HeaderFields(*sheet.Row(1));
  std::vector<void (*)(Wire&, const std::string&)> assign(keys.size(), nullptr);
  for (std::size_t col = 0; col < keys.size(); ++col) {
    int fi = utils::FindFieldIndex(utils::FieldNames<Wire>(), keys[col]);
    if (fi < 0) continue;
    assign[col] = dal::FieldFunctions<Wire, CellAssigner<Wire>>()[static_cast<std::size_t>(fi)];
  }

  auto svc = Service<K>();
  typename K::ImportContext context;
  excel::ImportErrors errors;
  std::vector<Wire> kept;
  std::vector<int> keptRows;
  for (auto& item : excel::ReadImportRows(sheet, required, false)) {
    if (item.blank) continue;
    // The required cells trimmed; the kind's presence rules (values, the person) in order, its
    // own row check, then the form rules (dates) over the values by key. The first failure is
    // the row's message.
    Required cells = item.record;
    dal::ForEachField<Required>([&](const auto& f) {
      std::string& v = cells.*(f.member);
      v = std::string(excel::TrimSpace(v));
    });
    std::string message;
    if (auto fault = K::Rules().FirstFault(
            svc.DB, [&](std::string_view key) { return RequiredCell(cells, key); },
            service::rules::kPresence)) {
      message = fault->AtRow(item.number);
    }
    if (message.empty()) message = K::ImportRowCheck(svc.DB, cells, item.number, context);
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
  if (!errors.Empty()) return Fail(c, errors.Text(kErrRows));
  if (kept.empty()) return Fail(c, kErrNoValidRows);

  std::int64_t n = 0;
  try {
    n = svc.BatchCreate(kept);
  } catch (const service::rsda::BatchInsertError& e) {
    std::string refusal =
        K::DbRefusal(e, kept[e.index], service::rsda::KindWrite::Import, keptRows[e.index]);
    if (refusal.empty()) {
      return Fail(c, excel::ImportMessage(kErrBatch, std::string_view(e.what())));
    }
    excel::ImportErrors one;
    one.Add(std::move(refusal));
    return Fail(c, one.Text(kErrRows));
  } catch (const dal::DbError& e) {
    return Fail(c, excel::ImportMessage(kErrBatch, std::string_view(e.what())));
  }
  service::system::WriteOperLog(c, Title(K::kImportTitle, n), ms::BusinessTypeImport);
  response::NewSuccess().SetMsg(excel::FormatMessage(kImported, {n})).Json(c);
}

}  // namespace kv::controller::rsda
