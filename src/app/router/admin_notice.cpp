/*
 * Registers both sides of the notices: managing them under annountcement, and the deliveries each
 * user receives under annountcementSend, with a controller for each. On the managing side only the
 * read of a single notice goes without a permission.
 */
#include "app/controller/system/annountcement_controller.h"
#include "app/controller/system/annountcement_send_controller.h"
#include "app/router/route_permissions.h"
#include "app/router/router.h"

namespace kv::router {

void RegisterNoticeRoutes(web::Group& api) {
  using controller::system::AnnouncementController;
  using controller::system::AnnouncementSendController;
  Guarded(api, "GET", "/system/annountcement/list", &AnnouncementController::List);
  api.GET("/system/annountcement/:anntId", {&AnnouncementController::Detail});
  Guarded(api, "POST", "/system/annountcement/addAnnountCement", &AnnouncementController::Create);
  Guarded(api, "PUT", "/system/annountcement/updateAnnountCement", &AnnouncementController::Update);
  Guarded(api, "DELETE", "/system/annountcement/:anntIds", &AnnouncementController::Remove);
  Guarded(api, "POST", "/system/annountcement/export", &AnnouncementController::Export);
  // Release and revocation have routes of their own beside the update, so each is guarded
  // separately.
  Guarded(api, "PUT", "/system/annountcement/doReleaseData",
          &AnnouncementController::DoReleaseData);
  // Clients must send the path in this spelling, which differs from the handler's name.
  Guarded(api, "PUT", "/system/annountcement/doReovkeAnnountCement",
          &AnnouncementController::DoRevokeAnnouncement);

  // The inbox is the user's own: sign-in alone.
  api.GET("/system/annountcementSend/list", {&AnnouncementSendController::List});
  api.PUT("/system/annountcementSend/editAnnountCementSendById",
          {&AnnouncementSendController::UpdateAnnouncementSendReadStatus});
  // Deletes through PUT with no id in the path, so the delivery has to be named elsewhere in the
  // request.
  api.PUT("/system/annountcementSend/delCementSendById",
          {&AnnouncementSendController::DeleteAnnouncementSend});
  api.GET("/system/annountcementSend/getUnreadCount",
          {&AnnouncementSendController::GetUnreadCount});
}

}  // namespace kv::router
