/*
 * Registers the /rsda/baseinfo routes on the group it is given, all handled by BaseInfoController:
 * the records themselves, avatars, batch edits, workbooks, transfers, resignations and the
 * dashboard. Routes that carry a permission go through Guarded; those added directly with api.GET
 * or api.POST do not.
 */
#include "app/controller/rsda/baseinfo_controller.h"
#include "app/router/route_permissions.h"
#include "app/router/router.h"

namespace kv::router {

void RegisterBaseInfoRoutes(web::Group& api) {
  using controller::rsda::BaseInfoController;
  // Guarded is passed no permission name, only the group, method, path and handler. Before
  // renaming a path or changing its method, check how its permission is looked up.
  Guarded(api, "GET", "/rsda/baseinfo/list", &BaseInfoController::List);
  // Shares List with the guarded route above, so a change to that handler also reaches callers who
  // lack the list permission.
  api.GET("/rsda/baseinfo/listBaseInfoNoPermission", {&BaseInfoController::List});
  api.GET("/rsda/baseinfo/deptTree", {&BaseInfoController::DeptTree});
  api.GET("/rsda/baseinfo/getTree", {&BaseInfoController::GetTree});
  api.GET("/rsda/baseinfo/getBidAutoSet", {&BaseInfoController::GetBidAutoSet});
  // Path and handler are spelled differently. Clients match on the path, so respelling it here
  // alone would break them.
  api.GET("/rsda/baseinfo/getPeapleByBid", {&BaseInfoController::GetPeopleByBid});
  Guarded(api, "POST", "/rsda/baseinfo/addBaseInfo", &BaseInfoController::Create);
  Guarded(api, "POST", "/rsda/baseinfo/infoAvatar", &BaseInfoController::InfoAvatar);
  // This pattern also fits the one-segment GET paths around it, such as dashboardStats further
  // down. Those reach their own handlers only if the router prefers a literal segment to a
  // parameter, whatever the order of registration.
  api.GET("/rsda/baseinfo/:infoId", {&BaseInfoController::Detail});
  Guarded(api, "PUT", "/rsda/baseinfo/emptyAvatar", &BaseInfoController::EmptyAvatar);
  Guarded(api, "PUT", "/rsda/baseinfo/updateBaseInfo", &BaseInfoController::Update);
  // Takes one segment after baseinfo: DELETE /rsda/baseinfo/12 comes here, while
  // /rsda/baseinfo/transfer/12 has two and goes to DeleteTransferInfo.
  Guarded(api, "DELETE", "/rsda/baseinfo/:infoIds", &BaseInfoController::Remove);
  Guarded(api, "PUT", "/rsda/baseinfo/batchUpdateGongling",
          &BaseInfoController::BatchUpdateServiceYears);
  Guarded(api, "PUT", "/rsda/baseinfo/batchUpdateBaseInfo", &BaseInfoController::BatchUpdateBaseInfo);
  Guarded(api, "POST", "/rsda/baseinfo/export", &BaseInfoController::Export);
  Guarded(api, "POST", "/rsda/baseinfo/importData", &BaseInfoController::ImportData);
  Guarded(api, "POST", "/rsda/baseinfo/transfer", &BaseInfoController::Transfer);
  Guarded(api, "POST", "/rsda/baseinfo/batchTransfer", &BaseInfoController::BatchTransfer);
  // Dashboard: charts, cards, reminders, reminder lists and windows, reminder workbooks (after
  // batchTransfer, before listTransferInfo).
  api.GET("/rsda/baseinfo/getChartDataByType", {&BaseInfoController::GetChartDataByType});
  api.GET("/rsda/baseinfo/dashboardStats", {&BaseInfoController::GetDashboardStats});
  api.GET("/rsda/baseinfo/dashboardReminders", {&BaseInfoController::GetDashboardReminders});
  // Birthday, labor, review and leave reminders each have a pair of routes: GET for the list, POST
  // for the workbook.
  api.GET("/rsda/baseinfo/birthdayRemindersList", {&BaseInfoController::GetBirthdayRemindersList});
  api.POST("/rsda/baseinfo/setReminderDays", {&BaseInfoController::SetReminderDays});
  api.GET("/rsda/baseinfo/getReminderDays", {&BaseInfoController::GetReminderDays});
  api.POST("/rsda/baseinfo/exportBirthdayReminders", {&BaseInfoController::ExportBirthdayReminders});
  api.GET("/rsda/baseinfo/laborRemindersList", {&BaseInfoController::GetLaborRemindersList});
  api.POST("/rsda/baseinfo/exportLaborReminders", {&BaseInfoController::ExportLaborReminders});
  api.GET("/rsda/baseinfo/reviewRemindersList", {&BaseInfoController::GetReviewRemindersList});
  api.POST("/rsda/baseinfo/exportReviewReminders", {&BaseInfoController::ExportReviewReminders});
  api.GET("/rsda/baseinfo/leaveRemindersList", {&BaseInfoController::GetLeaveRemindersList});
  api.POST("/rsda/baseinfo/exportLeaveReminders", {&BaseInfoController::ExportLeaveReminders});
  Guarded(api, "GET", "/rsda/baseinfo/listTransferInfo", &BaseInfoController::ListTransferInfo);
  Guarded(api, "DELETE", "/rsda/baseinfo/transfer/:infoId", &BaseInfoController::DeleteTransferInfo);
  Guarded(api, "POST", "/rsda/baseinfo/exportTransfer", &BaseInfoController::ExportTransfer);
  Guarded(api, "POST", "/rsda/baseinfo/resign", &BaseInfoController::ResignInfo);
  Guarded(api, "POST", "/rsda/baseinfo/batchResign", &BaseInfoController::BatchResignInfo);
  Guarded(api, "GET", "/rsda/baseinfo/listResignInfo", &BaseInfoController::ListResignInfo);
  Guarded(api, "POST", "/rsda/baseinfo/exportResign", &BaseInfoController::ExportResign);
  Guarded(api, "DELETE", "/rsda/baseinfo/resign/:infoId", &BaseInfoController::DeleteResignInfo);
}

}  // namespace kv::router
