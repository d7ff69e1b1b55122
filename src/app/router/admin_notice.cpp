#include "app/controller/system/annountcement_send_controller.h"
#include "app/router/router.h"

namespace kv::router {

void RegisterNoticeRoutes(web::Group& api) {
  using controller::system::AnnountSendController;
  // The inbox is the user's own: sign-in alone.
  api.GET("/system/annountcementSend/getUnreadCount", {&AnnountSendController::GetUnreadCount});
}

}  // namespace kv::router
