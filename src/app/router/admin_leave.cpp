/*
 * Registers the leave routes: first those of the record kind, then the batch return and the
 * pictures.
 */
#include "app/controller/rsda/leave_controller.h"
#include "app/router/record_kind_routes.h"
#include "app/router/router.h"

namespace kv::router {

void RegisterLeaveRoutes(web::Group& api) {
  using namespace controller::rsda;
  RegisterRecordKind<service::rsda::LeaveKind>(api);
  // The ids travel in the path, so this route has two segments after leave.
  Guarded(api, "PUT", "/rsda/leave/batchActualReturn/:infoIds", &LeaveController::BatchActualReturn);
  Guarded(api, "POST", "/rsda/leave/uploadPicture", &LeavePictureController::Upload);
  api.GET("/rsda/leave/pictures/:leaveId", {&LeavePictureController::List});
  Guarded(api, "DELETE", "/rsda/leave/pictures/:id", &LeavePictureController::Delete);
}

}  // namespace kv::router
