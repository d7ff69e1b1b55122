/*
 * Instantiates the shared record-kind handlers for leave and adds the batch return, which parses
 * the ids, lets the service mark the records and logs the labels it gives back.
 */
#include "app/controller/rsda/leave_controller.h"

#include "app/controller/rsda/record_kind_controller_impl.h"

namespace kv::controller::rsda {

template struct RecordKindController<service::rsda::LeaveKind>;

void LeaveController::BatchActualReturn(web::Context& c) {
  std::vector<std::int64_t> ids;
  std::string err;
  // One unreadable id refuses the whole request before any record is touched.
  if (!utils::StringToIntSlice(c.Param("infoIds"), ",", &ids, &err)) return Fail(c, err);
  std::string labels;
  try {
    labels = service::rsda::BatchActualReturn(service::rsda::LeaveService(dal::DB()), ids);
  } catch (const dal::DbError& e) {
    return Fail(c, e.what());
  }
  service::system::WriteOperLog(c, record_kind::Title("将%s的请假记录销假", labels),
                                model::system::BusinessTypeEdit);
  response::NewSuccess().Json(c);
}

}  // namespace kv::controller::rsda
