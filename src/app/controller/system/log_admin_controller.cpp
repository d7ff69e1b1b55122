/*
 * Serves listing, export and deletion for two kinds of log through one template. The parameter D
 * supplies what differs: the request and export row types, the export kind, the name of the path
 * parameter and the clean-up title. List and Export bind through the same helper and so run the
 * same query with a different purpose flag. Unlock stands apart and touches Redis alone.
 */
#include "app/controller/system/log_admin_controller.h"

#include <string>
#include <vector>

#include "app/controller/handler_support.h"
#include "app/service/system/oper_log_writer.h"
#include "common/excel/exporter.h"
#include "common/utils/strconv.h"
#include "config/redis_key.h"
#include "framework/dal/redis.h"
#include "framework/response/response.h"

namespace kv::controller::system {

namespace {

namespace ms = model::system;
namespace ss = service::system;

constexpr const char* kErrDays = "参数错误：天数必须为正整数";

template <typename D>
ss::LogAdminService<D> Service() {
  return ss::LogAdminService<D>(dal::DB());
}

// The clean-up's log title with the days in place of %d.
std::string CleanTitle(std::string format, std::int64_t days) {
  // Replaces the first %d only, 2 being the placeholder's length. With 30 days "x %d y" becomes "x
  // 30 y"; a title without %d stays as it is.
  auto at = format.find("%d");
  if (at != std::string::npos) format.replace(at, 2, std::to_string(days));
  return format;
}

template <typename Req>
bool BindList(web::Context& c, Req& req, BindFrom from) {
  if (!BindInto(c, req, from)) return false;
  // Set after binding, so the order rule follows from IsAsc and replaces anything the request may
  // have bound there.
  req.OrderRule = ss::OrderRuleOf(req.IsAsc);
  return true;
}

}  // namespace

template <typename D>
void LogAdminController<D>::List(web::Context& c) {
  typename D::ListRequest req;
  if (!BindList(c, req, BindFrom::Query)) return;
  auto page = Service<D>().GetList(req, dto::ForList);
  response::NewSuccess().SetPageData(page.rows, page.total).Json(c);
}

template <typename D>
void LogAdminController<D>::Export(web::Context& c) {
  typename D::ListRequest req;
  if (!BindList(c, req, BindFrom::Request)) return;
  auto page = Service<D>().GetList(req, dto::ForExport);
  std::vector<typename D::ExportRow> rows;
  rows.reserve(page.rows.size());
  for (const auto& r : page.rows) rows.push_back(D::ToExport(r));
  auto ex = excel::NewExcelExporter();
  ex.SetFileName(excel::ExportFileName(D::kExportKind)).SetOptions(excel::StandardExportStyle());
  ex.SetData(std::move(rows));
  ex.SetAutoHeadersFromStruct();
  // A successful export needs no further reply, as the exporter was handed the context; only its
  // error text is answered here.
  if (auto e = ex.ExportAndDownload(c); !e.empty()) Fail(c, e);
}

template <typename D>
void LogAdminController<D>::Clean(web::Context& c) {
  try {
    // An empty id list stands for all rows, which is why Remove must never pass one on.
    Service<D>().Delete({});
  } catch (const std::exception& e) {
    return Fail(c, e.what());
  }
  response::NewSuccess().Json(c);
}

template <typename D>
void LogAdminController<D>::CleanHistory(web::Context& c) {
  auto days = ss::ParseCleanupDays(c.Query("days"));
  if (!days) return Fail(c, kErrDays);
  // A cut-off before the earliest time the log can hold leaves every row.
  if (auto cutoff = ss::CleanupCutoff(datetime::ClockNow(), *days)) {
    try {
      Service<D>().CleanHistory(*cutoff);
    } catch (const std::exception& e) {
      return Fail(c, e.what());
    }
  }
  // Reached with an empty cut-off too, so a clean-up that had nothing to delete is still logged.
  ss::WriteOperLog(c, CleanTitle(D::kCleanTitle, *days), ms::BusinessTypeClean);
  response::NewSuccess().Json(c);
}

template <typename D>
void LogAdminController<D>::Remove(web::Context& c) {
  std::vector<std::int64_t> ids;
  std::string err;
  if (!utils::StringToIntSlice(c.Param(D::kIdsParam), ",", &ids, &err)) return Fail(c, err);
  if (ids.empty()) return response::NewSuccess().Json(c);  // never "delete everything"
  try {
    Service<D>().Delete(ids);
  } catch (const std::exception& e) {
    return Fail(c, e.what());
  }
  response::NewSuccess().Json(c);
}

// The member bodies live in this .cpp, so other translation units can link only against the kinds
// instantiated here. A further log kind needs its own line.
template struct LogAdminController<ss::LoginLog>;
template struct LogAdminController<ss::OperLog>;

void LogininforController::Unlock(web::Context& c) {
  try {
    // Redis DEL does not treat an absent key as an error, so a name that is not locked can be
    // unlocked as well.
    dal::Redis().Del({rediskey::LoginPasswordErrorKey + c.Param("userName")});
  } catch (const std::exception& e) {
    return Fail(c, e.what());
  }
  response::NewSuccess().Json(c);
}

}  // namespace kv::controller::system
