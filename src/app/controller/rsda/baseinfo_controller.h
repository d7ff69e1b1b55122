/*
 * Gathers the personnel handlers in one type without data members, so that several source files
 * can each define a part of it. Each handler gets the request context and answers through it;
 * whatever passes between requests has to go through the services' storage.
 */
#pragma once
// The routes under /rsda/baseinfo. The handler group is shared by several source files, one per
// concern (baseinfo_controller.cpp for the master record; further files add their own block).

#include "framework/web/context.h"

namespace kv::controller::rsda {

// Used as a named group of static functions; no instance is needed to bind a route.
struct BaseInfoController {
  // ---- the master record (baseinfo_controller.cpp) ------------------------------------------
  static void List(web::Context& c);
  // An infoId that is not a number is looked up as id 0.
  static void Detail(web::Context& c);
  static void GetPeopleByBid(web::Context& c);
  static void Create(web::Context& c);
  static void Update(web::Context& c);
  // Takes one or several ids joined by "," in the path parameter infoIds.
  static void Remove(web::Context& c);
  // Answers the stored photo's path as imgUrl without touching a record.
  static void InfoAvatar(web::Context& c);
  static void EmptyAvatar(web::Context& c);
  static void BatchUpdateServiceYears(web::Context& c);
  static void BatchUpdateBaseInfo(web::Context& c);

  // ---- tree, next number, spreadsheets, histories (baseinfo_history_controller.cpp) ---------
  static void DeptTree(web::Context& c);
  static void GetTree(web::Context& c);
  static void GetBidAutoSet(web::Context& c);
  // The request's IsTemplate flag chooses between the filtered staff and a fill-in template.
  static void Export(web::Context& c);
  static void ImportData(web::Context& c);
  static void Transfer(web::Context& c);
  static void BatchTransfer(web::Context& c);
  static void ListTransferInfo(web::Context& c);
  // Like DeleteResignInfo, accepts one id or several joined by "," in infoId.
  static void DeleteTransferInfo(web::Context& c);
  static void ExportTransfer(web::Context& c);
  static void ResignInfo(web::Context& c);
  static void BatchResignInfo(web::Context& c);
  static void ListResignInfo(web::Context& c);
  static void ExportResign(web::Context& c);
  static void DeleteResignInfo(web::Context& c);

  // ---- dashboard (baseinfo_dashboard_controller.cpp, baseinfo_reminder_controller.cpp) -----
  static void GetChartDataByType(web::Context& c);
  // Takes the current time from the clock and hands it to the service, as GetChartDataByType does.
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
