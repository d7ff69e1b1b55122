#pragma once
// The system settings: one row of `baseset`; every reader and writer takes the row with the
// lowest id. The settings page writes the user settings, the dashboard the reminder windows,
// database maintenance the backup schedule and the last backup time.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::model::system {

struct BaseSet {
  std::int64_t Id = 0;
  bool Isadd = false;  // new personnel numbers are generated
  std::int64_t IdLength = 0;
  std::int64_t LeftWidth = 0;  // tree panel of the personnel page, per cent of the page
  datetime::Datetime LastBackDate;
  bool IsAutoBackEveryDay = false;
  bool IsAutoBackEveryWeek = false;
  std::string TimeOfEveryDayBackup;   // "HH:mm"
  std::string TimeOfEveryWeekBackup;  // "HH:mm"
  std::string WeekOfEveryWeekBackup;  // "1" Sunday ... "7" Saturday
  std::int64_t BirthdayReminderDays = 0;
  std::int64_t LaborReminderDays = 0;
  std::int64_t ReviewReminderDays = 0;
  std::int64_t LeaveReminderDays = 0;
  bool IsPic = false;            // a switch of its own, so turning the picture off keeps its path
  std::string BackgroundPicurl;  // "/" + upload folder + "background/" + file name, or ""
  bool IsNickName = false;
  bool IsReminderLoginfo = false;
  std::int64_t LoginfoNumber = 0;
  bool IsReminderOperinfo = false;
  std::int64_t OperNumber = 0;

  static constexpr std::string_view kTable = "baseset";
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&BaseSet::Id, "id", "id", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&BaseSet::Isadd, "isadd", "isadd"},
      dal::Field{&BaseSet::IdLength, "id_length", "idLength"},
      dal::Field{&BaseSet::LeftWidth, "left_width", "leftWidth"},
      dal::Field{&BaseSet::LastBackDate, "last_back_date", "lastBackDate"},
      dal::Field{&BaseSet::IsAutoBackEveryDay, "is_auto_back_every_day", "isAutoBackEveryDay"},
      dal::Field{&BaseSet::IsAutoBackEveryWeek, "is_auto_back_every_week", "isAutoBackEveryWeek"},
      dal::Field{&BaseSet::TimeOfEveryDayBackup, "time_of_every_day_backup",
                 "timeOfEveryDayBackup"},
      dal::Field{&BaseSet::TimeOfEveryWeekBackup, "time_of_every_week_backup",
                 "timeOfEveryWeekBackup"},
      dal::Field{&BaseSet::WeekOfEveryWeekBackup, "week_of_every_week_backup",
                 "weekOfEveryWeekBackup"},
      dal::Field{&BaseSet::BirthdayReminderDays, "birthday_reminder_days", "birthdayReminderDays"},
      dal::Field{&BaseSet::LaborReminderDays, "labor_reminder_days", "laborReminderDays"},
      dal::Field{&BaseSet::ReviewReminderDays, "review_reminder_days", "reviewReminderDays"},
      dal::Field{&BaseSet::LeaveReminderDays, "leave_reminder_days", "leaveReminderDays"},
      dal::Field{&BaseSet::IsPic, "isPic", "isPic"},
      dal::Field{&BaseSet::BackgroundPicurl, "background_picurl", "backgroundPicurl"},
      dal::Field{&BaseSet::IsNickName, "is_nick_name", "isNickName"},
      dal::Field{&BaseSet::IsReminderLoginfo, "is_reminder_loginfo", "isReminderLoginfo"},
      dal::Field{&BaseSet::LoginfoNumber, "loginfo_number", "loginfoNumber"},
      dal::Field{&BaseSet::IsReminderOperinfo, "is_reminder_operinfo", "isReminderOperinfo"},
      dal::Field{&BaseSet::OperNumber, "oper_number", "operNumber"});
};

// What the settings read answers while the table holds no row; never written.
inline BaseSet DefaultBaseSet() {
  BaseSet d;
  d.Id = 1;
  d.IdLength = 1;
  d.LeftWidth = 16;
  d.BirthdayReminderDays = 7;
  d.LaborReminderDays = 10;
  d.ReviewReminderDays = 10;
  d.LeaveReminderDays = 10;
  d.IsReminderLoginfo = true;
  d.LoginfoNumber = 50;
  d.IsReminderOperinfo = true;
  d.OperNumber = 50;
  return d;
}

}  // namespace kv::model::system
