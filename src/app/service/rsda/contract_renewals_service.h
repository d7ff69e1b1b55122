#pragma once
// Contract renewals: the list of contracts not terminated with their applications (expiry
// windows, days left, the result's rank), the applications (create, batch, update, detail) and
// the reviews, singly and in batches, where a passing review closes the contract as renewed,
// stores its successor and moves the attachments to it, all in one transaction.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/dto/list_frame.h"
#include "app/dto/rsda/contract_decisions.h"
#include "framework/dal/db.h"

namespace kv::service::rsda {

using dto::rsda::ApprovalContractsRenewalRequest;
using dto::rsda::BatchApprovalContractsRenewalRequest;
using dto::rsda::ContractsRenewalListRequest;
using dto::rsda::ContractsRenewalListResponse;
using dto::rsda::SaveContractsRenewal;
using model::rsda::ContractRenewal;

class ContractRenewalsService {
 public:
  explicit ContractRenewalsService(dal::Db& db) : DB(db) {}

  // Rows without an application first, then "待审核", other results, "通过" last; within a rank
  // by expiry date, contract id and application id. The list (ForList) pages under every
  // selection, an id selection (or a text naming none) reporting the rows returned as its
  // total; the export (ForExport) follows the frame.
  dto::ListResult<ContractsRenewalListResponse> GetContractsRenewalList(
      dto::ListPurpose purpose, const ContractsRenewalListRequest& req);
  // The contract's application with the lowest id; nullopt when none.
  std::optional<ContractRenewal> GetContractsRenewalByContractId(std::int64_t contractId);

  // The changes let a dal::DbError through; the reviews return their refusal ("" on success)
  // and write nothing when they refuse.

  // Stores the applications ("待审核") in one transaction.
  void BatchCreateContractsRenewal(const std::vector<SaveContractsRenewal>& applications);
  // Writes dates, salary and comments on every application of the contract.
  void UpdateContractsRenewal(const SaveContractsRenewal& application);
  // Writes the review on every application of the contract; a passing one renews it from its
  // lowest-id application under `newNumber`. On success *reviewed is the contract's person as
  // "[bid_name]" (read after the commit), for the log title.
  std::string ApprovalContractsRenewal(const ApprovalContractsRenewalRequest& req,
                                       std::string* reviewed);
  // Writes the review on every application of the listed contracts; a passing one renews each
  // listed contract that has an application, from the lowest-id one, as "<number>_New". On
  // success *reviewed holds the "[bid_name]" of each listed contract that exists, by ascending
  // id and once each (read after the commit), for the log title.
  std::string BatchApprovalContractsRenewal(const BatchApprovalContractsRenewalRequest& req,
                                            std::vector<std::string>* reviewed);

  dal::Db& DB;
};

}  // namespace kv::service::rsda
