#pragma once
// One absence of a person and the pictures attached to it. A record is open until its status
// reads "已销假" (the person has returned); the other status texts are the users' own.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "framework/dal/decimal.h"
#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::model::rsda {

inline constexpr const char* kLeaveReturned = "已销假";

struct Leave {
  std::int64_t Id = 0;
  std::string Bid;
  std::string LeaveType;  // free text ("病假")
  datetime::Date LeaveStartDate;
  datetime::Date LeaveEndDate;
  Decimal CalculatedDays;  // DECIMAL(10,2)
  std::string LeaveReason;
  std::string ApprovingLeader;
  std::string CurrentStatus;
  datetime::Date ActualReturnDate;

  static constexpr std::string_view kTable = "leave_manage";
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&Leave::Id, "id", "id", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&Leave::Bid, "bid", "bid"},
      dal::Field{&Leave::LeaveType, "leave_type", "leaveType"},
      dal::Field{&Leave::LeaveStartDate, "leave_start_date", "leaveStartDate"},
      dal::Field{&Leave::LeaveEndDate, "leave_end_date", "leaveEndDate"},
      dal::Field{&Leave::CalculatedDays, "calculated_days", "calculatedDays"},
      dal::Field{&Leave::LeaveReason, "leave_reason", "leaveReason"},
      dal::Field{&Leave::ApprovingLeader, "approving_leader", "approvingLeader"},
      dal::Field{&Leave::CurrentStatus, "current_status", "currentStatus"},
      dal::Field{&Leave::ActualReturnDate, "actual_return_date", "actualReturnDate"});
};

// A picture of a leave record; sent under its field names.
struct LeavePicture {
  std::int64_t ID = 0;
  std::int64_t LeaveId = 0;
  std::string Bid;     // the stored record's personnel number
  std::string PicUrl;  // "/upFiles/leave/<name>"

  static constexpr std::string_view kTable = "leave_picture";
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&LeavePicture::ID, "id", "ID", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&LeavePicture::LeaveId, "leave_id", "LeaveId"},
      dal::Field{&LeavePicture::Bid, "bid", "Bid"},
      dal::Field{&LeavePicture::PicUrl, "pic_url", "PicUrl"});
};

}  // namespace kv::model::rsda
