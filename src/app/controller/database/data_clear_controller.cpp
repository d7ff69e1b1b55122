/*
 * Binds a clearing request, passes it to a service made for that call on the shared handle, and
 * answers a refusal or a success text. Each step that fails has already sent its reply, so the
 * handler must return at once.
 */
#include "app/controller/database/data_clear_controller.h"

#include "app/controller/handler_support.h"
#include "app/dto/database/database.h"
#include "app/service/database/data_clear_service.h"
#include "framework/dal/db.h"
#include "framework/response/response.h"

namespace kv::controller::database {

namespace {

using service::database::NewDataClearService;

// Goes in front of the binder's text: a binder text "x" is answered as "参数错误：x" under the default
// error code.
constexpr BindRefusal kRefusal{.prefix = "参数错误："};

}  // namespace

void DataClearController::ClearData(web::Context& c) {
  dto::database::ClearRequest req;
  if (!BindInto(c, req, BindFrom::Request, kRefusal)) return;
  if (std::string err = NewDataClearService(dal::DB()).ClearData(req); !err.empty()) {
    return Fail(c, err);
  }
  response::NewSuccess().SetMsg("数据清除成功").Json(c);
}

void DataClearController::ClearDataByDate(web::Context& c) {
  dto::database::ClearByDateRequest req;
  if (!BindInto(c, req, BindFrom::Request, kRefusal)) return;
  if (std::string err = NewDataClearService(dal::DB()).ClearDataByDate(req); !err.empty()) {
    return Fail(c, err);
  }
  response::NewSuccess().SetMsg("按时间段数据清除成功").Json(c);
}

}  // namespace kv::controller::database
