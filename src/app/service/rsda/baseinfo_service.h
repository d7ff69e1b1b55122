#pragma once
// The personnel records' service.

#include <cstdint>
#include <string>
#include <vector>

#include "app/dto/rsda/dashboard.h"
#include "framework/dal/db.h"
#include "framework/datetime/datetime.h"

namespace kv::service::rsda {

class BaseInfoService {
 public:
  explicit BaseInfoService(dal::Db& db) : DB(db) {}

  // ---- dashboard: staff charts, cards, reminders and reminder windows -----------------------
  // (baseinfo_dashboard_service.cpp, baseinfo_reminder_service.cpp). `now` is the request's
  // moment; reads that fail count as nothing, so only the window routes report errors.

  // The chart entries of one attribute ("sex" for an unknown type); empty when nobody counts.
  std::vector<dto::rsda::ChartStatResponse> GetChartDataByType(const std::string& type,
                                                                const datetime::TimePoint& now);
  // The four cards of the home page.
  dto::rsda::DashboardStatsResponse GetDashboardStats(const datetime::TimePoint& now);
  // What falls between today and the end of each kind's window.
  dto::rsda::DashboardRemindersResponse GetDashboardReminders(const datetime::TimePoint& now);
  // One page of a reminder list, sorted by days to go, with the number of qualifying rows.
  dto::rsda::ReminderPage<dto::rsda::BirthdayReminderListItem> GetBirthdayRemindersList(
      const dto::rsda::ReminderListRequest& req, const datetime::TimePoint& now);
  dto::rsda::ReminderPage<dto::rsda::LaborReminderListItem> GetLaborRemindersList(
      const dto::rsda::ReminderListRequest& req, const datetime::TimePoint& now);
  dto::rsda::ReminderPage<dto::rsda::ReviewReminderListItem> GetReviewRemindersList(
      const dto::rsda::ReminderListRequest& req, const datetime::TimePoint& now);
  dto::rsda::ReminderPage<dto::rsda::LeaveReminderListItem> GetLeaveRemindersList(
      const dto::rsda::ReminderListRequest& req, const datetime::TimePoint& now);
  // The stored window of a type word into `days`; returns "" or the error text.
  std::string GetReminderDays(const std::string& type, std::int64_t& days);
  // Stores the window of a type word in its own column only; returns "" or the error text.
  std::string SetReminderDays(const std::string& type, std::int64_t days);
  // ---- end of dashboard -----------------------------------------------------------------------

  dal::Db& DB;
};

// The cards: value = total, trend = current - last, "本月新增%d，上月新增%d".
dto::rsda::DashboardStatItem buildStatItemWithTotal(std::int64_t total, std::int64_t current,
                                                    std::int64_t last);
// The card of this month's count against last month's, worded by the sign of the change.
dto::rsda::DashboardStatItem buildStatItem(std::int64_t current, std::int64_t last,
                                           const std::string& suffix);

}  // namespace kv::service::rsda
