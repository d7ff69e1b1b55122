#pragma once
// Request and reply records of labour contracts.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/model/rsda/contracts.h"
#include "common/upload/temp_files.h"
#include "framework/dal/record.h"

namespace kv::dto::rsda {

// The editable fields of a contract, as the create and update bodies carry them.
struct SaveContracts : model::rsda::Contracts {
  static constexpr auto kFields = dal::JsonOnly(model::rsda::Contracts::kFields);
};

// One row of the list, the detail and the export: the contract and its person (the active
// master record of its bid, else the highest id; empty when there is none).
struct ContractsListResponse : model::rsda::Contracts {
  std::string Name;
  datetime::Date EmployDate;
  std::string Department;

  static constexpr auto kFields = std::tuple_cat(
      model::rsda::Contracts::kFields,
      std::make_tuple(dal::Field{&ContractsListResponse::Name, "name", "name"},
                      dal::Field{&ContractsListResponse::EmployDate, "employ_date", "employDate"},
                      dal::Field{&ContractsListResponse::Department, "department", "department"}));
};

struct CreateContractsRequest : SaveContracts {
  std::vector<upload::FileListItem> FileList;

  static constexpr auto kFields = std::tuple_cat(
      SaveContracts::kFields,
      std::make_tuple(dal::Field{&CreateContractsRequest::FileList, "", "fileList"}));
};

struct UpdateContractsRequest : CreateContractsRequest {
  std::string OriginalContractNumber;  // read, never trusted: the stored number is compared

  static constexpr auto kFields =
      std::tuple_cat(CreateContractsRequest::kFields,
                     std::make_tuple(dal::Field{&UpdateContractsRequest::OriginalContractNumber, "",
                                                "originalContractNumber"}));
};

struct UpdateContractsStatusRequest {
  std::string Ids;  // bound, not used: the refresh covers every contract
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&UpdateContractsStatusRequest::Ids, "", "ids"});
};

// The filters of the list and the export. Date bounds are texts compared by the database;
// a range applies only when both of its bounds are given.
struct ContractsListRequest {
  std::int64_t PageNum = 0;
  std::int64_t PageSize = 0;
  std::string Selections;
  std::string Bid, Name, Department;
  std::string EmployDateBegin, EmployDateEnd;
  std::string ContractNumber, ContractType;
  std::string SignDateBegin, SignDateEnd;
  std::string EffectiveDateBegin, EffectiveDateEnd;
  std::string ExpiryDateBegin, ExpiryDateEnd;
  std::optional<Decimal> SalaryBegin, SalaryEnd;
  std::string ProbationPeriodStartBegin, ProbationPeriodStartEnd;
  std::string ProbationPeriodEndBegin, ProbationPeriodEndEnd;
  std::string SpecialTerms, Status;
  std::string StatusNotIn;  // status texts joined by ","
  std::string SearchMode;   // "1": substring matching; anything else: exact
  bool IsTemplate = false;

  using R = ContractsListRequest;
  static constexpr auto kFields = std::make_tuple(
      KV_PAGE_FIELDS(R), dal::Field{&R::Bid, "", "bid"}, dal::Field{&R::Name, "", "name"},
      dal::Field{&R::Department, "", "department"},
      dal::Field{&R::EmployDateBegin, "", "employDateBegin"},
      dal::Field{&R::EmployDateEnd, "", "employDateEnd"},
      dal::Field{&R::ContractNumber, "", "contractNumber"},
      dal::Field{&R::ContractType, "", "contractType"},
      dal::Field{&R::SignDateBegin, "", "signDateBegin"},
      dal::Field{&R::SignDateEnd, "", "signDateEnd"},
      dal::Field{&R::EffectiveDateBegin, "", "effectiveDateBegin"},
      dal::Field{&R::EffectiveDateEnd, "", "effectiveDateEnd"},
      dal::Field{&R::ExpiryDateBegin, "", "expiryDateBegin"},
      dal::Field{&R::ExpiryDateEnd, "", "expiryDateEnd"},
      dal::Field{&R::SalaryBegin, "", "salaryBegin"}, dal::Field{&R::SalaryEnd, "", "salaryEnd"},
      dal::Field{&R::ProbationPeriodStartBegin, "", "probationPeriodStartBegin"},
      dal::Field{&R::ProbationPeriodStartEnd, "", "probationPeriodStartEnd"},
      dal::Field{&R::ProbationPeriodEndBegin, "", "probationPeriodEndBegin"},
      dal::Field{&R::ProbationPeriodEndEnd, "", "probationPeriodEndEnd"},
      dal::Field{&R::SpecialTerms, "", "specialTerms"}, dal::Field{&R::Status, "", "status"},
      dal::Field{&R::StatusNotIn, "", "statusNotIn"}, dal::Field{&R::SearchMode, "", "seachModle"},
      dal::Field{&R::IsTemplate, "", "isTemplate"});
};

// One row of an imported workbook, its columns found by these titles; the five required ones
// are also the red titles of the template.
struct ContractsImportRow {
  std::string Bid, ContractNumber, SignDate, EffectiveDate, ExpiryDate;
  std::string ContractType, Salary, ProbationPeriodStart, ProbationPeriodEnd, SpecialTerms;

  using R = ContractsImportRow;
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&R::Bid, "", "bid", dal::kRequired, "编号"},
      dal::Field{&R::ContractNumber, "", "contractNumber", dal::kRequired, "合同编号"},
      dal::Field{&R::SignDate, "", "signDate", dal::kRequired, "签订日期"},
      dal::Field{&R::EffectiveDate, "", "effectiveDate", dal::kRequired, "生效日期"},
      dal::Field{&R::ExpiryDate, "", "expiryDate", dal::kRequired, "到期日期"},
      dal::Field{&R::ContractType, "", "contractType", 0, "合同类型"},
      dal::Field{&R::Salary, "", "salary", 0, "基本工资"},
      dal::Field{&R::ProbationPeriodStart, "", "probationPeriodStart", 0, "试用期开始日期"},
      dal::Field{&R::ProbationPeriodEnd, "", "probationPeriodEnd", 0, "试用期结束日期"},
      dal::Field{&R::SpecialTerms, "", "specialTerms", 0, "特别条款"});
};

}  // namespace kv::dto::rsda
