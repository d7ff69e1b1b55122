#pragma once
// The personnel master record: list and lookups, create and update with renumbering, photos,
// deletion with every per-person record, seniority and batch field updates.
//
// The class is shared by several source files, one per concern (baseinfo_service.cpp for the
// record itself; further files add their own block of methods below).

#include <cstdint>
#include <string>
#include <vector>

#include "app/dto/list_frame.h"
#include "app/dto/rsda/baseinfo.h"
#include "app/dto/rsda/dashboard.h"
#include "framework/dal/db.h"
#include "framework/dal/where.h"
#include "framework/datetime/datetime.h"

namespace kv::service::rsda {

using dto::rsda::BaseInfoListRequest;
using dto::rsda::BaseInfoListResponse;
using dto::rsda::SaveBaseInfo;
using dto::rsda::UpdateBaseInfoRequest;

class BaseInfoService {
 public:
  explicit BaseInfoService(dal::Db& db) : DB(db) {}

  // ---- the record: list and lookups (reads report no errors) --------------------------------

  // The filtered list by ascending id, with the `selections` rule of every list; `paged` false
  // (an export of "all") reads every filtered row.
  dto::ListResult<BaseInfoListResponse> GetBaeInfoList(const BaseInfoListRequest& req, bool paged);
  // The filters of the list and the export.
  static dal::Where BuildQuery(const BaseInfoListRequest& req);
  // The active record with this number (highest id), or a record of zeros (id 0).
  BaseInfoListResponse GetBaseInfoByBid(const std::string& bid);
  // The record with this id, or a record of zeros.
  BaseInfoListResponse GetBaseInfoById(std::int64_t id);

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
  // A card: value = total, trend = current - last, "本月新增%d，上月新增%d".
  static dto::rsda::DashboardStatItem buildStatItemWithTotal(std::int64_t total,
                                                             std::int64_t current,
                                                             std::int64_t last);
  // A card of this month's count against last month's, worded by the sign of the change.
  static dto::rsda::DashboardStatItem buildStatItem(std::int64_t current, std::int64_t last,
                                                    const std::string& suffix);

  dal::Db& DB;
};

inline BaseInfoService NewBaseInfoService() { return BaseInfoService(dal::DB()); }

}  // namespace kv::service::rsda
