/*
 * Turns a method and a route pattern into the check that runs before the handler. Guarded asks
 * PermissionGuard for it, PermissionGuard finds the row with FindRoutePermission, and the row's
 * strings go to the permission middleware, where one of them is enough. This happens while routes
 * are registered, so a request runs a ready closure and does not search the table. The table is
 * the only shared state and is constant once built. A row has no effect by itself: the route must
 * also be registered through Guarded.
 */
#include "app/router/route_permissions.h"

#include <stdexcept>

#include "app/controller/common/utils_controller.h"
#include "app/middleware/auth.h"

namespace kv::router {

namespace {

// Short names for the last column of the table. PermissionGuard treats List and Action alike; the
// distinction between them only classifies the row.
constexpr GuardKind List = GuardKind::List;
constexpr GuardKind Action = GuardKind::Action;
// The one kind that changes what the guard does. Exports marked Action, such as
// /system/role/export and /rsda/labor/exportRenewal, need their permission whatever isTemplate
// says.
constexpr GuardKind TemplateExport = GuardKind::TemplateExport;

// The pages of database maintenance: the backup page's string is also the one that guards the
// dumps on the common file routes.
constexpr std::string_view kBackupPerm = controller::common::kBackupPerm;
// Used twice: as the restore route's own string and as the alternative on getBackFiles, so a user
// who may restore but not back up still reaches that route.
constexpr std::string_view kRestorePerm = "database:datarestore:view";
// Both clearing routes share this string, so they are granted together.
constexpr std::string_view kClearPerm = "database:dataclear:view";

// The one field the guard reads from an export request. The handler binds the request again into
// its own type, so both must use the key isTemplate; otherwise the guard and the handler could
// disagree on whether a template was asked for.
struct TemplateFlag {
  // False is the side on which the permission is required.
  bool IsTemplate = false;

  // Tells Bind which member to fill and the request name it is read under.
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&TemplateFlag::IsTemplate, "", "isTemplate"});
};

}  // namespace

// Holding any one string of a row is enough: POST /system/user/userAvatar passes with
// system:user:add or system:user:edit. An empty alternative is dropped, so POST /system/user is
// left with system:user:add alone. Braces list several: PUT /rsda/certificateReview/update passes
// with files:certificate:add, files:certificate:edit or files:certificateReview:list. Three
// alternatives fit beside the row's own string; a fourth makes the Alternatives constructor throw
// while the table is being built.
const std::vector<RoutePermission>& RoutePermissions() {
  // Built once, on the first call, and kept until the program ends, so references and pointers
  // into it stay valid that long. The rows hold string views, so their text must live as long as
  // the table, as literals and the constants above do; a view of a temporary std::string would
  // dangle.
  static const std::vector<RoutePermission> table = {
      // The route table's own guards: lists, and the menu changes.
      {"GET", "/baseset/nation/list", "baseset:nation:list", "", List},
      {"GET", "/baseset/marriage/list", "baseset:marriage:list", "", List},
      {"GET", "/baseset/political/list", "baseset:political:list", "", List},
      {"GET", "/baseset/educational/list", "baseset:educational:list", "", List},
      {"GET", "/baseset/major/list", "baseset:major:list", "", List},
      {"GET", "/baseset/professional/list", "baseset:professional:list", "", List},
      {"GET", "/baseset/position/list", "baseset:position:list", "", List},
      {"GET", "/baseset/trade/list", "baseset:trade:list", "", List},
      {"GET", "/baseset/jobtitle/list", "baseset:jobtitle:list", "", List},
      {"GET", "/baseset/resignation/list", "baseset:resignation:list", "", List},
      {"GET", "/baseset/department/list", "baseset:department:list", "", List},
      {"GET", "/baseset/department/list/exclude/:deptId", "baseset:department:list", "", List},
      {"GET", "/rsda/baseinfo/list", "files:baseinfo:list", "", List},
      {"GET", "/rsda/training/list", "files:training:list", "", List},
      {"GET", "/rsda/positionDetails/list", "files:positionDetails:list", "", List},
      {"GET", "/rsda/occupationInjury/list", "files:occupationInjury:list", "", List},
      {"GET", "/rsda/certificate/list", "files:certificate:list", "", List},
      {"GET", "/rsda/certificateReview/list/:cId", "files:certificateReview:list", "", List},
      {"GET", "/rsda/leave/list", "files:leave:list", "", List},
      {"GET", "/rsda/partyFee/list", "files:partyFee:list", "", List},
      {"GET", "/rsda/labor/list", "files:labor:list", "", List},
      {"GET", "/rsda/labor/listLaborsRenewal", "files:renewal:list", "", List},
      {"GET", "/rsda/labor/listLaborsTermination", "files:termination:list", "", List},
      {"GET", "/system/custom/list", "system:custom:list", "", List},
      {"GET", "/system/user/list", "system:user:list", "", List},
      {"GET", "/system/role/list", "system:role:list", "", List},
      {"GET", "/system/annountcement/list", "system:annountcement:list", "", List},
      {"GET", "/system/menu/list", "system:menu:list", "", List},
      {"POST", "/system/menu", "system:menu:add", "", List},
      {"PUT", "/system/menu", "system:menu:edit", "", List},
      {"DELETE", "/system/menu/:menuId", "system:menu:remove", "", List},
      {"GET", "/system/logininfor/list", "system:logininfor:list", "", List},
      {"GET", "/system/operlog/list", "system:operlog:list", "", List},
      {"GET", "/system/onlineuser/list", "system:onlineuser:list", "", List},
      // Action permissions. Users.
      {"POST", "/system/user", "system:user:add", "", Action},
      {"PUT", "/system/user", "system:user:edit", "", Action},
      {"PUT", "/system/user/changeStatus", "system:user:edit", "", Action},
      {"POST", "/system/user/userAvatar", "system:user:add", "system:user:edit", Action},
      {"PUT", "/system/user/deleteUserAvatar", "system:user:add", "system:user:edit", Action},
      {"DELETE", "/system/user/:userIds", "system:user:remove", "", Action},
      {"PUT", "/system/user/resetPwd", "system:user:resetPwd", "", Action},
      {"PUT", "/system/user/resetPwdBatchByIds", "system:user:resetPwd", "", Action},
      {"PUT", "/system/user/editUserPwdById", "system:user:resetPwd", "", Action},
      {"PUT", "/system/user/authRole", "system:user:role", "", Action},
      {"POST", "/system/user/importData", "system:user:import", "", Action},
      {"POST", "/system/user/export", "system:user:export", "", TemplateExport},
      // Roles.
      {"POST", "/system/role", "system:role:add", "", Action},
      {"PUT", "/system/role", "system:role:edit", "", Action},
      {"PUT", "/system/role/changeStatus", "system:role:edit", "", Action},
      {"DELETE", "/system/role/:roleIds", "system:role:remove", "", Action},
      {"PUT", "/system/role/authUser/selectAll", "system:role:user", "", Action},
      {"PUT", "/system/role/authUser/cancel", "system:role:user", "", Action},
      {"PUT", "/system/role/authUser/cancelAll", "system:role:user", "", Action},
      {"POST", "/system/role/export", "system:role:export", "", Action},
      // Notices, logs and sessions.
      {"POST", "/system/annountcement/addAnnountCement", "system:annountcement:add", "", Action},
      {"PUT", "/system/annountcement/updateAnnountCement", "system:annountcement:edit", "", Action},
      {"DELETE", "/system/annountcement/:anntIds", "system:annountcement:remove", "", Action},
      {"PUT", "/system/annountcement/doReleaseData", "system:annountcement:release", "", Action},
      {"PUT", "/system/annountcement/doReovkeAnnountCement", "system:annountcement:doReovke", "",
       Action},
      {"POST", "/system/annountcement/export", "system:annountcement:export", "", Action},
      {"DELETE", "/system/logininfor/:infoIds", "system:logininfor:remove", "", Action},
      {"DELETE", "/system/logininfor/clean", "system:logininfor:remove", "", Action},
      {"DELETE", "/system/logininfor/cleanHistory", "system:logininfor:remove", "", Action},
      {"GET", "/system/logininfor/unlock/:userName", "system:logininfor:unlock", "", Action},
      {"POST", "/system/logininfor/export", "system:logininfor:export", "", Action},
      {"DELETE", "/system/operlog/:operIds", "system:operlog:remove", "", Action},
      {"DELETE", "/system/operlog/clean", "system:operlog:remove", "", Action},
      {"DELETE", "/system/operlog/cleanHistory", "system:operlog:remove", "", Action},
      {"POST", "/system/operlog/export", "system:operlog:export", "", Action},
      {"DELETE", "/system/onlineuser/:tokenId", "system:onlineuser:forceLogout", "", Action},
      {"DELETE", "/system/onlineuser/batch", "system:onlineuser:forceLogout", "", Action},
      // Reference data and maintenance.
      {"DELETE", "/baseset/department/clean", "baseset:department:clean", "", Action},
      {"POST", "/database/backup/saveAutoBackupParameters", "database:databackup:autoset", "",
       Action},
      {"POST", "/database/backup/startBackup", kBackupPerm, "", Action},
      {"GET", "/database/backup/getBackFiles", kBackupPerm, kRestorePerm, Action},
      {"PUT", "/database/restore/databaseRestore", kRestorePerm, "", Action},
      {"POST", "/database/clear/clearData", kClearPerm, "", Action},
      {"POST", "/database/clear/clearDataByDate", kClearPerm, "", Action},
      // Personnel records.
      {"POST", "/rsda/baseinfo/addBaseInfo", "files:baseinfo:add", "", Action},
      {"PUT", "/rsda/baseinfo/updateBaseInfo", "files:baseinfo:edit", "", Action},
      {"PUT", "/rsda/baseinfo/batchUpdateGongling", "files:baseinfo:edit", "", Action},
      {"PUT", "/rsda/baseinfo/batchUpdateBaseInfo", "files:baseinfo:edit", "", Action},
      {"POST", "/rsda/baseinfo/infoAvatar", "files:baseinfo:add", "files:baseinfo:edit", Action},
      {"PUT", "/rsda/baseinfo/emptyAvatar", "files:baseinfo:add", "files:baseinfo:edit", Action},
      {"DELETE", "/rsda/baseinfo/:infoIds", "files:baseinfo:delete",
       "files:baseinfo:lizhiHistory_delete", Action},
      {"POST", "/rsda/baseinfo/transfer", "files:baseinfo:diaodong", "", Action},
      {"POST", "/rsda/baseinfo/batchTransfer", "files:baseinfo:diaodong", "", Action},
      {"POST", "/rsda/baseinfo/resign", "files:baseinfo:lizhi", "", Action},
      {"POST", "/rsda/baseinfo/batchResign", "files:baseinfo:lizhi", "", Action},
      {"DELETE", "/rsda/baseinfo/transfer/:infoId", "files:baseinfo:diaodonginfo_delete", "",
       Action},
      {"DELETE", "/rsda/baseinfo/resign/:infoId", "files:baseinfo:lizhiinfo_delete", "", Action},
      {"POST", "/rsda/baseinfo/importData", "files:baseinfo:import", "", Action},
      {"POST", "/rsda/baseinfo/export", "files:baseinfo:export", "", TemplateExport},
      // The two histories: their lists and exports.
      {"GET", "/rsda/baseinfo/listTransferInfo", "files:baseinfo:diaodonginfo", "", Action},
      {"POST", "/rsda/baseinfo/exportTransfer", "files:baseinfo:diaodonginfo", "", Action},
      {"GET", "/rsda/baseinfo/listResignInfo", "files:baseinfo:lizhiInfo", "", Action},
      {"POST", "/rsda/baseinfo/exportResign", "files:baseinfo:lizhiInfo", "", Action},
      // The record kinds kept per person: add, edit, delete, import, export.
      {"POST", "/rsda/training/addTraining", "files:training:add", "", Action},
      {"PUT", "/rsda/training/updateTraining", "files:training:edit", "", Action},
      {"DELETE", "/rsda/training/:infoIds", "files:training:delete", "", Action},
      {"POST", "/rsda/training/importData", "files:training:import", "", Action},
      {"POST", "/rsda/training/export", "files:training:export", "", TemplateExport},
      {"POST", "/rsda/positionDetails/addPositionDetails", "files:positionDetails:add", "", Action},
      {"PUT", "/rsda/positionDetails/updatePositionDetails", "files:positionDetails:edit", "",
       Action},
      {"DELETE", "/rsda/positionDetails/:infoIds", "files:positionDetails:delete", "", Action},
      {"POST", "/rsda/positionDetails/importData", "files:positionDetails:import", "", Action},
      {"POST", "/rsda/positionDetails/export", "files:positionDetails:export", "", TemplateExport},
      {"POST", "/rsda/partyFee/addPartyFee", "files:partyFee:add", "", Action},
      {"PUT", "/rsda/partyFee/updatePartyFee", "files:partyFee:edit", "", Action},
      {"DELETE", "/rsda/partyFee/:infoIds", "files:partyFee:delete", "", Action},
      {"POST", "/rsda/partyFee/importData", "files:partyFee:import", "", Action},
      {"POST", "/rsda/partyFee/export", "files:partyFee:export", "", TemplateExport},
      {"POST", "/rsda/leave/addLeave", "files:leave:add", "", Action},
      {"PUT", "/rsda/leave/updateLeave", "files:leave:edit", "", Action},
      {"DELETE", "/rsda/leave/:infoIds", "files:leave:delete", "", Action},
      {"POST", "/rsda/leave/importData", "files:leave:import", "", Action},
      {"POST", "/rsda/leave/export", "files:leave:export", "", TemplateExport},
      {"POST", "/rsda/occupationInjury/addOccupationInjury", "files:occupationInjury:add", "",
       Action},
      {"PUT", "/rsda/occupationInjury/updateOccupationInjury", "files:occupationInjury:edit", "",
       Action},
      {"DELETE", "/rsda/occupationInjury/:infoIds", "files:occupationInjury:delete", "", Action},
      {"POST", "/rsda/occupationInjury/importData", "files:occupationInjury:import", "", Action},
      {"POST", "/rsda/occupationInjury/export", "files:occupationInjury:export", "",
       TemplateExport},
      {"POST", "/rsda/certificate/addCertificate", "files:certificate:add", "", Action},
      // The review dialog saves through the update.
      {"PUT", "/rsda/certificate/updateCertificate", "files:certificate:edit",
       "files:certificateReview:list", Action},
      {"DELETE", "/rsda/certificate/:infoIds", "files:certificate:delete", "", Action},
      {"POST", "/rsda/certificate/importData", "files:certificate:import", "", Action},
      {"POST", "/rsda/certificate/export", "files:certificate:export", "", TemplateExport},
      {"POST", "/rsda/labor/addLabors", "files:labor:add", "", Action},
      {"PUT", "/rsda/labor/updateLabors", "files:labor:edit", "", Action},
      {"DELETE", "/rsda/labor/:infoIds", "files:labor:delete", "", Action},
      {"POST", "/rsda/labor/importData", "files:labor:import", "", Action},
      {"POST", "/rsda/labor/export", "files:labor:export", "", TemplateExport},
      // Further routes of those kinds.
      {"PUT", "/rsda/leave/batchActualReturn/:infoIds", "files:leave:actualReturn", "", Action},
      {"POST", "/rsda/leave/uploadPicture", "files:leave:add", "files:leave:edit", Action},
      {"DELETE", "/rsda/leave/pictures/:id", "files:leave:edit", "", Action},
      {"POST", "/rsda/occupationInjury/uploadPicture", "files:occupationInjury:add",
       "files:occupationInjury:edit", Action},
      {"DELETE", "/rsda/occupationInjury/pictures/:id", "files:occupationInjury:edit", "",
       Action},
      {"POST", "/rsda/certificate/uploadPicture", "files:certificate:add", "files:certificate:edit",
       Action},
      {"DELETE", "/rsda/certificate/pictures/:id", "files:certificate:add",
       "files:certificate:edit", Action},
      {"POST", "/rsda/certificate/refreshStatus", "files:certificate:add", "files:certificate:edit",
       Action},
      {"PUT", "/rsda/certificateReview/update", "files:certificate:add",
       {"files:certificate:edit", "files:certificateReview:list"}, Action},
      {"DELETE", "/rsda/certificateReview/:id", "files:certificate:add",
       {"files:certificate:edit", "files:certificateReview:list"}, Action},
      {"POST", "/rsda/labor/uploadAttachment", "files:labor:add", "files:labor:edit", Action},
      {"DELETE", "/rsda/labor/attachments/:id", "files:labor:add", "files:labor:edit", Action},
      {"POST", "/rsda/labor/updateLaborsStatus", "files:labor:edit", "", Action},
      {"POST", "/rsda/labor/addLaborsRenewal", "files:renewal:apply", "", Action},
      {"POST", "/rsda/labor/addBatchLaborsRenewal", "files:renewal:apply", "", Action},
      {"PUT", "/rsda/labor/updateLaborsRenewal", "files:renewal:apply", "files:renewal:edit",
       Action},
      {"POST", "/rsda/labor/approvalLaborsRenewal", "files:renewal:review", "", Action},
      {"POST", "/rsda/labor/batchApprovalLaborsRenewal", "files:renewal:review", "", Action},
      {"POST", "/rsda/labor/exportRenewal", "files:renewal:export", "", Action},
      {"POST", "/rsda/labor/addLaborsTermination", "files:termination:apply", "", Action},
      {"PUT", "/rsda/labor/updateLaborsTermination", "files:termination:edit", "", Action},
      {"POST", "/rsda/labor/approveLaborsTermination", "files:termination:approve", "", Action},
      {"POST", "/rsda/labor/rejectLaborsTermination", "files:termination:refuse", "", Action},
      {"POST", "/rsda/labor/importDataTerminations", "files:termination:import", "", Action},
      {"POST", "/rsda/labor/exportTermination", "files:termination:export", "", TemplateExport},
  };
  return table;
}

// Compares the pattern as plain text and does no route matching: callers pass
// /system/role/:roleIds, not a request path such as /system/role/5. Parameter names and trailing
// slashes count. The first equal row wins, so a second row for the same method and pattern would
// have no effect here.
const RoutePermission* FindRoutePermission(std::string_view method, std::string_view path) {
  // A linear scan is enough because PermissionGuard calls this once per guarded route at
  // registration, not per request.
  for (const auto& p : RoutePermissions()) {
    // The loop variable must stay a reference: the address returned is that of the row in the
    // static table, while the address of a copy would dangle.
    if (p.method == method && p.path == path) return &p;
  }
  return nullptr;
}

// A false result does not refuse the request; it only sends it to the permission check, so a
// caller who holds the permission still gets through to the handler.
bool AsksForTemplate(const web::Context& c) {
  // An exception escaping from here would leave the guard before the permission check had run.
  try {
    return c.Bind<TemplateFlag>().IsTemplate;
  } catch (const std::exception&) {
    return false;  // an unreadable request is no template request
  }
}

// Settles everything at registration and returns a handler that needs no further lookup. For POST
// /rsda/leave/export the row gives files:leave:export and TemplateExport, so the result is a
// wrapper that returns at once when isTemplate is true and runs the check otherwise. For DELETE
// /rsda/leave/:infoIds the kind is Action, so the plain check is returned and isTemplate is not
// looked at.
web::Handler PermissionGuard(std::string_view method, std::string_view path) {
  const RoutePermission* p = FindRoutePermission(method, path);
  // Throwing here makes a misspelt path or a forgotten row stop registration, where a handler that
  // does nothing would leave the route open without notice. Neither Guarded nor
  // RegisterAdminGroupApi catches the exception, so it leaves Register too.
  if (!p) {
    throw std::logic_error("no permission entry for " + std::string(method) + " " +
                           std::string(path));
  }
  // Copies the views into owned strings. That conversion is explicit in C++, so emplace_back works
  // where push_back would not compile. The list has at least one element, since Strings starts
  // with the row's own string.
  std::vector<std::string> strings;
  for (std::string_view s : p->Strings()) strings.emplace_back(s);
  // Made once per route and used for all its requests. The vector is moved because nothing below
  // reads it.
  web::Handler check = middleware::HasAnyPerm(std::move(strings));
  // List and Action rows leave here, so their requests are not bound just to look for the flag.
  if (p->kind != GuardKind::TemplateExport) return check;
  // The closure takes over the check, because the local variable ends with this function.
  return [check = std::move(check)](web::Context& c) {
    // Returning without a refusal is how a guard lets the request go on to the export handler;
    // refusing is left to the check.
    if (AsksForTemplate(c)) return;
    check(c);
  };
}

// One path argument serves as both lookup key and registered pattern, so the two cannot drift
// apart. It may be composed at run time, as RegisterRecordKind does: base /rsda/training with the
// capitalised name Training gives /rsda/training/addTraining. Changing a kind's key or capitalised
// name therefore means changing its rows as well.
void Guarded(web::Group& api, std::string_view method, const std::string& path,
             web::Handler handler) {
  // The guard is built before Add is entered, so if the lookup throws, this route is not added at
  // all. Within the list the guard must stay first, or the handler would run before the check.
  api.Add(std::string(method), path, {PermissionGuard(method, path), std::move(handler)});
}

}  // namespace kv::router
