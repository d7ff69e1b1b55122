/*
 * Serves the notices: a create or update is copied into one SaveAnnouncement, checked by
 * AnnouncementRules and handed to AnnouncementService, while release and revoke pass on ids and
 * the acting user's name. Failures reach a handler in two ways, as a returned text or as an
 * exception, and both are answered as a refusal. The operation log comes last, so it records only
 * changes that went through. Titles for the log are read before a delete, release or revoke runs.
 */
#include "app/controller/system/annountcement_controller.h"

#include <string>
#include <vector>

#include "app/controller/handler_support.h"
#include "app/dto/system/annountcement.h"
#include "app/security/security.h"
#include "app/service/system/annountcement_service.h"
#include "app/service/system/oper_log_writer.h"
#include "common/excel/exporter.h"
#include "common/utils/strconv.h"
#include "framework/response/response.h"

namespace kv::controller::system {

namespace {

namespace ds = dto::system;
namespace ms = model::system;
using service::system::AnnouncementService;
using service::system::NoticeLabel;

AnnouncementService Service() { return AnnouncementService(dal::DB()); }

// The titles of the notices among the ids that exist, joined by ", ".
std::string TitlesOf(const AnnouncementService& svc, const std::vector<std::int64_t>& ids) {
  std::string titles;
  for (std::int64_t id : ids) {
    auto n = svc.GetAnnouncementByAnntId(id);
    // An id without a notice comes back with no positive Id and is passed over. With ids 4,7,9, no
    // notice 7 and the titles A and C, the result is "A, C".
    if (n.Id <= 0) continue;
    if (!titles.empty()) titles += ", ";
    titles += n.Title;
  }
  return titles;
}

// The edited fields of a create or update body.
template <typename Req>
ds::SaveAnnouncement SaveFrom(const Req& req) {
  // A template because the create and update requests share these field names but not a type. Id,
  // CreateBy and UpdateBy are not copied: Create sets CreateBy, and Update sets Id and UpdateBy.
  ds::SaveAnnouncement s;
  s.Title = req.Title;
  s.MsgContent = req.MsgContent;
  s.Priority = req.Priority;
  s.MsgType = req.MsgType;
  s.MsgCategory = req.MsgCategory;
  s.UserIds = req.UserIds;
  return s;
}

ds::AnnouncementExportResponse ExportRow(const ds::AnnouncementListResponse& n) {
  // Filled by position, so the order here must follow the field order of
  // AnnouncementExportResponse; swapping two text fields would still compile and put values under
  // the wrong heading. The coded fields are turned into labels, the times into text.
  return {n.Title,
          n.MsgContent,
          NoticeLabel("msg_category", n.MsgCategory),
          n.Sender,
          NoticeLabel("priority", n.Priority),
          NoticeLabel("msg_type", n.MsgType),
          NoticeLabel("send_status", n.SendStatus),
          n.SendTime.String(),
          n.CancelTime.String(),
          n.UserIds};
}

}  // namespace

void AnnouncementController::List(web::Context& c) {
  ds::AnnouncementListRequest req;
  if (!BindInto(c, req, BindFrom::Query)) return;
  auto page = Service().GetAnnouncementList(req, dto::ForList);
  response::NewSuccess().SetPageData(page.rows, page.total).Json(c);
}

void AnnouncementController::Detail(web::Context& c) {
  // No test for a missing notice: the answer is a success that carries whatever row the service
  // returns.
  auto n = Service().GetAnnouncementByAnntId(PathId(c, "anntId"));
  response::NewSuccess().SetData("data", n).Json(c);
}

void AnnouncementController::Create(web::Context& c) {
  ds::CreateAnnouncementRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  ds::SaveAnnouncement save = SaveFrom(req);
  // The author is taken from the session and not from the body, so a client cannot name someone
  // else.
  save.CreateBy = security::GetAuthUserName(c);
  // The rules see the assembled record before the write, so a refused notice never reaches the
  // service.
  if (auto refusal = service::system::AnnouncementRules().Refusal(dal::DB(), save);
      !refusal.empty())
    return Fail(c, refusal);
  try {
    // The service can still refuse by returned text, for reasons the rules did not catch; an
    // exception takes the catch below.
    if (auto refusal = Service().CreateAnnouncement(save); !refusal.empty())
      return Fail(c, refusal);
  } catch (const std::exception& e) {
    return Fail(c, e.what());
  }
  service::system::WriteOperLog(c, "新增通告消息[" + req.Title + "]", ms::BusinessTypeAdd);
  response::NewSuccess().Json(c);
}

void AnnouncementController::Update(web::Context& c) {
  ds::UpdateAnnouncementRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  ds::SaveAnnouncement save = SaveFrom(req);
  // The id in the body picks the notice to change; it is set before the rules run, so they can
  // tell an existing notice from a new one.
  save.Id = req.Id;
  save.UpdateBy = security::GetAuthUserName(c);
  if (auto refusal = service::system::AnnouncementRules().Refusal(dal::DB(), save);
      !refusal.empty())
    return Fail(c, refusal);
  try {
    Service().UpdateAnnouncement(save);
  } catch (const std::exception& e) {
    return Fail(c, e.what());
  }
  service::system::WriteOperLog(c, "修改通告消息[" + req.Title + "]", ms::BusinessTypeEdit);
  response::NewSuccess().Json(c);
}

void AnnouncementController::Remove(web::Context& c) {
  std::vector<std::int64_t> ids;
  std::string err;
  if (!utils::StringToIntSlice(c.Param("anntIds"), ",", &ids, &err)) return Fail(c, err);
  auto svc = Service();
  // Must come before the delete, after which the titles could no longer be read.
  std::string titles = TitlesOf(svc, ids);
  try {
    svc.DeleteAnnouncement(ids);
  } catch (const std::exception& e) {
    return Fail(c, e.what());
  }
  service::system::WriteOperLog(c, "删除通告消息[" + titles + "]", ms::BusinessTypeDelete);
  response::NewSuccess().Json(c);
}

void AnnouncementController::Export(web::Context& c) {
  ds::AnnouncementListRequest req;
  if (!BindInto(c, req)) return;
  auto page = Service().GetAnnouncementList(req, dto::ForExport);
  std::vector<ds::AnnouncementExportResponse> rows;
  rows.reserve(page.rows.size());
  // The list rows hold codes, so each is converted to its readable form before the exporter takes
  // the rows.
  for (const auto& n : page.rows) rows.push_back(ExportRow(n));
  auto ex = excel::NewExcelExporter();
  ex.SetFileName(excel::ExportFileName("annt")).SetOptions(excel::StandardExportStyle());
  ex.SetData(std::move(rows));
  // The columns follow the fields of AnnouncementExportResponse and not the stored column display
  // settings, so a new field there becomes a new column.
  ex.SetAutoHeadersFromStruct();
  if (auto e = ex.ExportAndDownload(c); !e.empty()) Fail(c, e);
}

void AnnouncementController::DoReleaseData(web::Context& c) {
  // Bound as plain JSON because `id` may arrive in more than one shape, which
  // ParseIdsFromInterface sorts out.
  nlohmann::json body;
  if (!BindInto(c, body)) return;
  // The object test comes first because indexing an array or a plain value by key would throw. A
  // body of another kind, or one without `id`, leaves a null value.
  nlohmann::json value = body.is_object() && body.contains("id") ? body["id"] : nlohmann::json();
  auto ids = service::system::ParseIdsFromInterface(value);
  // With no id left there is nothing to release, so the request ends before a title is read.
  if (ids.empty()) return Fail(c, "请选择要发布的通告消息");
  auto svc = Service();
  std::string titles = TitlesOf(svc, ids);
  try {
    // A returned text and an exception both end the request here, before the log row.
    if (auto err = svc.ReleaseAnnouncement(ids, security::GetAuthUserName(c)); !err.empty())
      return Fail(c, err);
  } catch (const std::exception& e) {
    return Fail(c, e.what());
  }
  service::system::WriteOperLog(c, "发布通告消息[" + titles + "]", ms::BusinessTypeEdit);
  response::NewSuccess().Json(c);
}

void AnnouncementController::DoRevokeAnnouncement(web::Context& c) {
  // The front end sends ?id= with its PUT; a JSON body, when one is sent, names the id instead.
  ds::RevokeAnnouncementRequest req;
  // Both conditions are needed: a PUT that declares JSON but has an empty body would fail to
  // parse, so it is read from the query as well.
  bool jsonBody = c.IsJsonBody() && !c.req.body.empty();
  if (!BindInto(c, req, jsonBody ? BindFrom::Json : BindFrom::Query)) return;
  auto svc = Service();
  auto notice = svc.GetAnnouncementByAnntId(req.Id);
  // An unknown id is refused before the service is asked to cancel. The row read here also
  // supplies the title for the log.
  if (notice.Id == 0) return Fail(c, "通告消息不存在");
  try {
    svc.CancelAnnouncement(req.Id, security::GetAuthUserName(c));
  } catch (const std::exception& e) {
    return Fail(c, e.what());
  }
  service::system::WriteOperLog(c, "撤销通告消息[" + notice.Title + "]", ms::BusinessTypeEdit);
  response::NewSuccess().Json(c);
}

}  // namespace kv::controller::system
