#pragma once
// The /api route table.

#include <string>
#include <string_view>

#include "framework/web/engine.h"

namespace kv::router {

// Opens the /api group on the engine and fills it. Throws std::invalid_argument when the
// configuration cannot sign tokens (an empty token.secret).
void Register(web::Engine& engine);

// Adds the group middlewares and every route, in the table's order.
void RegisterAdminGroupApi(web::Group& api);

// The largest file, in MB, that a POST route of the group takes by its last path segment
// (pictures, photos, avatars and backgrounds 10, contract attachments 50, spreadsheet imports
// 20); 0 for a route that takes no file.
int UploadLimitMB(std::string_view path);
// Caps the uploads of every POST route of `engine` under the group's prefix by UploadLimitMB:
// a larger file is answered code 500 "文件大小不能超过 N MB" behind the group's middlewares,
// and nothing of it is kept.
void LimitUploads(const web::Engine& engine, web::Group& api, const std::string& prefix);

// Route families behind authentication, registered after the sign-in routes. Each family has
// one function (in admin_<family>.cpp) that registers its routes; declare it here and add it
// to the list in admin_router.cpp at its place in the table's order.
using FamilyRegistrar = void (*)(web::Group& api);

// The ten code dictionaries, eight routes each (admin_dictionaries.cpp).
void RegisterDictionaryRoutes(web::Group& api);

// The department tree (admin_dept.cpp), right after the dictionaries.
void RegisterDepartmentRoutes(web::Group& api);
// The personnel master record and its histories (admin_baseinfo.cpp), after the departments.
void RegisterBaseInfoRoutes(web::Group& api);
// The record kinds kept per person and the trainings, seven routes each and their own
// (admin_records.cpp), after the personnel records.
void RegisterRecordKindRoutes(web::Group& api);
// Work injuries and their pictures (admin_injury.cpp), after the position history.
void RegisterOccupationInjuryRoutes(web::Group& api);
// Certificates with their pictures, then their reviews (admin_certificate.cpp), after the work
// injuries and before the leave records.
void RegisterCertificateRoutes(web::Group& api);
// Leave records, return marking and pictures (admin_leave.cpp), after the certificates.
void RegisterLeaveRoutes(web::Group& api);
// Party-fee payments and the payment summary (admin_party_fee.cpp), after the leave records.
void RegisterPartyFeeRoutes(web::Group& api);
// Labour contracts under /rsda/labor (admin_labor.cpp), after the party fees.
void RegisterLaborRoutes(web::Group& api);
// The common endpoints under /common (admin_common.cpp), after the records kept per person.
void RegisterCommonRoutes(web::Group& api);
// Database backup, restore and clearing (admin_database.cpp), right after the common endpoints.
void RegisterDatabaseRoutes(web::Group& api);
// Column display settings (admin_custom.cpp).
void RegisterFieldShowRoutes(web::Group& api);
// Users (admin_user.cpp), right before the roles.
void RegisterUserRoutes(web::Group& api);
// Roles (admin_role.cpp), right after the users.
void RegisterRoleRoutes(web::Group& api);
// Notices and the signed-in user's inbox (admin_notice.cpp), after the roles.
void RegisterNoticeRoutes(web::Group& api);
// Menus (admin_menu.cpp), after the notices.
void RegisterMenuRoutes(web::Group& api);
// Login log, operation log and online sessions (admin_logs.cpp), after the menus.
void RegisterLogRoutes(web::Group& api);
// System settings (admin_setting.cpp), last of the table.
void RegisterSystemSettingRoutes(web::Group& api);

}  // namespace kv::router
