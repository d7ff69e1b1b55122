/*
 * Registers the certificate routes and, under their own prefix, the routes for certificate
 * reviews, with one controller for each. Reading a single certificate and listing its pictures
 * need no permission here; the other routes are Guarded.
 */
#include "app/controller/rsda/certificate_controller.h"
#include "app/router/route_permissions.h"
#include "app/router/router.h"

namespace kv::router {

void RegisterCertificateRoutes(web::Group& api) {
  using controller::rsda::CertificateController;
  using controller::rsda::CertificateReviewController;
  Guarded(api, "GET", "/rsda/certificate/list", &CertificateController::List);
  Guarded(api, "POST", "/rsda/certificate/addCertificate", &CertificateController::Create);
  // Also fits /rsda/certificate/list, which must keep going to List.
  api.GET("/rsda/certificate/:infoId", {&CertificateController::Detail});
  Guarded(api, "PUT", "/rsda/certificate/updateCertificate", &CertificateController::Update);
  Guarded(api, "POST", "/rsda/certificate/refreshStatus", &CertificateController::RefreshStatus);
  Guarded(api, "DELETE", "/rsda/certificate/:infoIds", &CertificateController::Remove);
  Guarded(api, "POST", "/rsda/certificate/export", &CertificateController::Export);
  Guarded(api, "POST", "/rsda/certificate/importData", &CertificateController::ImportData);
  Guarded(api, "POST", "/rsda/certificate/uploadPicture",
          &CertificateController::UploadCertificatePicture);
  // The last segment is a certificate's id here but a picture's own id in the DELETE below, so
  // pictures/7 means different things under the two methods.
  api.GET("/rsda/certificate/pictures/:certificateId",
          {&CertificateController::GetCertificatePictures});
  Guarded(api, "DELETE", "/rsda/certificate/pictures/:id",
          &CertificateController::DeleteCertificatePicture);

  // The reviews, right after the certificates.
  Guarded(api, "GET", "/rsda/certificateReview/list/:cId", &CertificateReviewController::List);
  // Unlike the list and the deletion, the update has no id in its path.
  Guarded(api, "PUT", "/rsda/certificateReview/update", &CertificateReviewController::Update);
  Guarded(api, "DELETE", "/rsda/certificateReview/:id", &CertificateReviewController::Delete);
}

}  // namespace kv::router
