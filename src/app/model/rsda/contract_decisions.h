#pragma once
// The two decisions on a labour contract, each filed as an application row that names the
// contract by its id: a renewal (reviewed; a passing review closes the contract and stores its
// successor) and a termination (approved, which ends the contract, or rejected). Both rows are
// sent as they are, under their field names.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "framework/dal/decimal.h"
#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::model::rsda {

// Review results with their own effects; any other result text is stored as sent.
inline constexpr std::string_view RenewalResultPending = "待审核";
inline constexpr std::string_view RenewalResultPassed = "通过";

inline constexpr std::string_view TerminationStatusPending = "待审批";
inline constexpr std::string_view TerminationStatusApproved = "已批准";
inline constexpr std::string_view TerminationStatusRejected = "已拒绝";

struct ContractRenewal {
  std::int64_t ID = 0;
  std::int64_t ContractId = 0;
  datetime::Date StartDate;  // of the new term
  datetime::Date EndDate;
  JsonNumberDecimal NewSalary;
  std::string Comments;
  std::string Result;
  datetime::Date RenewalDate;  // written by the review
  std::string ApprovedBy;
  std::string ApprovedComments;

  using R = ContractRenewal;
  static constexpr std::string_view kTable = "contract_renewals";
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&R::ID, "id", "ID", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&R::ContractId, "contract_id", "ContractId"},
      dal::Field{&R::StartDate, "start_date", "StartDate"},
      dal::Field{&R::EndDate, "end_date", "EndDate"},
      dal::Field{&R::NewSalary, "new_salary", "NewSalary"},
      dal::Field{&R::Comments, "comments", "Comments"}, dal::Field{&R::Result, "result", "Result"},
      dal::Field{&R::RenewalDate, "renewal_date", "RenewalDate"},
      dal::Field{&R::ApprovedBy, "approved_by", "ApprovedBy"},
      dal::Field{&R::ApprovedComments, "approved_comments", "ApprovedComments"});
};

struct ContractTermination {
  std::int64_t ID = 0;
  std::int64_t ContractId = 0;
  std::string TerminationType;
  std::string Reason;
  datetime::Date ApplicationDate;
  datetime::Date TerminationDate;  // the day the termination takes effect
  std::string Status;
  std::string Remarks;  // overwritten by the approver's note when decided
  std::string ApprovedBy;
  datetime::Date ApprovedDate;

  using R = ContractTermination;
  static constexpr std::string_view kTable = "contract_terminations";
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&R::ID, "id", "ID", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&R::ContractId, "contract_id", "ContractId"},
      dal::Field{&R::TerminationType, "termination_type", "TerminationType"},
      dal::Field{&R::Reason, "reason", "Reason"},
      dal::Field{&R::ApplicationDate, "application_date", "ApplicationDate"},
      dal::Field{&R::TerminationDate, "termination_date", "TerminationDate"},
      dal::Field{&R::Status, "status", "Status"}, dal::Field{&R::Remarks, "remarks", "Remarks"},
      dal::Field{&R::ApprovedBy, "approved_by", "ApprovedBy"},
      dal::Field{&R::ApprovedDate, "approved_date", "ApprovedDate"});
};

}  // namespace kv::model::rsda
