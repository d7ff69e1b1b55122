#include "app/controller/rsda/baseinfo_controller.h"
#include "app/router/router.h"

namespace kv::router {

using controller::rsda::BaseInfoController;

void RegisterBaseInfoRoutes(web::Group& api) {
  // Dashboard: staff charts, cards, reminders, reminder lists and windows, reminder workbooks.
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
