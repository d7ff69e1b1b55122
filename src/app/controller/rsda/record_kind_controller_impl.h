/*
 * Carries out a record kind's requests, taking what differs between kinds from the static members
 * and types of K: filter and bodies, checks, log titles, column widths and template rows. Create
 * and Update bind their own body type and then share CheckWriteLog, which fixes the order of
 * check, write, log and follow-up work. The remaining handlers call the kind's service or its
 * import directly. A step that fails answers the request and returns, so the log is reached only
 * after a successful write.
 */
#pragma once
// The handlers of every record kind, written once. Include only in a kind's own source, which
// instantiates them: `template struct RecordKindController<TrainingKind>;`.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/controller/handler_support.h"
#include "app/controller/rsda/record_kind_controller.h"
#include "app/model/system/sys_oper_log.h"
#include "app/service/rsda/record_kind_import.h"
#include "app/service/rsda/record_kind_service.h"
#include "app/service/system/column_display.h"
#include "app/service/system/oper_log_writer.h"
#include "common/excel/exporter.h"
#include "common/excel/importer.h"
#include "common/utils/strconv.h"
#include "framework/response/response.h"

namespace kv::controller::rsda {

namespace record_kind {

namespace ms = model::system;

// ImportData fills %d with the stored row count: 12 rows give "导入成功，共 12 条数据".
inline constexpr const char* kImported = "导入成功，共 %d 条数据";

// A log title format with %s or %d filled, nothing escaped.
inline std::string Title(std::string_view format, excel::MessageArg arg) {
  // MessageArg takes text as well as a number, so Remove can pass its labels and ImportData its
  // count through the same helper.
  return excel::FormatMessage(format, {arg}, true);
}

// Builds a fresh service on dal::DB() at each call; the handlers keep none between requests.
template <typename K>
service::rsda::RecordKindService<K> Service() {
  return service::rsda::RecordKindService<K>(dal::DB());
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
  // The checks and the write use this one service, and the checks get its `DB`, so they work on
  // the same database handle.
  auto svc = Service<K>();
  // The kind's row rules first, as its import checks a row (an update keeps its stored person).
  const unsigned phases =
      kind == service::rsda::KindWrite::Update ? service::rules::kUpdate : service::rules::kAll;
  if (std::string refusal = K::Rules().Refusal(svc.DB, body, phases); !refusal.empty()) {
    return Fail(c, refusal);
  }
  // Runs only for a body that passed the row rules. `body` is not const, so a check may also
  // change it, as Update's does, and the write then stores the changed values.
  if (std::string refusal = check(svc.DB, body); !refusal.empty()) return Fail(c, refusal);
  std::int64_t id = 0;
  try {
    id = write(svc, body);
  } catch (const dal::DbError& e) {
    // The kind may recognise the database error and word it for the user; an empty refusal means
    // it did not, and the error's own text is answered.
    std::string refusal = K::DbRefusal(e, body, kind, 0);
    return Fail(c, refusal.empty() ? std::string(e.what()) : refusal);
  }
  std::string person;
  // `if constexpr` drops this line for kinds that are not per person, so their bodies need no Bid
  // to compile. Their titles get an empty `person`.
  if constexpr (K::kPerPerson) person = svc.PersonName(body.Bid);
  service::system::WriteOperLog(c, title(body, person), businessType);
  // Gets the id returned by the write, so work that hangs on a new record can find it. It comes
  // after the log row, and its error text is answered in place of success.
  if (std::string e = K::AfterLogged(c, body, id, kind); !e.empty()) return Fail(c, e);
  response::NewSuccess().Json(c);
}

}  // namespace record_kind

template <typename K>
void RecordKindController<K>::Create(web::Context& c) {
  typename K::CreateBody body;
  if (!BindInto(c, body, BindFrom::Json)) return;
  // Only K is spelled out; the body and the three callables are deduced. The callables are what
  // sets Create apart from Update, together with the KindWrite value and the business type.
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
        // PrepareUpdate runs only on a body that UpdateCheck accepted. The lambda takes `b` by
        // non-const reference so that what PrepareUpdate sets reaches both svc.Update and the log
        // title.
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
  // The list is parsed as a whole before the delete, so one unreadable id refuses the request with
  // nothing deleted.
  if (!utils::StringToIntSlice(c.Param("infoIds"), ",", &ids, &err)) return Fail(c, err);
  std::string labels;
  try {
    // Delete returns the labels itself, since the deleted records could not be looked up for the
    // log title afterwards.
    labels = Service<K>().Delete(ids);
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
  // The widths and the columns left out of the template belong to the kind; IsTemplate comes from
  // the same request body as the filter.
  auto columns = service::system::LoadExportColumns(K::kFieldShowTable, req.IsTemplate,
                                                    K::Widths(), K::TemplateExcluded());
  std::vector<typename K::ListRow> rows;
  // A template needs no stored records, so the filter is applied and the database asked for rows
  // only in the other branch.
  if (req.IsTemplate) {
    rows = K::TemplateRows();
  } else {
    rows = record_kind::Service<K>().List(req, dto::ForExport).rows;
  }
  excel::ExportOptions options = excel::StandardExportStyle();
  // Red headings are for the person filling in the template; an export of real rows keeps the
  // standard style.
  if (req.IsTemplate) options.RedFontFields = K::RedFields();
  auto ex = service::system::ColumnDisplayExporter(columns, std::move(rows), K::kKey,
                                                   std::move(options));
  // A successful call has already answered with the workbook, so nothing may follow it except the
  // failure's answer.
  if (auto e = ex.ExportAndDownload(c); !e.empty()) Fail(c, e);
}

template <typename K>
void RecordKindController<K>::ImportData(web::Context& c) {
  using namespace record_kind;
  excel::Sheet sheet;
  if (!ReadImportSheet(c, sheet)) return;
  std::int64_t n = 0;
  // A non-empty text is the reason for refusing the sheet. Otherwise `n` holds the count that both
  // the log title and the answer show.
  std::string refused = service::rsda::ImportRecordKind<K>(Service<K>(), sheet, &n);
  if (!refused.empty()) return Fail(c, refused);
  service::system::WriteOperLog(c, Title(K::kImportTitle, n), ms::BusinessTypeImport);
  response::NewSuccess().SetMsg(excel::FormatMessage(kImported, {n})).Json(c);
}

}  // namespace kv::controller::rsda
