#pragma once
// Handlers of the personnel records family.

#include "framework/web/context.h"

namespace kv::controller::rsda {

class BaseInfoController {
 public:
  // ---- dashboard (baseinfo_dashboard_controller.cpp, baseinfo_reminder_controller.cpp) -----
  static void GetChartDataByType(web::Context& c);
  static void GetDashboardStats(web::Context& c);
  static void GetDashboardReminders(web::Context& c);
  static void GetBirthdayRemindersList(web::Context& c);
  static void GetLaborRemindersList(web::Context& c);
  static void GetReviewRemindersList(web::Context& c);
  static void GetLeaveRemindersList(web::Context& c);
  static void ExportBirthdayReminders(web::Context& c);
  static void ExportLaborReminders(web::Context& c);
  static void ExportReviewReminders(web::Context& c);
  static void ExportLeaveReminders(web::Context& c);
  static void GetReminderDays(web::Context& c);
  static void SetReminderDays(web::Context& c);
  // ---- end of dashboard -----------------------------------------------------------------------
};

}  // namespace kv::controller::rsda
