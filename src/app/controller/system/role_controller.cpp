/*
 * Handles roles and the membership of users in them. Reads call RoleService directly, while
 * changes run through Change, which has already answered the request when it returns false, so its
 * callers just return. Update and the handlers that grant or withdraw a role first ask the role
 * guard with the signed-in user's id, and a non-empty refusal stops them before the service is
 * called. A change that succeeded is logged before the success reply.
 */
#include "app/controller/system/role_controller.h"

#include "app/controller/handler_support.h"
#include "app/model/system/sys_oper_log.h"
#include "app/security/security.h"
#include "app/service/system/oper_log_writer.h"
#include "app/service/system/role_guard.h"
#include "app/service/system/role_service.h"
#include "common/excel/exporter.h"
#include "common/utils/strconv.h"
#include "framework/dal/db.h"
#include "framework/response/response.h"

namespace kv::controller::system {

namespace {

using service::system::RoleService;
namespace oper = model::system;
namespace ds = dto::system;

// Runs a change of the role service; answers its refusal or database error.
template <typename F>
bool Change(web::Context& c, F&& change) {
  return RunChange<RoleService>(c, std::forward<F>(change));
}

// Serves both membership lists: `allocated` picks the users who hold the role or those who do not.
void AuthUsers(web::Context& c, bool allocated) {
  ds::RoleAuthUserAllocatedListRequest req;
  if (!BindInto(c, req, BindFrom::Query)) return;
  auto page = RoleService(dal::DB()).GetUserListByRoleId(req, allocated);
  response::NewSuccess().SetPageData(page.rows, page.total).Json(c);
}

// Grant or withdraw for the users of `userIds` (query or form).
void AuthUserMany(web::Context& c, bool grant) {
  ds::RoleAuthUserSelectAllRequest req;
  if (!BindInto(c, req, BindFrom::Query)) return;
  std::vector<std::int64_t> userIds;
  std::string error;
  // Parses a comma-separated list, so "3,5" gives the ids 3 and 5. A text that does not parse ends
  // the request before the guard or the service sees any id.
  if (!utils::StringToIntSlice(req.UserIds, ",", &userIds, &error)) return Fail(c, error);
  // The guard gets the role together with the whole id list, so one refusal stops the grant or
  // withdrawal for all the users named.
  if (auto refusal = service::system::RoleUsersRefusal(security::GetAuthUserId(c), req.RoleId,
                                                       userIds);
      !refusal.empty())
    return Fail(c, refusal);
  std::string name;
  // Grant and Withdraw both fill `name`, which the request does not carry. It is read only after
  // Change has returned true.
  if (!Change(c, [&](RoleService& s) {
        return grant ? s.Grant(req.RoleId, userIds, &name) : s.Withdraw(req.RoleId, userIds, &name);
      })) {
    return;
  }
  service::system::WriteOperLog(
      c, grant ? "给角色[" + name + "]分配用户" : "给角色[" + name + "]取消授权",
      oper::BusinessTypeGrant);
  response::NewSuccess().Json(c);
}

}  // namespace

void RoleController::List(web::Context& c) {
  ds::RoleListRequest req;
  if (!BindInto(c, req, BindFrom::Query)) return;
  // The same call with false is how the user handlers fetch the full set of roles, so true here is
  // what keeps the result a page.
  auto page = RoleService(dal::DB()).GetRoleList(true, req);
  response::NewSuccess().SetPageData(page.rows, page.total).Json(c);
}

void RoleController::Detail(web::Context& c) {
  auto role = RoleService(dal::DB()).GetRoleByRoleId(PathId(c, "roleId"));
  response::NewSuccess().SetData("data", role).Json(c);
}

void RoleController::RoleAuthUserAllocatedList(web::Context& c) { AuthUsers(c, true); }

void RoleController::RoleAuthUserUnallocatedList(web::Context& c) { AuthUsers(c, false); }

void RoleController::Create(web::Context& c) {
  ds::CreateRoleRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  std::string by = security::GetAuthUserName(c);
  if (!Change(c, [&](RoleService& s) { return s.Create(req, by); })) return;
  service::system::WriteOperLog(c, "新增角色[" + req.RoleName + "]", oper::BusinessTypeAdd);
  response::NewSuccess().Json(c);
}

void RoleController::Update(web::Context& c) {
  ds::UpdateRoleRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  // Asked before Change, so a refused edit neither reaches the service nor leaves a log row.
  if (auto refusal = service::system::RoleEditRefusal(security::GetAuthUserId(c), req.RoleId);
      !refusal.empty())
    return Fail(c, refusal);
  std::string by = security::GetAuthUserName(c);
  if (!Change(c, [&](RoleService& s) { return s.Update(req, by); })) return;
  service::system::WriteOperLog(c, "角色修改[" + req.RoleName + "]", oper::BusinessTypeEdit);
  response::NewSuccess().Json(c);
}

void RoleController::Remove(web::Context& c) {
  std::vector<std::int64_t> ids;
  std::string error;
  if (!utils::StringToIntSlice(c.Param("roleIds"), ",", &ids, &error)) return Fail(c, error);
  std::vector<std::string> names;
  // The service hands back the names of the roles while removing them; afterwards they could no
  // longer be looked up by id for the log text.
  if (!Change(c, [&](RoleService& s) { return s.Remove(ids, &names); })) return;
  service::system::WriteOperLog(c, "删除角色[" + JoinTexts(names, ", ") + "]",
                                oper::BusinessTypeDelete);
  response::NewSuccess().Json(c);
}

void RoleController::ChangeStatus(web::Context& c) {
  ds::UpdateRoleRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  std::string by = security::GetAuthUserName(c);
  std::string name;
  // Only the id and status of the bound request are used, although its type is that of a full
  // edit. The role name for the log comes back from the service.
  if (!Change(c, [&](RoleService& s) { return s.ChangeStatus(req.RoleId, req.Status, by, &name); }))
    return;
  service::system::WriteOperLog(
      c, "设置角色[" + name + "]的角色状态为：" + service::system::RoleStatusLogText(req.Status),
      oper::BusinessTypeEdit);
  response::NewSuccess().Json(c);
}

void RoleController::Export(web::Context& c) {
  ds::RoleListRequest req;
  if (!BindInto(c, req)) return;
  // With nothing selected the flag is true and the export covers the same rows as List would for
  // this request. With two roles selected it is false, as for the full set of roles, and the
  // request carries the selection to the service.
  auto page = RoleService(dal::DB()).GetRoleList(req.Selections.empty(), req);
  std::vector<ds::RoleExportResponse> rows;
  rows.reserve(page.rows.size());
  for (const auto& r : page.rows) {
    // The values are given by position, so their order must match the fields of
    // RoleExportResponse. Status and creation time are turned into text here.
    rows.push_back({r.RoleId, r.RoleName, r.RoleSort,
                    service::system::RoleStatusExportText(r.Status), r.Remark,
                    r.CreateTime.String()});
  }
  auto ex = excel::NewExcelExporter();
  ex.SetFileName(excel::ExportFileName("role")).SetData(std::move(rows));
  ex.SetOptions(excel::StandardExportStyle());
  ex.SetAutoHeadersFromStruct();
  // Only a failed export is answered here; the exporter works on the context itself when it
  // succeeds.
  if (auto e = ex.ExportAndDownload(c); !e.empty()) Fail(c, e);
}

void RoleController::RoleAuthUserSelectAll(web::Context& c) { AuthUserMany(c, true); }

void RoleController::RoleAuthUserCancel(web::Context& c) {
  ds::RoleAuthUserCancelRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  // One user is passed as a list of one, so this route meets the same guard and the same Withdraw
  // as the batch route.
  if (auto refusal = service::system::RoleUsersRefusal(security::GetAuthUserId(c),
                                                       req.RoleId.Value, {req.UserId});
      !refusal.empty())
    return Fail(c, refusal);
  std::string name;
  if (!Change(c, [&](RoleService& s) { return s.Withdraw(req.RoleId.Value, {req.UserId}, &name); }))
    return;
  service::system::WriteOperLog(c, "给角色[" + name + "]取消授权", oper::BusinessTypeGrant);
  response::NewSuccess().Json(c);
}

void RoleController::RoleAuthUserCancelAll(web::Context& c) { AuthUserMany(c, false); }

}  // namespace kv::controller::system
