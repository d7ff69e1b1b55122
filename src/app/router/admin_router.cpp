#include <vector>

#include "app/controller/auth_controller.h"
#include "app/middleware/auth.h"
#include "app/middleware/cors.h"
#include "app/router/router.h"

namespace kv::router {

namespace {

using controller::AuthController;

// In the table's order: code dictionaries and departments; personnel records and the records
// kept per person; common endpoints and database maintenance; column display settings; users
// and roles; notices and the inbox; menus; login log, operation log and online sessions;
// system settings last.
const std::vector<FamilyRegistrar> kFamilies = {
    &RegisterDictionaryRoutes,
    &RegisterDepartmentRoutes,
    &RegisterBaseInfoRoutes,
    &RegisterRecordKindRoutes,
    &RegisterOccupationInjuryRoutes,
    &RegisterCertificateRoutes,
    &RegisterLeaveRoutes,
    &RegisterPartyFeeRoutes,
    &RegisterLaborRoutes,
    &RegisterCommonRoutes,
    &RegisterDatabaseRoutes,
    &RegisterFieldShowRoutes,
    &RegisterUserRoutes,
    &RegisterRoleRoutes,
    &RegisterNoticeRoutes,
    &RegisterMenuRoutes,
    &RegisterLogRoutes,
    &RegisterSystemSettingRoutes,
};

}  // namespace

void RegisterAdminGroupApi(web::Group& api) {
  api.Use(middleware::Cors);

  // Open to everyone.
  api.GET("/captchaImage", {&AuthController::CaptchaImage});
  api.POST("/login", {&middleware::LogininforMiddleware, &AuthController::Login});
  // An oversized login body is dropped while it is read, never buffered whole.
  api.LimitBody("/login", middleware::kMaxLoginBody, {&middleware::RefuseOversizedLogin});

  // Every route from here on needs a signed-in user.
  api.Use(&middleware::AuthMiddleware);
  api.POST("/logout", {&middleware::LogoutinforMiddleware, &AuthController::Logout});
  api.GET("/getInfo", {&AuthController::GetInfo});
  api.GET("/getRouters", {&AuthController::GetRouters});

  for (FamilyRegistrar family : kFamilies) {
    family(api);
  }
}

}  // namespace kv::router
