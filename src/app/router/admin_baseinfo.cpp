#include "app/controller/rsda/baseinfo_controller.h"
#include "app/router/route_permissions.h"
#include "app/router/router.h"

namespace kv::router {

void RegisterBaseInfoRoutes(web::Group& api) {
  using controller::rsda::BaseInfoController;
  Guarded(api, "GET", "/rsda/baseinfo/list", &BaseInfoController::List);
  api.GET("/rsda/baseinfo/listBaseInfoNoPermission", {&BaseInfoController::List});
  api.GET("/rsda/baseinfo/getPeapleByBid", {&BaseInfoController::GetPeapleByBid});
  api.GET("/rsda/baseinfo/:infoId", {&BaseInfoController::Detail});
  // Dashboard: charts, cards, reminders, reminder lists and windows, reminder workbooks (after
  // batchTransfer, before listTransferInfo).
  api.GET("/rsda/baseinfo/getChartDataByType", {&BaseInfoController::GetChartDataByType});
  api.GET("/rsda/baseinfo/dashboardStats", {&BaseInfoController::GetDashboardStats});
  api.GET("/rsda/baseinfo/dashboardReminders", {&BaseInfoController::GetDashboardReminders});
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
}

}  // namespace kv::router
