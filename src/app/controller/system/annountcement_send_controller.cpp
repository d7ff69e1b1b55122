#include "app/controller/system/annountcement_send_controller.h"

#include "app/security/security.h"
#include "app/service/system/annountcement_send_service.h"
#include "framework/dal/db.h"
#include "framework/response/response.h"

namespace kv::controller::system {

void AnnountSendController::GetUnreadCount(web::Context& c) {
  // Without a readable session the id is 0, which no delivery carries.
  std::int64_t userId = security::GetAuthUserId(c);
  std::int64_t count = 0;
  try {
    count = service::system::AnnountSendService(dal::DB()).GetUnreadCount(userId);
  } catch (const dal::DbError& e) {
    return response::NewError().SetMsg(e.what()).Json(c);
  }
  response::NewSuccess().SetData("data", count).Json(c);
}

}  // namespace kv::controller::system
