/*
 * Handles reading and changing the personnel master record, its photo and the batch
 * recalculations. Reads go straight from the service to the reply. Changes follow one path: bind,
 * run the service call inside Changed, write the operation log, answer success. The log comes
 * after the change, so a refused or failed one leaves no entry.
 */
#include "app/controller/rsda/baseinfo_controller.h"

#include "app/controller/handler_support.h"
#include "app/controller/picture_upload.h"
#include "app/model/system/sys_oper_log.h"
#include "app/security/security.h"
#include "app/service/rsda/baseinfo_service.h"
#include "app/service/system/oper_log_writer.h"
#include "common/utils/strconv.h"
#include "framework/response/response.h"

namespace kv::controller::rsda {

namespace {

namespace ms = model::system;
using service::rsda::NewBaseInfoService;
using service::system::WriteOperLog;

// Number "A01" and name "Li" give "[A01_Li]" for the log title.
std::string Label(const std::string& bid, const std::string& name) {
  return "[" + bid + "_" + name + "]";
}

// Runs a change of the service: answers its refusal or database error and returns false, or
// returns true for the handler to log and answer success.
template <typename Change>
bool Changed(web::Context& c, Change&& change) {
  std::string refused;
  try {
    refused = change();
  } catch (const dal::DbError& e) {
    // A database error joins the refusals as text, so both are answered by the one Fail below.
    // Other exceptions pass through to the caller.
    refused = e.what();
  }
  if (refused.empty()) return true;
  Fail(c, refused);
  return false;
}

}  // namespace

void BaseInfoController::List(web::Context& c) {
  dto::rsda::BaseInfoListRequest req;
  if (!BindInto(c, req)) return;
  // Export runs the same query with false and uses only its rows.
  auto page = NewBaseInfoService().GetBaseInfoList(req, true);
  response::NewSuccess().SetPageData(page.rows, page.total).Json(c);
}

void BaseInfoController::Detail(web::Context& c) {
  auto row = NewBaseInfoService().GetBaseInfoById(PathId(c, "infoId"));
  response::NewSuccess().SetData("data", row).Json(c);
}

void BaseInfoController::GetPeopleByBid(web::Context& c) {
  auto row = NewBaseInfoService().GetBaseInfoByBid(c.Query("bid"));
  response::NewSuccess().SetData("data", row).Json(c);
}

void BaseInfoController::Create(web::Context& c) {
  dto::rsda::CreateBaseInfoRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  if (!Changed(c, [&] { return NewBaseInfoService().Create(req); })) return;
  WriteOperLog(c, "新增档案资料" + Label(req.Bid, req.Name), ms::BusinessTypeAdd);
  response::NewSuccess().Json(c);
}

void BaseInfoController::Update(web::Context& c) {
  dto::rsda::UpdateBaseInfoRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  if (!Changed(c, [&] { return NewBaseInfoService().Update(req); })) return;
  WriteOperLog(c, "修改档案资料" + Label(req.Bid, req.Name), ms::BusinessTypeEdit);
  response::NewSuccess().Json(c);
}

void BaseInfoController::Remove(web::Context& c) {
  std::vector<std::int64_t> ids;
  std::string err;
  // The whole list is parsed before the service is called, so one bad id refuses the request with
  // nothing removed.
  if (!utils::StringToIntSlice(c.Param("infoIds"), ",", &ids, &err)) return Fail(c, err);
  std::vector<std::string> labels;
  // The service fills the labels during the removal, which spares a name lookup after the rows are
  // gone.
  if (!Changed(c, [&] { return NewBaseInfoService().Remove(ids, &labels); })) return;
  std::string joined;
  // Labels "[1_A]" and "[2_B]" become "[1_A], [2_B]".
  for (const auto& l : labels) joined += (joined.empty() ? "" : ", ") + l;
  WriteOperLog(c, "删除档案资料" + joined, ms::BusinessTypeDelete);
  response::NewSuccess().Json(c);
}

void BaseInfoController::InfoAvatar(web::Context& c) {
  std::string path;
  // Only the file is stored and its path answered; no personnel row is changed here.
  if (!SavePictureUpload(c, "person", &path)) return;
  response::NewSuccess().SetData("imgUrl", path).Json(c);
}

void BaseInfoController::EmptyAvatar(web::Context& c) {
  dto::rsda::EmptyAvatarRequest req;
  if (!BindInto(c, req, BindFrom::Json, {"参数错误: "})) return;
  // The service call gives no refusal text, so the lambda returns an empty string to fit Changed,
  // which still answers a database error.
  if (!Changed(c, [&] {
        NewBaseInfoService().EmptyAvatar(req.BId);
        return std::string();
      })) {
    return;
  }
  response::NewSuccess().Json(c);
}

void BaseInfoController::BatchUpdateServiceYears(web::Context& c) {
  if (!Changed(c, [&] {
        NewBaseInfoService().BatchUpdateServiceYears();
        return std::string();
      })) {
    return;
  }
  WriteOperLog(c, "重新计算并更新所有人员的工龄", ms::BusinessTypeEdit);
  response::NewSuccess().Json(c);
}

void BaseInfoController::BatchUpdateBaseInfo(web::Context& c) {
  dto::rsda::BatchUpdateBaseInfoRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  std::string title;
  std::string operName = security::GetAuthUserName(c);
  // The service writes the log title through the pointer, so `title` is meaningful only once
  // Changed has returned true.
  if (!Changed(c, [&] { return NewBaseInfoService().BatchUpdateBaseInfo(req, operName, &title); })) {
    return;
  }
  WriteOperLog(c, title, ms::BusinessTypeEdit);
  response::NewSuccess().Json(c);
}

}  // namespace kv::controller::rsda
