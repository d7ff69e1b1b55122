#pragma once
// Request and reply records of the leave records.

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/dto/rsda/record_kind.h"
#include "app/model/rsda/leave.h"
#include "common/upload/temp_files.h"
#include "framework/dal/record.h"

namespace kv::dto::rsda {

using model::rsda::Leave;

// The wire form: the record under its JSON keys.
struct SaveLeave : Leave {
  static constexpr auto kFields = dal::JsonOnly(Leave::kFields);
};

// Create and update bodies: the wire form and the uploaded pictures to attach.
struct CreateLeaveRequest : SaveLeave {
  std::vector<upload::FileListItem> FileList;
  static constexpr auto kFields = std::tuple_cat(
      SaveLeave::kFields,
      std::make_tuple(dal::Field{&CreateLeaveRequest::FileList, "", "fileList"}));
};
using UpdateLeaveRequest = CreateLeaveRequest;

// The list, detail and export row: the record and its person's name and department.
struct LeaveListResponse : Leave {
  std::string Name;
  std::string Department;
  static constexpr auto kFields = std::tuple_cat(
      Leave::kFields,
      std::make_tuple(dal::Field{&LeaveListResponse::Name, "name", "name"},
                      dal::Field{&LeaveListResponse::Department, "department", "department"}));
};

struct LeaveListRequest : RecordKindFilter {
  std::string Bid, Name, Department, LeaveType, LeaveReason, ApprovingLeader, CurrentStatus;
  std::string LeaveStartDateBegin, LeaveStartDateEnd;
  std::string LeaveEndDateBegin, LeaveEndDateEnd;
  std::string ActualReturnDateBegin, ActualReturnDateEnd;
  std::optional<Decimal> CalculatedDaysBegin, CalculatedDaysEnd;  // 0 is a bound

  using R = LeaveListRequest;
  static constexpr auto kFields = std::make_tuple(
      KV_KIND_FILTER_FIELDS(LeaveListRequest), dal::Field{&R::Bid, "", "bid"},
      dal::Field{&R::Name, "", "name"}, dal::Field{&R::Department, "", "department"},
      dal::Field{&R::LeaveType, "", "leaveType"}, dal::Field{&R::LeaveReason, "", "leaveReason"},
      dal::Field{&R::ApprovingLeader, "", "approvingLeader"},
      dal::Field{&R::CurrentStatus, "", "currentStatus"},
      dal::Field{&R::LeaveStartDateBegin, "", "leaveStartDateBegin"},
      dal::Field{&R::LeaveStartDateEnd, "", "leaveStartDateEnd"},
      dal::Field{&R::LeaveEndDateBegin, "", "leaveEndDateBegin"},
      dal::Field{&R::LeaveEndDateEnd, "", "leaveEndDateEnd"},
      dal::Field{&R::ActualReturnDateBegin, "", "actualReturnDateBegin"},
      dal::Field{&R::ActualReturnDateEnd, "", "actualReturnDateEnd"},
      dal::Field{&R::CalculatedDaysBegin, "", "calculatedDaysBegin"},
      dal::Field{&R::CalculatedDaysEnd, "", "calculatedDaysEnd"});
};

// The required columns of an import, by their fixed titles, in the order they are checked.
struct LeaveImportRequired {
  std::string Bid, LeaveStartDate, LeaveEndDate;
  using R = LeaveImportRequired;
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&R::Bid, "", "bid", 0, "编号"},
                      dal::Field{&R::LeaveStartDate, "", "leaveStartDate", 0, "起始时间"},
                      dal::Field{&R::LeaveEndDate, "", "leaveEndDate", 0, "结束时间"});
};

}  // namespace kv::dto::rsda
