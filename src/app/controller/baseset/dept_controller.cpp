/*
 * Handles the department routes by binding the request, calling a DepartmentService built on the
 * shared database handle and wrapping the outcome in JSON. The service reports a broken rule as a
 * non-empty text and a database failure as a DbError; both end in Fail. The writing handlers add
 * an operation log entry only after the change has succeeded, and then reply.
 */
#include "app/controller/baseset/dept_controller.h"

#include "app/controller/handler_support.h"
#include "app/model/system/sys_oper_log.h"
#include "app/service/baseset/dept_service.h"
#include "app/service/system/oper_log_writer.h"
#include "framework/dal/db.h"
#include "framework/response/response.h"

namespace kv::controller::baseset {

namespace {

using service::baseset::DepartmentService;
namespace oper = model::system;

}  // namespace

void DepartmentController::List(web::Context& c) {
  dto::baseset::DepartmentListRequest req;
  if (!BindInto(c, req, BindFrom::Query)) return;
  auto rows = DepartmentService(dal::DB()).GetDeptList(req.DeptName);
  response::NewSuccess().SetData("data", rows).Json(c);
}

void DepartmentController::ListExclude(web::Context& c) {
  // Takes the id of the department to leave out from the route, not from the query as List does
  // with its name filter.
  auto rows = DepartmentService(dal::DB()).GetDeptListExclude(PathId(c, "deptId"));
  response::NewSuccess().SetData("data", rows).Json(c);
}

void DepartmentController::Detail(web::Context& c) {
  auto dept = DepartmentService(dal::DB()).GetDeptByDeptId(PathId(c, "deptId"));
  response::NewSuccess().SetData("data", dept).Json(c);
}

void DepartmentController::Create(web::Context& c) {
  dto::baseset::CreateDepartmentRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  // Only DbError is caught; any other exception leaves the handler. Either failure returns before
  // the log entry, so refused changes are not logged as done.
  try {
    std::string refused = DepartmentService(dal::DB()).Create(req);
    if (!refused.empty()) return Fail(c, refused);
  } catch (const dal::DbError& e) {
    return Fail(c, e.what());
  }
  service::system::WriteOperLog(c, "新增部门名称[" + req.DeptName + "]", oper::BusinessTypeAdd);
  response::NewSuccess().Json(c);
}

void DepartmentController::Update(web::Context& c) {
  dto::baseset::UpdateDepartmentRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  std::string oldName;
  try {
    // Update also hands back the former name through `oldName`, because the log entry names both
    // and the request carries only the new one.
    std::string refused = DepartmentService(dal::DB()).Update(req, &oldName);
    if (!refused.empty()) return Fail(c, refused);
  } catch (const dal::DbError& e) {
    return Fail(c, e.what());
  }
  service::system::WriteOperLog(c, "修改部门名称[" + oldName + "]为[" + req.DeptName + "]",
                                oper::BusinessTypeEdit);
  response::NewSuccess().Json(c);
}

void DepartmentController::Remove(web::Context& c) {
  std::string name;
  try {
    // The request carries only an id, so the service supplies the name for the log entry.
    std::string refused = DepartmentService(dal::DB()).Remove(PathId(c, "deptId"), &name);
    if (!refused.empty()) return Fail(c, refused);
  } catch (const dal::DbError& e) {
    return Fail(c, e.what());
  }
  service::system::WriteOperLog(c, "删除部门名称[" + name + "]", oper::BusinessTypeDelete);
  response::NewSuccess().Json(c);
}

void DepartmentController::Clean(web::Context& c) {
  try {
    // Unlike the other writes, this one has no refusal text to check: it fails only by throwing.
    DepartmentService(dal::DB()).CleanAllDepartment();
  } catch (const dal::DbError& e) {
    return Fail(c, e.what());
  }
  service::system::WriteOperLog(c, "清除所有的部门名称", oper::BusinessTypeClean);
  response::NewSuccess().Json(c);
}

}  // namespace kv::controller::baseset
