// The personnel page's tree and next number, the personnel spreadsheets, and the transfer and
// resignation histories.

#include "app/controller/handler_support.h"
#include "app/controller/rsda/baseinfo_controller.h"
#include "app/model/system/sys_oper_log.h"
#include "app/security/security.h"
#include "app/service/baseset/dept_service.h"
#include "app/service/rsda/baseinfo_service.h"
#include "app/service/system/column_display.h"
#include "app/service/system/oper_log_writer.h"
#include "common/utils/strconv.h"
#include "framework/response/response.h"

namespace kv::controller::rsda {

namespace {

namespace ms = model::system;
namespace dr = dto::rsda;
using service::rsda::NewBaseInfoService;
using service::system::WriteOperLog;

// Sent in place of the parser's own text.
constexpr const char* kErrIdFormat = "ID格式错误";

// The separator depends on whether `out` is still empty, not on the position: {"a", "b"} gives "a,
// b", but {"", "b"} gives just "b", where JoinTexts would give ", b".
std::string Join(const std::vector<std::string>& parts, const std::string& sep) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : sep) + p;
  return out;
}

// The ids of a history deletion: one whole number, or several joined by "," (untrimmed).
bool HistoryIds(web::Context& c, std::vector<std::int64_t>* ids) {
  std::string text = c.Param("infoId");
  std::string err;
  // "3" gives {3} and "3,5" gives {3, 5}. An empty parameter is refused here without asking the
  // parser.
  if (text.empty() || !utils::StringToIntSlice(text, ",", ids, &err)) {
    Fail(c, kErrIdFormat);
    return false;
  }
  return true;
}

// A database change: its error is answered and false returned.
template <typename Change>
bool Done(web::Context& c, Change&& change) {
  // The result of `change` is ignored. A caller whose service call can also refuse must capture
  // that text by reference and test it after Done returns true.
  try {
    change();
    return true;
  } catch (const dal::DbError& e) {
    Fail(c, e.what());
    return false;
  }
}

// "label：value" of the posts whose new value is set (and, for `changedOnly`, differs).
std::string TransferDetails(const dr::TransferRequest& t, bool changedOnly) {
  // Holds pointers into `t`, not copies, so the table must not outlive the call. Its order is the
  // order of the posts in the log text.
  const std::pair<const char*, std::pair<const std::string*, const std::string*>> posts[] = {
      {"新部门：", {&t.OldDepartment, &t.NewDepartment}},
      {"新职称：", {&t.OldProfessional, &t.NewProfessional}},
      {"新职务：", {&t.OldPosition, &t.NewPosition}},
      {"新岗位：", {&t.OldJobtitle, &t.NewJobtitle}},
      {"新工种：", {&t.OldTrade, &t.NewTrade}},
  };
  std::vector<std::string> parts;
  for (const auto& [label, values] : posts) {
    const std::string& oldV = *values.first;
    const std::string& newV = *values.second;
    // With changedOnly, a move from department A to B with the other posts unchanged leaves only
    // "新部门：B". Without it, every post with a new value is listed, even one equal to the old.
    if (newV.empty() || (changedOnly && newV == oldV)) continue;
    parts.push_back(label + newV);
  }
  // The leading "，" lets the caller append the result directly to its sentence; with no parts
  // nothing is added, so no stray comma is left.
  return parts.empty() ? "" : "，" + Join(parts, "，");
}

// "bid_name" per item, the number standing in for a missing name.
template <typename Item>
std::string ItemLabels(const std::vector<Item>& list) {
  // The numbers are collected first so that one call fetches all the names, rather than one call
  // per item.
  std::vector<std::string> bids;
  for (const auto& i : list) bids.push_back(i.Bid);
  auto names = NewBaseInfoService().NamesOf(bids);
  std::vector<std::string> labels;
  for (const auto& i : list) {
    std::string name = names[i.Bid];
    // Number "7" named "Li" gives "7_Li"; without a name it gives "7_7".
    labels.push_back(i.Bid + "_" + (name.empty() ? i.Bid : name));
  }
  return Join(labels, ", ");
}

// Leaves a missing name empty, so the caller's log shows "[7_]" where ItemLabels would write
// "7_7".
std::string NameOf(const std::string& bid) {
  return NewBaseInfoService().NamesOf({bid})[bid];
}

// The shared end of both history exports. The caller has already fetched the rows and passes any
// refusal along, which is answered before the columns are loaded. The rows come by value so that
// they can be moved on into the exporter.
template <typename Row>
void ExportHistory(web::Context& c, const char* tName, const service::system::ColumnWidths& widths,
                   const char* filePrefix, const std::string& refused, std::vector<Row> rows) {
  if (!refused.empty()) return Fail(c, refused);
  auto cols = service::system::LoadExportColumns(tName, false, widths);
  auto ex = service::system::ColumnDisplayExporter(cols, std::move(rows), filePrefix,
                                                   excel::StandardExportStyle());
  // An empty text means that the export succeeded; only a failure is answered here.
  if (auto err = ex.ExportAndDownload(c); !err.empty()) Fail(c, err);
}

}  // namespace

// ---- tree and next number -------------------------------------------------------------------

void BaseInfoController::DeptTree(web::Context& c) {
  // The service returns a flat list; the static helper then nests it, starting from 0.
  auto rows = service::baseset::NewDepartmentService().GetDeptTree();
  response::NewSuccess()
      .SetData("data", service::baseset::DepartmentService::DeptListToTree(rows, 0))
      .Json(c);
}

void BaseInfoController::GetTree(web::Context& c) {
  response::NewSuccess().SetData("data", NewBaseInfoService().GetTree()).Json(c);
}

void BaseInfoController::GetBidAutoSet(web::Context& c) {
  response::NewSuccess().SetData("data", NewBaseInfoService().GetBidAutoSet(c.Query("Isadd"))).Json(c);
}

// ---- spreadsheets ---------------------------------------------------------------------------

void BaseInfoController::Export(web::Context& c) {
  dr::BaseInfoListRequest req;
  if (!BindInto(c, req)) return;
  // Static, so the table is built on the first call and shared by later ones; it must stay
  // unmodified.
  static const service::system::ColumnWidths kWidths = {
      {"sex", 8},     {"gl", 8},      {"nation", 12}, {"marriage", 12}, {"educational", 12},
      {"codeId", 23}, {"zzdjqk", 23}, {"ndkhqk", 23}, {"gongzi", 23},   {"grjl", 35},
      {"jtcy", 35},   {"xljy", 35},   {"jckh", 35},   {"gzjl", 35}};
  // IsTemplate acts in three places that belong together: the columns loaded here, the rows below
  // and the red fields of the style.
  auto cols = service::system::LoadExportColumns("baseinfo", req.IsTemplate, kWidths);
  // The template's rows come from a static function, so the filter in the request plays no part in
  // them.
  std::vector<dr::BaseInfoListResponse> rows =
      req.IsTemplate ? service::rsda::BaseInfoService::TemplateRows()
                     : NewBaseInfoService().GetBaseInfoList(req, false).rows;
  excel::ExportOptions o = excel::StandardExportStyle();
  // Set before `o` is moved into the exporter below; a later change would not reach it.
  if (req.IsTemplate) o.RedFontFields = {"bid", "name"};
  auto ex = service::system::ColumnDisplayExporter(cols, std::move(rows), "baseinfo", std::move(o));
  if (auto err = ex.ExportAndDownload(c); !err.empty()) Fail(c, err);
}

void BaseInfoController::ImportData(web::Context& c) {
  excel::Sheet sheet;
  // The default texts apply, so an empty sheet and one with only a header are answered here, and
  // the service gets a sheet whose last row number is neither 0 nor 1.
  if (!ReadImportSheet(c, sheet)) return;
  // Filled by the service and used for both the log and the reply, so the two show the same count.
  std::int64_t stored = 0;
  std::string refused =
      NewBaseInfoService().ImportBaseInfo(sheet, security::GetAuthUserName(c), &stored);
  if (!refused.empty()) return Fail(c, refused);
  WriteOperLog(c, "批量导入档案资料，共 " + std::to_string(stored) + " 条", ms::BusinessTypeImport);
  response::NewSuccess().SetMsg("导入成功，共 " + std::to_string(stored) + " 条数据").Json(c);
}

// ---- transfers ------------------------------------------------------------------------------

void BaseInfoController::Transfer(web::Context& c) {
  dr::TransferRequest req;
  if (!BindInto(c, req)) return;
  // The rules are checked before the change, so a refused transfer reaches neither the service's
  // write nor the log.
  if (auto refusal = service::rsda::TransferRules().Refusal(dal::DB(), req); !refusal.empty())
    return Fail(c, refusal);
  if (!Done(c, [&] { NewBaseInfoService().TransferInfo(req, security::GetAuthUserName(c)); })) return;
  // Passing false lists every new post that was filled in, including those that equal the old one.
  WriteOperLog(c, "人员[" + req.Bid + "_" + NameOf(req.Bid) + "]调动" + TransferDetails(req, false),
               ms::BusinessTypeEdit);
  response::NewSuccess().SetMsg("调动成功").Json(c);
}

void BaseInfoController::BatchTransfer(web::Context& c) {
  dr::BatchTransferRequest req;
  if (!BindInto(c, req)) return;
  const auto& list = req.TransferList;
  if (!Done(c, [&] { NewBaseInfoService().BatchTransferInfo(list, security::GetAuthUserName(c)); })) {
    return;
  }
  // All persons are named, but the posts come from the first item alone, and only those that
  // differ from its old values. The empty test must stay: front() on an empty vector is undefined
  // behaviour.
  WriteOperLog(c,
               "批量人员调动：[" + ItemLabels(list) + "]调动" +
                   (list.empty() ? "" : TransferDetails(list.front(), true)),
               ms::BusinessTypeEdit);
  response::NewSuccess().SetMsg("批量调动成功").Json(c);
}

void BaseInfoController::ListTransferInfo(web::Context& c) {
  dr::TransferInfoListRequest req;
  if (!BindInto(c, req)) return;
  auto page = NewBaseInfoService().GetTransferInfoList(true, req);
  response::NewSuccess().SetPageData(page.rows, page.total).Json(c);
}

void BaseInfoController::DeleteTransferInfo(web::Context& c) {
  std::vector<std::int64_t> ids;
  if (!HistoryIds(c, &ids)) return;
  auto svc = NewBaseInfoService();
  // Read before the deletion, because the log needs labels from records that are gone afterwards.
  std::string labels = Join(svc.TransferLabels(ids), ", ");
  std::string refused;
  if (!Done(c, [&] { refused = svc.DeleteTransferInfo(ids); })) return;
  // Done reports database errors only; the service's own refusal arrives in `refused` and has to
  // be tested before the log is written.
  if (!refused.empty()) return Fail(c, refused);
  WriteOperLog(c, "删除[" + labels + "]的调动记录", ms::BusinessTypeDelete);
  response::NewSuccess().SetMsg("删除成功").Json(c);
}

void BaseInfoController::ExportTransfer(web::Context& c) {
  dr::TransferInfoListRequest req;
  if (!BindInto(c, req)) return;
  std::vector<dr::TransferInfoListResponse> rows;
  // Must stay a statement of its own. Inside the argument list below it could run after `rows` had
  // been moved from, as the order in which arguments are evaluated is not fixed.
  std::string refused = NewBaseInfoService().GetTransferExportRows(req, &rows);
  ExportHistory(c, "transferInfo",
                {{"oldDepartment", 22}, {"newDepartment", 22}, {"oldJobtitle", 18},
                 {"newJobtitle", 18}, {"remark", 25}},
                "transfer", refused, std::move(rows));
}

// ---- resignations ---------------------------------------------------------------------------

void BaseInfoController::ResignInfo(web::Context& c) {
  dr::ResignRequest req;
  if (!BindInto(c, req)) return;
  // Same order as a transfer: rules, change, log, reply. A refusal ends the request before
  // anything is stored.
  if (auto refusal = service::rsda::ResignRules().Refusal(dal::DB(), req); !refusal.empty())
    return Fail(c, refusal);
  if (!Done(c, [&] { NewBaseInfoService().ResignInfo(req, security::GetAuthUserName(c)); })) return;
  // The remark goes into the log as it was sent; an empty one leaves the text ending at "原因：".
  WriteOperLog(c, "人员[" + req.Bid + "_" + NameOf(req.Bid) + "]离职，原因：" + req.Remark,
               ms::BusinessTypeEdit);
  response::NewSuccess().SetMsg("离职成功").Json(c);
}

void BaseInfoController::BatchResignInfo(web::Context& c) {
  dr::BatchResignRequest req;
  if (!BindInto(c, req)) return;
  if (!Done(c, [&] { NewBaseInfoService().BatchResignInfo(req.ResignList, security::GetAuthUserName(c)); })) {
    return;
  }
  // ItemLabels reads only Bid from an item, which is why it serves resignations and transfers
  // alike. An empty list is logged as "[]".
  WriteOperLog(c, "批量人员离职：[" + ItemLabels(req.ResignList) + "]离职", ms::BusinessTypeEdit);
  response::NewSuccess().SetMsg("批量离职成功").Json(c);
}

void BaseInfoController::ListResignInfo(web::Context& c) {
  dr::ResignInfoListRequest req;
  if (!BindInto(c, req)) return;
  auto page = NewBaseInfoService().GetResignInfoList(true, req);
  response::NewSuccess().SetPageData(page.rows, page.total).Json(c);
}

void BaseInfoController::DeleteResignInfo(web::Context& c) {
  std::vector<std::int64_t> ids;
  if (!HistoryIds(c, &ids)) return;
  auto svc = NewBaseInfoService();
  // The labels have to be taken before the deletion here too, from the same service object that
  // then deletes.
  std::string labels = Join(svc.ResignLabels(ids), ", ");
  std::string refused;
  if (!Done(c, [&] { refused = svc.DeleteResignInfo(ids); })) return;
  if (!refused.empty()) return Fail(c, refused);
  WriteOperLog(c, "删除离职记录：[" + labels + "]", ms::BusinessTypeDelete);
  response::NewSuccess().SetMsg("删除成功").Json(c);
}

void BaseInfoController::ExportResign(web::Context& c) {
  dr::ResignInfoListRequest req;
  if (!BindInto(c, req)) return;
  std::vector<dr::ResignInfoListResponse> rows;
  // Filled before the call below moves `rows`, as in ExportTransfer; a refusal travels along and
  // is answered there.
  std::string refused = NewBaseInfoService().GetResignExportRows(req, &rows);
  ExportHistory(c, "resignInfo", {{"beforeDepartment", 22}, {"beforeJobtitle", 18}, {"remark", 25}},
                "resign", refused, std::move(rows));
}

}  // namespace kv::controller::rsda
