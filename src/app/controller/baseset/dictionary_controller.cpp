/*
 * Implements list, detail, add, update, remove, export and import once for all simple
 * dictionaries, as a template over the model type D. D supplies what differs: the key used in
 * route parameters and file names, the title used in messages, and the refusal formats. Add and
 * Update check the model's rules first, then look for a duplicate text, then write; successful
 * changes and imports are logged before the reply. The instantiations at the end produce the code
 * for each dictionary.
 */
#include "app/controller/baseset/dictionary_controller.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/controller/handler_support.h"
#include "app/dto/baseset/dictionary.h"
#include "app/model/system/sys_oper_log.h"
#include "app/service/baseset/dictionary_service.h"
#include "app/service/system/oper_log_writer.h"
#include "common/excel/exporter.h"
#include "common/excel/importer.h"
#include "common/utils/strconv.h"
#include "framework/response/response.h"

namespace kv::controller::baseset {

namespace {

namespace ms = model::system;

constexpr const char* kErrReadHeader = "读取Excel表头失败: ";
constexpr const char* kErrReadRows = "读取Excel数据失败: ";
constexpr const char* kImported = "导入成功，共 %d 条数据";

// A refusal format with two %s: the dictionary's title, then the text.
std::string Refusal(std::string_view format, std::string_view title, std::string_view text) {
  std::string out;
  std::string_view args[] = {title, text};
  // Counts the placeholders already filled. With the format "%s[%s]", title A and text B the
  // result is "A[B]"; a lone % or a third %s is copied as it stands. Inserted text is not scanned
  // again, so a %s typed by the user stays literal.
  std::size_t next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's' && next < 2) {
      out.append(args[next++]);
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

template <typename D>
service::baseset::DictionaryService<D> Service() {
  return service::baseset::DictionaryService<D>(dal::DB());
}

}  // namespace

template <typename D>
void DictionaryController<D>::List(web::Context& c) {
  dto::baseset::DictionaryListRequest<D> req;
  if (!BindInto(c, req, BindFrom::Query)) return;
  auto list = Service<D>().GetList(req, dto::ForList);
  response::NewSuccess().SetPageData(list.rows, list.total).Json(c);
}

template <typename D>
void DictionaryController<D>::Detail(web::Context& c) {
  bool ok = false;
  // The parameter name is built from the model's key, so the route has to be registered with that
  // same name plus "Id". A value that is not a number is looked up as id 0.
  std::int64_t id = dal::ParseInt(c.Param(std::string(D::kKey) + "Id"), ok);
  auto entry = Service<D>().GetById(ok ? id : 0);
  response::NewSuccess().SetData("data", entry).Json(c);
}

template <typename D>
void DictionaryController<D>::Add(web::Context& c) {
  dto::baseset::CreateDictionaryRequest<D> req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  auto svc = Service<D>();
  using Svc = service::baseset::DictionaryService<D>;
  // A new entry has no id yet, so the rules get 0 here; Update passes the real id.
  if (auto refusal = Svc::Rules().Refusal(svc.DB, {0, req.Text}); !refusal.empty())
    return Fail(c, refusal);
  // An id above 0 means that an entry with this text already exists.
  if (svc.GetByName(req.Text).Id > 0) return Fail(c, Refusal(D::kAddRefusal, D::kTitle, req.Text));
  try {
    svc.Create({0, req.Text});
  } catch (const std::exception& e) {
    return Fail(c, e.what());
  }
  service::system::WriteOperLog(c, std::string("新增") + D::kTitle + "[" + req.Text + "]",
                                ms::BusinessTypeAdd);
  response::NewSuccess().Json(c);
}

template <typename D>
void DictionaryController<D>::Update(web::Context& c) {
  dto::baseset::UpdateDictionaryRequest<D> req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  auto svc = Service<D>();
  using Svc = service::baseset::DictionaryService<D>;
  if (auto refusal = Svc::Rules().Refusal(svc.DB, {req.Id, req.Text}); !refusal.empty())
    return Fail(c, refusal);
  // Read before the write, since both the duplicate check and the log entry need the former text.
  const std::string oldText = svc.GetById(req.Id).Text;
  // The duplicate lookup is skipped when the text stays the same, because it would find the entry
  // itself and refuse a harmless save.
  if (oldText != req.Text && svc.GetByName(req.Text).Id > 0) {
    return Fail(c, Refusal(D::kRenameRefusal, D::kTitle, req.Text));
  }
  try {
    svc.Update({req.Id, req.Text});
  } catch (const std::exception& e) {
    return Fail(c, e.what());
  }
  service::system::WriteOperLog(
      c, std::string("修改") + D::kTitle + "[" + oldText + "]为[" + req.Text + "]",
      ms::BusinessTypeEdit);
  response::NewSuccess().Json(c);
}

template <typename D>
void DictionaryController<D>::Remove(web::Context& c) {
  std::vector<std::int64_t> ids;
  std::string err;
  // One malformed id in the comma-separated list refuses the whole request before anything is
  // deleted.
  if (!utils::StringToIntSlice(c.Param(std::string(D::kKey) + "Ids"), ",", &ids, &err)) {
    return Fail(c, err);
  }
  auto svc = Service<D>();
  // Collected before the delete, while the texts can still be loaded. Ids without an entry are
  // left out of the label but still passed to Delete: for 3,9 with 9 absent the label is just
  // "[A]", and with both present "[A], [B]".
  std::string labels;
  for (std::int64_t id : ids) {
    auto entry = svc.GetById(id);
    if (entry.Id <= 0) continue;
    if (!labels.empty()) labels += ", ";
    labels += "[" + entry.Text + "]";
  }
  try {
    svc.Delete(ids);
  } catch (const std::exception& e) {
    return Fail(c, e.what());
  }
  service::system::WriteOperLog(c, std::string("删除") + D::kTitle + labels,
                                ms::BusinessTypeDelete);
  response::NewSuccess().Json(c);
}

template <typename D>
void DictionaryController<D>::Export(web::Context& c) {
  dto::baseset::DictionaryListRequest<D> req;
  if (!BindInto(c, req)) return;
  // Uses the same request type and query as List, but in export mode, so the filters of the two
  // stay in step.
  auto list = Service<D>().GetList(req, dto::ForExport);
  std::vector<dto::baseset::DictionaryExportRow<D>> rows;
  rows.reserve(list.rows.size());
  // Moves the texts out, so `list.rows` must not be read after this loop.
  for (auto& entry : list.rows) rows.push_back({std::move(entry.Text)});

  auto ex = excel::NewExcelExporter();
  ex.SetFileName(excel::ExportFileName(D::kKey)).SetData(std::move(rows));
  ex.SetOptions(excel::StandardExportStyle());
  ex.SetAutoHeadersFromStruct();
  // Only an error text leads to a reply from here; on success the exporter has already answered
  // through `c`.
  if (auto e = ex.ExportAndDownload(c); !e.empty()) Fail(c, e);
}

template <typename D>
void DictionaryController<D>::ImportData(web::Context& c) {
  excel::Sheet sheet;
  // A workbook whose sheet fails before its first row was read fails on the header, one that
  // fails later on the data; the service checks the header's cell and the rows.
  if (!ReadImportSheet(c, sheet, {kErrReadHeader, kErrReadRows, nullptr, nullptr})) return;
  std::int64_t n = 0;
  // `n` receives the number of imported rows, used in both the log entry and the reply. A refusal
  // returns before either.
  if (std::string refused = Service<D>().Import(sheet, &n); !refused.empty()) {
    return Fail(c, refused);
  }
  service::system::WriteOperLog(
      c, std::string("批量导入") + D::kTitle + "，共 " + std::to_string(n) + " 条",
      ms::BusinessTypeImport);
  response::NewSuccess().SetMsg(excel::FormatMessage(kImported, {n})).Json(c);
}

// The member definitions are in this source file, so other files can link only against the types
// instantiated here. A new dictionary needs its own line, or its routes fail at link time.
template struct DictionaryController<model::baseset::Educational>;
template struct DictionaryController<model::baseset::Jobtitle>;
template struct DictionaryController<model::baseset::Major>;
template struct DictionaryController<model::baseset::Marriage>;
template struct DictionaryController<model::baseset::Nation>;
template struct DictionaryController<model::baseset::Political>;
template struct DictionaryController<model::baseset::Position>;
template struct DictionaryController<model::baseset::Professional>;
template struct DictionaryController<model::baseset::Resignation>;
template struct DictionaryController<model::baseset::Trade>;

}  // namespace kv::controller::baseset
