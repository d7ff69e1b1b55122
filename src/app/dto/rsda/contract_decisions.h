/*
 * Carries contract renewals and terminations between JSON bodies, query rows and workbooks as
 * plain records, each with a kFields tuple that ties its members to their outside names. Request
 * records leave the column name empty and have JSON keys; the two list rows add column names and
 * titles, so one tuple serves the query, the reply and the export. Both workflows take an
 * application body first and a decision body later, with a filter and a row record for listing.
 * Applications and decisions address a contract by ContractId, while the import row has only its
 * number.
 */
#pragma once
// Request and reply records of contract renewals and terminations.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "app/dto/page_request.h"
#include "app/model/rsda/contract_decisions.h"
#include "framework/dal/decimal.h"
#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::dto::rsda {

// A renewal application as create, batch create and update send it. `bid` only names the
// person in the operation log; the review fields are read and not used.
struct SaveContractsRenewal {
  // An explicit 0 equals the default, so this record cannot tell the two apart.
  std::int64_t ContractId = 0;
  std::string Bid;
  // Typed dates, unlike the text bounds of the list filter, so they are read as calendar dates
  // when the body is bound.
  datetime::Date StartDate, EndDate;
  // A Decimal here, while the list row shows the same amount as a double. Since 0.1 has no exact
  // double, the row is not a source for writing an amount back.
  Decimal NewSalary;
  // The last three belong to the review, which comes in through the approval records below.
  std::string Comments, Result, ApprovedBy, ApprovedComments;

  using R = SaveContractsRenewal;
  // The create and update aliases share this tuple, so a key added or renamed here changes both
  // bodies.
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&R::ContractId, "", "contractId"}, dal::Field{&R::Bid, "", "bid"},
      dal::Field{&R::StartDate, "", "startDate"}, dal::Field{&R::EndDate, "", "endDate"},
      dal::Field{&R::NewSalary, "", "newSalary"}, dal::Field{&R::Comments, "", "comments"},
      dal::Field{&R::Result, "", "result"}, dal::Field{&R::ApprovedBy, "", "approvedBy"},
      dal::Field{&R::ApprovedComments, "", "approvedComments"});
};
using CreateContractsRenewalRequest = SaveContractsRenewal;
using UpdateContractsRenewalRequest = SaveContractsRenewal;

// The review of one contract; a passing one stores the successor under `newNumber`.
struct ApprovalContractsRenewalRequest {
  std::int64_t ContractId = 0;
  // Matters only when the review passes. The batch record has no such member, because one text
  // could not number several successors.
  std::string NewNumber;
  datetime::Date RenewalDate;
  // Result is free text at this level; code that acts on it has to compare the text to tell a
  // passing review from a failing one.
  std::string ApprovedBy, ApprovedComments, Result;

  using R = ApprovalContractsRenewalRequest;
  // No field is given a required flag, so the presence of newNumber or result has to be checked
  // after binding.
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&R::ContractId, "", "contractId"}, dal::Field{&R::NewNumber, "", "newNumber"},
      dal::Field{&R::RenewalDate, "", "renewalDate"}, dal::Field{&R::ApprovedBy, "", "approvedBy"},
      dal::Field{&R::ApprovedComments, "", "approvedComments"}, dal::Field{&R::Result, "", "result"});
};

// One review of several contracts; the successors are numbered "<old number>_New".
struct BatchApprovalContractsRenewalRequest {
  // The vector can be empty or repeat an id. If contracts numbered A1 and B2 pass, their
  // successors are A1_New and B2_New.
  std::vector<std::int64_t> ContractIds;
  datetime::Date RenewalDate;
  // One set of values covers the whole batch, so contracts with different outcomes need separate
  // requests.
  std::string ApprovedBy, ApprovedComments, Result;

  using R = BatchApprovalContractsRenewalRequest;
  // The keys are those of the single review, except that contractIds replaces contractId and
  // newNumber is absent.
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&R::ContractIds, "", "contractIds"},
      dal::Field{&R::RenewalDate, "", "renewalDate"}, dal::Field{&R::ApprovedBy, "", "approvedBy"},
      dal::Field{&R::ApprovedComments, "", "approvedComments"}, dal::Field{&R::Result, "", "result"});
};

// The renewal list's filters: texts (exact with seachModle "2", else substring), date bounds
// and salary bounds compared by the database, each applied alone.
struct ContractsRenewalListRequest {
  std::int64_t PageNum = 0;
  // Given to PageOf, the default 0 yields an empty page, not an unlimited one.
  std::int64_t PageSize = 0;
  // Selections stays raw text; ParseSelections tells an empty text, "all" and a list of ids apart.
  std::string Bid, Name, ContractNumber, FilterTimeRange, SearchMode, Selections;
  std::string SignDateStart, SignDateEnd, ExpiryDateStart, ExpiryDateEnd;
  // These bound the new period applied for, whereas the sign and expiry dates above belong to the
  // existing contract.
  std::string StartDateStart, StartDateEnd, EndDateStart, EndDateEnd;
  std::string RenewalDateStart, RenewalDateEnd;
  // Salary is the contract's present amount and NewSalary the one applied for. SalaryBegin without
  // SalaryEnd sets a floor and no ceiling.
  std::string SalaryBegin, SalaryEnd, NewSalaryBegin, NewSalaryEnd;
  std::string Comments, Result, ApprovedBy, ApprovedComments;

  using R = ContractsRenewalListRequest;
  // KV_PAGE_FIELDS names PageNum, PageSize and Selections itself, so the record must have members
  // with exactly these names. SearchMode answers to the key seachModle; renaming the member does
  // not change what clients send.
  static constexpr auto kFields = std::make_tuple(
      KV_PAGE_FIELDS(R), dal::Field{&R::Bid, "", "bid"}, dal::Field{&R::Name, "", "name"},
      dal::Field{&R::ContractNumber, "", "contractNumber"},
      dal::Field{&R::FilterTimeRange, "", "filterTimeRange"},
      dal::Field{&R::SearchMode, "", "seachModle"},
      dal::Field{&R::SignDateStart, "", "signDateStart"},
      dal::Field{&R::SignDateEnd, "", "signDateEnd"},
      dal::Field{&R::ExpiryDateStart, "", "expiryDateStart"},
      dal::Field{&R::ExpiryDateEnd, "", "expiryDateEnd"},
      dal::Field{&R::StartDateStart, "", "startDateStart"},
      dal::Field{&R::StartDateEnd, "", "startDateEnd"},
      dal::Field{&R::EndDateStart, "", "endDateStart"}, dal::Field{&R::EndDateEnd, "", "endDateEnd"},
      dal::Field{&R::RenewalDateStart, "", "renewalDateStart"},
      dal::Field{&R::RenewalDateEnd, "", "renewalDateEnd"},
      dal::Field{&R::SalaryBegin, "", "salaryBegin"}, dal::Field{&R::SalaryEnd, "", "salaryEnd"},
      dal::Field{&R::NewSalaryBegin, "", "newSalaryBegin"},
      dal::Field{&R::NewSalaryEnd, "", "newSalaryEnd"}, dal::Field{&R::Comments, "", "comments"},
      dal::Field{&R::Result, "", "result"}, dal::Field{&R::ApprovedBy, "", "approvedBy"},
      dal::Field{&R::ApprovedComments, "", "approvedComments"});
};

// One row of the renewal list and its export: a contract that is not terminated, with each of
// its applications (empty fields without one). Dates are the database's YYYY-MM-DD texts.
struct ContractsRenewalListResponse {
  // Not unique among rows: a contract with two applications appears twice under the same id.
  std::int64_t ContractId = 0;
  std::string Bid, Name, ContractNumber, SignDate, ExpiryDate;
  // Negative once the contract has expired: an expiry three days ago gives -3, and the expiry day
  // itself gives 0.
  std::int64_t DaysLeft = 0;  // computed: the expiry date minus today, in calendar days
  double Salary = 0;
  std::string Status, StartDate, EndDate;
  // Also 0 when the contract has no application, so 0 alone does not show that an amount was
  // applied for.
  double NewSalary = 0;
  std::string Comments, Result, RenewalDate, ApprovedBy, ApprovedComments;

  using R = ContractsRenewalListResponse;
  // DaysLeft has an empty column name because no column supplies it; it must be set after the row
  // is read. ContractId has a column and a key but no title.
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&R::ContractId, "contract_id", "contractId"},
      dal::Field{&R::Bid, "bid", "bid", 0, "编号", 15},
      dal::Field{&R::Name, "name", "name", 0, "姓名", 15},
      dal::Field{&R::ContractNumber, "contract_number", "contractNumber", 0, "合同编号", 20},
      dal::Field{&R::SignDate, "sign_date", "signDate", 0, "签订日期", 16},
      dal::Field{&R::ExpiryDate, "expiry_date", "expiryDate", 0, "到期日期", 16},
      dal::Field{&R::DaysLeft, "", "daysLeft", 0, "剩余天数", 12},
      dal::Field{&R::Salary, "salary", "salary", 0, "原基本工资", 16},
      dal::Field{&R::Status, "status", "status", 0, "状态", 12},
      dal::Field{&R::StartDate, "start_date", "startDate", 0, "新起始日期", 16},
      dal::Field{&R::EndDate, "end_date", "endDate", 0, "新结束日期", 16},
      dal::Field{&R::NewSalary, "new_salary", "newSalary", 0, "新基本工资", 16},
      dal::Field{&R::Comments, "comments", "comments", 0, "续签意见", 22},
      dal::Field{&R::Result, "result", "result", 0, "续签结果", 12},
      dal::Field{&R::RenewalDate, "renewal_date", "renewalDate", 0, "续签日期", 16},
      dal::Field{&R::ApprovedBy, "approved_by", "approvedBy", 0, "审核人", 15},
      dal::Field{&R::ApprovedComments, "approved_comments", "approvedComments", 0, "审核意见", 22});
};

// A termination application as create and update send it; status and decision are ignored.
struct SaveContractsTermination {
  std::int64_t ContractId = 0;
  std::string TerminationType, Reason;
  // The first is the day of the application, the second the day the termination takes effect.
  datetime::Date ApplicationDate, TerminationDate;
  // A Status sent here decides nothing; the decision has its own record below.
  std::string Status, Remarks, ApprovedBy;
  datetime::Date ApprovedDate;

  using R = SaveContractsTermination;
  // There is no key for an application's own id, so an update can name only the contract.
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&R::ContractId, "", "contractId"},
      dal::Field{&R::TerminationType, "", "terminationType"}, dal::Field{&R::Reason, "", "reason"},
      dal::Field{&R::ApplicationDate, "", "applicationDate"},
      dal::Field{&R::TerminationDate, "", "terminationDate"}, dal::Field{&R::Status, "", "status"},
      dal::Field{&R::Remarks, "", "remarks"}, dal::Field{&R::ApprovedBy, "", "approvedBy"},
      dal::Field{&R::ApprovedDate, "", "approvedDate"});
};
using CreateContractsTerminationRequest = SaveContractsTermination;
using UpdateContractsTerminationRequest = SaveContractsTermination;

// The decision on a contract's termination applications; `status` is set by the route.
struct ApprovalContractsTerminationRequest {
  // With several applications on one contract, this record cannot say which one is meant.
  std::int64_t ContractId = 0;
  std::string ApprovedBy;
  datetime::Date ApprovedDate;
  // Status has a JSON key, so a body can fill it. The route must set it after binding, or the
  // client's text would stand.
  std::string Remarks, Status;

  using R = ApprovalContractsTerminationRequest;
  // The outcome travels as status and the note as remarks, where renewals use result and
  // approvedComments.
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&R::ContractId, "", "contractId"}, dal::Field{&R::ApprovedBy, "", "approvedBy"},
      dal::Field{&R::ApprovedDate, "", "approvedDate"}, dal::Field{&R::Remarks, "", "remarks"},
      dal::Field{&R::Status, "", "status"});
};

// The termination list's filters (and the export's form fields).
struct ContractsTerminationListRequest {
  std::int64_t PageNum = 0;
  std::int64_t PageSize = 0;
  // FilterStatus and the Status below are separate filters with separate keys; filling one leaves
  // the other empty.
  std::string Bid, Name, ContractNumber, FilterStatus, SearchMode, Selections;
  bool IsTemplate = false;
  std::string TerminationType, Reason, Status, ApprovedBy, Remarks;
  // Being plain texts, these bounds are not checked as dates when they are bound.
  std::string ApplicationDateStart, ApplicationDateEnd, TerminationDateStart, TerminationDateEnd;
  std::string ApprovedDateStart, ApprovedDateEnd;

  using R = ContractsTerminationListRequest;
  // A new filter needs both a member and an entry here; without the entry no key reaches the
  // member.
  static constexpr auto kFields = std::make_tuple(
      KV_PAGE_FIELDS(R), dal::Field{&R::Bid, "", "bid"}, dal::Field{&R::Name, "", "name"},
      dal::Field{&R::ContractNumber, "", "contractNumber"},
      dal::Field{&R::FilterStatus, "", "filterStatus"},
      dal::Field{&R::SearchMode, "", "seachModle"}, dal::Field{&R::IsTemplate, "", "isTemplate"},
      dal::Field{&R::TerminationType, "", "terminationType"}, dal::Field{&R::Reason, "", "reason"},
      dal::Field{&R::Status, "", "status"}, dal::Field{&R::ApprovedBy, "", "approvedBy"},
      dal::Field{&R::Remarks, "", "remarks"},
      dal::Field{&R::ApplicationDateStart, "", "applicationDateStart"},
      dal::Field{&R::ApplicationDateEnd, "", "applicationDateEnd"},
      dal::Field{&R::TerminationDateStart, "", "terminationDateStart"},
      dal::Field{&R::TerminationDateEnd, "", "terminationDateEnd"},
      dal::Field{&R::ApprovedDateStart, "", "approvedDateStart"},
      dal::Field{&R::ApprovedDateEnd, "", "approvedDateEnd"});
};

// One row of the termination list and its export; dates are YYYY-MM-DD texts.
struct ContractsTerminationListResponse {
  std::int64_t ContractId = 0;
  std::string Bid, Name, ContractNumber, TerminationType, Reason, ApplicationDate;
  std::string TerminationDate, Status, ApprovedBy, ApprovedDate, Remarks;

  using R = ContractsTerminationListResponse;
  // Unlike the renewal row, every field here has a column name, so the query must return columns
  // under these names.
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&R::ContractId, "contract_id", "contractId"},
      dal::Field{&R::Bid, "bid", "bid", 0, "编号", 15},
      dal::Field{&R::Name, "name", "name", 0, "姓名", 15},
      dal::Field{&R::ContractNumber, "contract_number", "contractNumber", 0, "合同编号", 20},
      dal::Field{&R::TerminationType, "termination_type", "terminationType", 0, "终止类型", 18},
      dal::Field{&R::Reason, "reason", "reason", 0, "终止原因", 22},
      dal::Field{&R::ApplicationDate, "application_date", "applicationDate", 0, "申请日期", 16},
      dal::Field{&R::TerminationDate, "termination_date", "terminationDate", 0, "终止生效日期",
                 18},
      dal::Field{&R::Status, "status", "status", 0, "状态", 14},
      dal::Field{&R::ApprovedBy, "approved_by", "approvedBy", 0, "审批人", 15},
      dal::Field{&R::ApprovedDate, "approved_date", "approvedDate", 0, "审批日期", 16},
      dal::Field{&R::Remarks, "remarks", "remarks", 0, "备注", 22});
};

// One row of an imported termination workbook; the required titles are those of the template
// in red. Of two columns with one title the last counts, for 备注 the first.
struct ContractsTerminationImportRow {
  // Cells stay text, dates included, and must be converted before they fit
  // SaveContractsTermination. The contract id that record needs has to be found from
  // ContractNumber.
  std::string Bid, ContractNumber, TerminationType, Reason, ApplicationDate, TerminationDate;
  std::string Remarks;

  using R = ContractsTerminationImportRow;
  // These titles equal those of the termination list's export, so its columns can be found again
  // on import. Changing a title on one side breaks that match.
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&R::Bid, "", "bid", dal::kRequired, "编号"},
      dal::Field{&R::ContractNumber, "", "contractNumber", dal::kRequired, "合同编号"},
      dal::Field{&R::TerminationType, "", "terminationType", dal::kRequired, "终止类型"},
      dal::Field{&R::Reason, "", "reason", dal::kRequired, "终止原因"},
      dal::Field{&R::ApplicationDate, "", "applicationDate", dal::kRequired, "申请日期"},
      dal::Field{&R::TerminationDate, "", "terminationDate", dal::kRequired, "终止生效日期"},
      dal::Field{&R::Remarks, "", "remarks", 0, "备注"});
};

}  // namespace kv::dto::rsda
