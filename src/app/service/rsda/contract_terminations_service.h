#pragma once
// Contract terminations: the list of applications (pending first, then by the distance of the
// effective date to today), create, update, detail, the two decisions (an approval ends the
// contract) and the import's checks with its batch insert.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/dto/list_frame.h"
#include "app/dto/rsda/contract_decisions.h"
#include "common/excel/importer.h"
#include "framework/dal/db.h"

namespace kv::service::rsda {

using dto::rsda::ApprovalContractsTerminationRequest;
using dto::rsda::ContractsTerminationImportRow;
using dto::rsda::ContractsTerminationListRequest;
using dto::rsda::ContractsTerminationListResponse;
using dto::rsda::SaveContractsTermination;
using model::rsda::ContractTermination;

class ContractTerminationsService {
 public:
  explicit ContractTerminationsService(dal::Db& db) : DB(db) {}

  // The list (ForList) pages under every selection and counts before paging; the export
  // (ForExport) follows the frame.
  dto::ListResult<ContractsTerminationListResponse> GetContractsTerminationList(
      dto::ListPurpose purpose, const ContractsTerminationListRequest& req);
  // The contract's application with the lowest id; nullopt when none.
  std::optional<ContractTermination> GetContractsTerminationByContractId(std::int64_t contractId);

  // Stores the applications ("待审批") in one transaction; returns their number. The first
  // failing insert throws and nothing is stored.
  std::int64_t BatchCreateContractsTermination(const std::vector<SaveContractsTermination>& list);
  // Writes type, reason, dates and remarks on every application of the contract.
  void UpdateContractsTermination(const SaveContractsTermination& req);
  // req.Status "approved": decides the contract's applications awaiting approval or rejected
  // and ends the contract; "rejected": decides those awaiting approval. Returns the refusal.
  std::string ApprovalContractsTermination(const ApprovalContractsTerminationRequest& req);

  // The import of a read sheet (ReadImportSheet has refused an empty one): the titles 编号,
  // 合同编号, 终止类型, 终止原因, 申请日期 and 终止生效日期 must be in the header; every row is
  // checked (CheckImportRows) before anything is stored. Returns "" with the number stored in
  // *stored, or the refusal (the rows' messages numbered), storing nothing.
  std::string ImportTerminations(const excel::Sheet& sheet, std::int64_t* stored);
  // The import's checks of every data row (numbered as in the sheet; `remarks` holds each row's
  // 备注 cell): the messages go to `errors`, the applications of rows without one to `accepted`.
  void CheckImportRows(const std::vector<excel::ImportRow<ContractsTerminationImportRow>>& rows,
                       excel::ImportErrors* errors, std::vector<SaveContractsTermination>* accepted);
  // The two sample rows of the import template.
  static std::vector<ContractsTerminationListResponse> TemplateRows();

  dal::Db& DB;
};

}  // namespace kv::service::rsda
