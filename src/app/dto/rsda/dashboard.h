#pragma once
// Replies and requests of the dashboard: the staff charts, the four month-on-month cards, the
// reminder panel, the four reminder lists with their exports, and the reminder windows.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "framework/dal/record.h"

namespace kv::dto::rsda {

// One entry of a staff chart: a value (or band, or "未知") with its head count and share.
struct ChartStatResponse {
  std::string Name;
  std::int64_t Count = 0;
  double Percentage = 0;  // Count / all active staff * 100, unrounded; 0 with nobody active

  static constexpr auto kFields = std::make_tuple(
      dal::Field{&ChartStatResponse::Name, "", "name"},
      dal::Field{&ChartStatResponse::Count, "", "count"},
      dal::Field{&ChartStatResponse::Percentage, "", "percentage"});
};

// One card of the home page.
struct DashboardStatItem {
  std::int64_t Value = 0;
  std::int64_t Trend = 0;  // this month's count minus last month's
  std::string TrendText;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&DashboardStatItem::Value, "", "value"},
                      dal::Field{&DashboardStatItem::Trend, "", "trend"},
                      dal::Field{&DashboardStatItem::TrendText, "", "trendText"});
};

struct DashboardStatsResponse {
  DashboardStatItem StaffTotal, LaborContract, TrainingCount, CertExpiryCount;

  static constexpr auto kFields = std::make_tuple(
      dal::Field{&DashboardStatsResponse::StaffTotal, "", "staffTotal"},
      dal::Field{&DashboardStatsResponse::LaborContract, "", "laborContract"},
      dal::Field{&DashboardStatsResponse::TrainingCount, "", "trainingCount"},
      dal::Field{&DashboardStatsResponse::CertExpiryCount, "", "certExpiryCount"});
};

// One reminder of the dashboard panel; Desc is the department, certificate name or leave type.
struct DashboardReminderItem {
  std::string Name;
  std::string Desc;
  std::int64_t Days = 0;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&DashboardReminderItem::Name, "", "name"},
                      dal::Field{&DashboardReminderItem::Desc, "", "desc"},
                      dal::Field{&DashboardReminderItem::Days, "", "days"});
};

// A kind with nothing to remind of is sent as null.
struct DashboardRemindersResponse {
  using Items = std::optional<std::vector<DashboardReminderItem>>;
  Items BirthdayReminders, LaborReminders, ReviewReminders, LeaveReminders;

  static constexpr auto kFields = std::make_tuple(
      dal::Field{&DashboardRemindersResponse::BirthdayReminders, "", "birthdayReminders"},
      dal::Field{&DashboardRemindersResponse::LaborReminders, "", "laborReminders"},
      dal::Field{&DashboardRemindersResponse::ReviewReminders, "", "reviewReminders"},
      dal::Field{&DashboardRemindersResponse::LeaveReminders, "", "leaveReminders"});
};

// The request of every reminder list and export: a page and an optional month-day range
// ("MM-DD"; empty for an open end).
struct ReminderListRequest {
  std::int64_t PageNum = 0;
  std::int64_t PageSize = 0;
  std::string StartDay;
  std::string EndDay;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&ReminderListRequest::PageNum, "", "pageNum"},
                      dal::Field{&ReminderListRequest::PageSize, "", "pageSize"},
                      dal::Field{&ReminderListRequest::StartDay, "", "startDay"},
                      dal::Field{&ReminderListRequest::EndDay, "", "endDay"});
};
using BirthdayReminderListRequest = ReminderListRequest;
using LaborReminderListRequest = ReminderListRequest;
using ReviewReminderListRequest = ReminderListRequest;
using LeaveReminderListRequest = ReminderListRequest;

// List rows. Dates are "yyyy-MM-dd" texts; DaysUntil counts calendar days from today.
struct BirthdayReminderListItem {
  std::string Bid, Name, Sex, BirthDate, Department;
  std::int64_t DaysUntil = 0;

  static constexpr auto kFields = std::make_tuple(
      dal::Field{&BirthdayReminderListItem::Bid, "", "bid"},
      dal::Field{&BirthdayReminderListItem::Name, "", "name"},
      dal::Field{&BirthdayReminderListItem::Sex, "", "sex"},
      dal::Field{&BirthdayReminderListItem::BirthDate, "", "birthDate"},
      dal::Field{&BirthdayReminderListItem::Department, "", "department"},
      dal::Field{&BirthdayReminderListItem::DaysUntil, "", "daysUntil"});
};

struct LaborReminderListItem {
  std::string Bid, Name, Department, ContractNumber, ContractType, SignDate, ExpiryDate;
  std::int64_t DaysUntil = 0;

  static constexpr auto kFields = std::make_tuple(
      dal::Field{&LaborReminderListItem::Bid, "", "bid"},
      dal::Field{&LaborReminderListItem::Name, "", "name"},
      dal::Field{&LaborReminderListItem::Department, "", "department"},
      dal::Field{&LaborReminderListItem::ContractNumber, "", "contractNumber"},
      dal::Field{&LaborReminderListItem::ContractType, "", "contractType"},
      dal::Field{&LaborReminderListItem::SignDate, "", "signDate"},
      dal::Field{&LaborReminderListItem::ExpiryDate, "", "expiryDate"},
      dal::Field{&LaborReminderListItem::DaysUntil, "", "daysUntil"});
};

struct ReviewReminderListItem {
  std::string Bid, Name, CName, CNumber, CType, IssueDate, EndDate, PlannedReviewDate;
  std::int64_t DaysUntil = 0;

  static constexpr auto kFields = std::make_tuple(
      dal::Field{&ReviewReminderListItem::Bid, "", "bid"},
      dal::Field{&ReviewReminderListItem::Name, "", "name"},
      dal::Field{&ReviewReminderListItem::CName, "", "cName"},
      dal::Field{&ReviewReminderListItem::CNumber, "", "cNumber"},
      dal::Field{&ReviewReminderListItem::CType, "", "cType"},
      dal::Field{&ReviewReminderListItem::IssueDate, "", "issueDate"},
      dal::Field{&ReviewReminderListItem::EndDate, "", "endDate"},
      dal::Field{&ReviewReminderListItem::PlannedReviewDate, "", "plannedReviewDate"},
      dal::Field{&ReviewReminderListItem::DaysUntil, "", "daysUntil"});
};

struct LeaveReminderListItem {
  std::string Bid, Name, Department, LeaveType, LeaveStartDate, LeaveEndDate;
  std::int64_t LeaveDays = 0;
  std::int64_t DaysUntil = 0;

  static constexpr auto kFields = std::make_tuple(
      dal::Field{&LeaveReminderListItem::Bid, "", "bid"},
      dal::Field{&LeaveReminderListItem::Name, "", "name"},
      dal::Field{&LeaveReminderListItem::Department, "", "department"},
      dal::Field{&LeaveReminderListItem::LeaveType, "", "leaveType"},
      dal::Field{&LeaveReminderListItem::LeaveStartDate, "", "leaveStartDate"},
      dal::Field{&LeaveReminderListItem::LeaveEndDate, "", "leaveEndDate"},
      dal::Field{&LeaveReminderListItem::LeaveDays, "", "leaveDays"},
      dal::Field{&LeaveReminderListItem::DaysUntil, "", "daysUntil"});
};

template <typename Item>
struct ReminderPage {
  std::vector<Item> rows;
  std::int64_t total = 0;
};

// The body of the window setting.
struct SetReminderDaysRequest {
  std::string Type;  // "birthday", "labor", "review" or "leave"
  std::int64_t Days = 0;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&SetReminderDaysRequest::Type, "", "type"},
                      dal::Field{&SetReminderDaysRequest::Days, "", "days"});
};

}  // namespace kv::dto::rsda
