#pragma once
// Leave's handlers beside the record kind's seven and its picture routes.

#include "app/controller/rsda/record_kind_controller.h"
#include "app/controller/rsda/record_pictures_controller.h"
#include "app/service/rsda/leave_kind.h"
#include "framework/web/context.h"

namespace kv::controller::rsda {

struct LeaveController {
  // PUT batchActualReturn/:infoIds: the open records among the ids marked returned today.
  static void BatchActualReturn(web::Context& c);
};

using LeavePictureController = RecordPictureController<service::rsda::LeavePictures>;

}  // namespace kv::controller::rsda
