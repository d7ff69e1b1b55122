#include "app/controller/system/annountcement_controller.h"
#include "app/controller/system/annountcement_send_controller.h"
#include "app/router/route_permissions.h"
#include "app/router/router.h"

namespace kv::router {

void RegisterNoticeRoutes(web::Group& api) {
  using controller::system::AnnountcementController;
  using controller::system::AnnountSendController;
  Guarded(api, "GET", "/system/annountcement/list", &AnnountcementController::List);
  api.GET("/system/annountcement/:anntId", {&AnnountcementController::Detail});
  Guarded(api, "POST", "/system/annountcement/addAnnountCement", &AnnountcementController::Create);
  Guarded(api, "PUT", "/system/annountcement/updateAnnountCement", &AnnountcementController::Update);
  Guarded(api, "DELETE", "/system/annountcement/:anntIds", &AnnountcementController::Remove);
  Guarded(api, "POST", "/system/annountcement/export", &AnnountcementController::Export);
  Guarded(api, "PUT", "/system/annountcement/doReleaseData", &AnnountcementController::DoReleaseData);
  Guarded(api, "PUT", "/system/annountcement/doReovkeAnnountCement",
          &AnnountcementController::DoRevokeAnnouncement);

  // The inbox is the user's own: sign-in alone.
  api.GET("/system/annountcementSend/list", {&AnnountSendController::List});
  api.PUT("/system/annountcementSend/editAnnountCementSendById",
          {&AnnountSendController::UpdateAnnountCementSendReadStatus});
  api.PUT("/system/annountcementSend/delCementSendById",
          {&AnnountSendController::DeleteAnnountCementSend});
  api.GET("/system/annountcementSend/getUnreadCount", {&AnnountSendController::GetUnreadCount});
}

}  // namespace kv::router
