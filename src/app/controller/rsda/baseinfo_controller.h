#pragma once
// The routes under /rsda/baseinfo. The handler group is shared by several source files, one per
// concern (baseinfo_controller.cpp for the master record; further files add their own block).

#include "framework/web/context.h"

namespace kv::controller::rsda {

struct BaseInfoController {
  // ---- the master record (baseinfo_controller.cpp) ------------------------------------------
  static void List(web::Context& c);
  static void Detail(web::Context& c);
  static void GetPeapleByBid(web::Context& c);

  // ---- dashboard (baseinfo_dashboard_controller.cpp, baseinfo_reminder_controller.cpp) -----
  static void GetChartDataByType(web::Context& c);
  static void GetDashboardStats(web::Context& c);
  static void GetDashboardReminders(web::Context& c);
  static void GetBirthdayRemindersList(web::Context& c);
  static void SetReminderDays(web::Context& c);
  static void GetReminderDays(web::Context& c);
  static void ExportBirthdayReminders(web::Context& c);
  static void GetLaborRemindersList(web::Context& c);
  static void ExportLaborReminders(web::Context& c);
  static void GetReviewRemindersList(web::Context& c);
  static void ExportReviewReminders(web::Context& c);
  static void GetLeaveRemindersList(web::Context& c);
  static void ExportLeaveReminders(web::Context& c);
};

}  // namespace kv::controller::rsda
