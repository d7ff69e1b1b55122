/*
 * Takes a backup file name from a JSON body and hands it to the restore service, answering its
 * error text or success. The name is the only input, and an empty one is refused before the
 * service is called.
 */
#include "app/controller/database/database_restore_controller.h"

#include "app/controller/handler_support.h"
#include "app/dto/database/database.h"
#include "app/service/database/database_restore_service.h"
#include "framework/response/response.h"

namespace kv::controller::database {

void DatabaseRestoreController::DatabaseRestore(web::Context& c) {
  dto::database::RestoreRequest req;
  try {
    req = c.BindJSON<dto::database::RestoreRequest>();  // JSON whatever the content type
  } catch (const std::exception&) {
    // The parser's own text is dropped for this fixed one.
    return Fail(c, "参数错误");
  }
  if (req.Filename.empty()) return Fail(c, "备份文件名不能为空");
  if (std::string err = service::database::DatabaseRestoreService().RestoreDatabase(req.Filename);
      !err.empty()) {
    return Fail(c, err);
  }
  response::NewSuccess().SetMsg("数据库恢复成功").SetData("data", nullptr).Json(c);
}

}  // namespace kv::controller::database
