#pragma once
// The settings page's save body: the fourteen user settings, no backup fields and no id.

#include <cstdint>
#include <string>
#include <tuple>

#include "framework/dal/record.h"

namespace kv::dto::system {

struct SaveRequest {
  bool Isadd = false;
  std::int64_t IdLength = 0;
  std::int64_t LeftWidth = 0;
  std::int64_t BirthdayReminderDays = 0;
  std::int64_t LaborReminderDays = 0;
  std::int64_t ReviewReminderDays = 0;
  std::int64_t LeaveReminderDays = 0;
  bool IsNickName = false;
  bool IsPic = false;
  std::string BackgroundPicurl;
  bool IsReminderLoginfo = false;
  std::int64_t LoginfoNumber = 0;
  bool IsReminderOperinfo = false;
  std::int64_t OperNumber = 0;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&SaveRequest::Isadd, "", "isadd"},
                      dal::Field{&SaveRequest::IdLength, "", "idLength"},
                      dal::Field{&SaveRequest::LeftWidth, "", "leftWidth"},
                      dal::Field{&SaveRequest::BirthdayReminderDays, "", "birthdayReminderDays"},
                      dal::Field{&SaveRequest::LaborReminderDays, "", "laborReminderDays"},
                      dal::Field{&SaveRequest::ReviewReminderDays, "", "reviewReminderDays"},
                      dal::Field{&SaveRequest::LeaveReminderDays, "", "leaveReminderDays"},
                      dal::Field{&SaveRequest::IsNickName, "", "isNickName"},
                      dal::Field{&SaveRequest::IsPic, "", "isPic"},
                      dal::Field{&SaveRequest::BackgroundPicurl, "", "backgroundPicurl"},
                      dal::Field{&SaveRequest::IsReminderLoginfo, "", "isReminderLoginfo"},
                      dal::Field{&SaveRequest::LoginfoNumber, "", "loginfoNumber"},
                      dal::Field{&SaveRequest::IsReminderOperinfo, "", "isReminderOperinfo"},
                      dal::Field{&SaveRequest::OperNumber, "", "operNumber"});
};

}  // namespace kv::dto::system
