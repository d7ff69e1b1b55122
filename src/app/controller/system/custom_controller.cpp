/*
 * Reads and changes the display settings of columns, with a FieldShowService built per call on the
 * shared database handle. A change can be turned down in two ways: by a non-empty text the service
 * returns, or by a dal::DbError, whose message becomes the failure reply. An edit and a restore
 * write their operation-log row after the service call has come through, so a refused one leaves
 * no row; moving a column writes none.
 */
#include "app/controller/system/custom_controller.h"

#include "app/controller/handler_support.h"
#include "app/model/system/sys_oper_log.h"
#include "app/service/system/field_show_service.h"
#include "app/service/system/oper_log_writer.h"
#include "framework/dal/db.h"
#include "framework/response/response.h"

namespace kv::controller::system {

namespace {

using dto::system::FieldShowStruct;
using service::system::FieldShowService;

}  // namespace

void FieldShowController::List(web::Context& c) {
  dto::system::FieldShowListRequest req;
  if (!BindInto(c, req, BindFrom::Query)) return;
  auto rows = FieldShowService(dal::DB()).GetFieldShowList(req.TName);
  response::NewSuccess().SetData("data", rows).Json(c);
}

void FieldShowController::Detail(web::Context& c) {
  auto row = FieldShowService(dal::DB()).GetCustomFiledById(PathId(c, "customId"));
  response::NewSuccess().SetData("data", row).Json(c);
}

void FieldShowController::Update(web::Context& c) {
  FieldShowStruct body;
  if (!BindInto(c, body, BindFrom::Json)) return;
  try {
    if (std::string refused = FieldShowService(dal::DB()).UpdateCustomFiled(body); !refused.empty())
      return Fail(c, refused);
  } catch (const dal::DbError& e) {
    return Fail(c, e.what());
  }
  // Both names are taken from the request body: OldName "A" and NewName "B" log as
  // 字段显示名称[A]修改为[B].
  service::system::WriteOperLog(c, "字段显示名称[" + body.OldName + "]修改为[" + body.NewName + "]",
                                model::system::BusinessTypeEdit);
  response::NewSuccess().Json(c);
}

void FieldShowController::RestoreCustomField(web::Context& c) {
  FieldShowStruct body;
  if (!BindInto(c, body, BindFrom::Json)) return;
  try {
    // Of the bound body just the Id reaches the service.
    FieldShowService(dal::DB()).RestoreCustomField(body.Id);
  } catch (const dal::DbError& e) {
    return Fail(c, e.what());
  }
  service::system::WriteOperLog(c, "恢复自定义项目名称为默认值", model::system::BusinessTypeEdit);
  response::NewSuccess().Json(c);
}

void FieldShowController::UpdateFieldIndex(web::Context& c) {
  // Bound as raw JSON, so judging its shape is left to the service.
  nlohmann::json body;
  if (!BindInto(c, body)) return;
  try {
    std::string refused = FieldShowService(dal::DB()).UpdateFieldIndex(body);
    if (!refused.empty()) return Fail(c, refused);
  } catch (const dal::DbError& e) {
    return Fail(c, e.what());
  }
  response::NewSuccess().Json(c);
}

}  // namespace kv::controller::system
