/*
 * Carries a partial settings update from the request body to the code that saves it. The struct
 * holds the values, and its compile-time kFields table pairs each member with a JSON key, so
 * binding goes by the table and not by the member names. It has no behaviour of its own and checks
 * no ranges.
 */
#pragma once
// The settings page's save body: the fourteen user settings, no backup fields and no id. Every
// member is optional: a key the body leaves out (or sends as null) keeps its stored value.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "framework/dal/record.h"

namespace kv::dto::system {

// std::optional keeps "not sent" apart from false, 0 and "", which a user may choose. A body of
// {"isPic": false} fills IsPic alone and leaves the other thirteen empty.
struct SaveRequest {
  std::optional<bool> Isadd;
  std::optional<std::int64_t> IdLength;
  std::optional<std::int64_t> LeftWidth;
  std::optional<std::int64_t> BirthdayReminderDays;
  std::optional<std::int64_t> LaborReminderDays;
  std::optional<std::int64_t> ReviewReminderDays;
  std::optional<std::int64_t> LeaveReminderDays;
  std::optional<bool> IsNickName;
  std::optional<bool> IsPic;
  std::optional<std::string> BackgroundPicurl;
  std::optional<bool> IsReminderLoginfo;
  std::optional<std::int64_t> LoginfoNumber;
  std::optional<bool> IsReminderOperinfo;
  std::optional<std::int64_t> OperNumber;

  // A new setting needs an entry here as well as a member. The middle text is empty because,
  // unlike the model records, this one names no table column.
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
