#pragma once
// Labour contracts: the filtered list (also the export's rows) over the contract and its
// person, the detail, creation (one number per contract, one active contract per person),
// update, deletion with renewals, terminations and attachments, the status refresh from the
// expiry dates, and the attachment rows.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/dto/list_frame.h"
#include "app/dto/rsda/contracts.h"
#include "common/excel/importer.h"
#include "app/service/row_rules.h"
#include "framework/dal/db.h"
#include "framework/datetime/datetime.h"

namespace kv::service::rsda {

using dto::rsda::ContractsListRequest;
using dto::rsda::ContractsListResponse;
using dto::rsda::SaveContracts;
using dto::rsda::UpdateContractsRequest;
using model::rsda::ContractAttachment;

// The rules of a contract, for the import's rows and the create and update bodies alike: the
// person's number (of a stored master record), the contract number and the three dates.
inline constexpr const char* kErrContractNoPerson = "编号在基础档案数据表中不存在！";
const rules::Table<model::rsda::Contracts>& ContractRules();

class ContractsService {
 public:
  explicit ContractsService(dal::Db& db) : DB(db) {}

  // A failed read throws dal::DbError.

  // Contracts in force first, then by expiry date and id, filtered; `selections` and paging as
  // every list (ForList) or export (ForExport) of the frame.
  dto::ListResult<ContractsListResponse> GetContractsList(dto::ListPurpose purpose,
                                                          const ContractsListRequest& req);
  // The contract with that id and its person; zeros when none.
  ContractsListResponse GetContractsById(std::int64_t id);

  // The changes: each returns the refusal text ("" on success) and lets a dal::DbError through.

  // "已到期" when the expiry date is absent or not after `today` (a local date), else "履行中".
  static std::string StatusOfExpiry(const datetime::Date& expiry, const datetime::TimePoint& today);

  // Refuses a stored number ("合同编号已存在！") and a second active contract of the person;
  // stores the contract with the status of its expiry date. `id` receives the new id.
  std::string CreateContracts(const SaveContracts& contract, std::int64_t* id);
  // Stores every contract in one transaction, each with the status of its expiry date; returns
  // the number stored. The first failing insert throws and nothing is stored.
  std::int64_t BatchCreateContracts(const std::vector<SaveContracts>& contracts);
  // Writes the nine editable columns (never bid or status). "合同不存在" for an id without a
  // contract; "合同编号已存在，请使用其它编号！" for a number that another contract holds.
  std::string UpdateContracts(const UpdateContractsRequest& req);
  // Moves the contracts in force or expired to the status of their expiry date against the
  // clock's local date; "没有需要更新状态的合同记录" when no row changed.
  std::string UpdateContractsStatus();
  // Deletes the contracts with their renewals, terminations and attachment rows in one
  // transaction; `attachmentPaths` receives the stored paths of the deleted attachment rows.
  void DeleteContracts(const std::vector<std::int64_t>& ids,
                       std::vector<std::string>* attachmentPaths);

  // Attachment rows.
  void CreateContractAttachment(std::int64_t contractId, const std::string& filePath);
  std::vector<ContractAttachment> GetContractAttachmentsByContractId(std::int64_t contractId);
  std::optional<ContractAttachment> GetContractAttachmentById(std::int64_t id);
  void DeleteContractAttachmentById(std::int64_t id);

  // The import of a read sheet (ReadImportSheet has refused an empty one): the titles 编号,
  // 合同编号, 签订日期, 生效日期 and 到期日期 must be in the header; every row is checked
  // (CheckImportRows) before anything is stored. Returns "" with the number stored in *stored,
  // or the refusal (the rows' messages numbered), storing nothing.
  std::string ImportContracts(const excel::Sheet& sheet, std::int64_t* stored);
  // The import's checks of every data row (numbered as in the sheet) against the personnel
  // records, the stored contracts and the rows above it: the messages go to `errors`, the
  // contracts of rows without one to `accepted`.
  void CheckImportRows(const std::vector<excel::ImportRow<dto::rsda::ContractsImportRow>>& rows,
                       excel::ImportErrors* errors, std::vector<SaveContracts>* accepted);
  // The two sample rows of the import template.
  static std::vector<ContractsListResponse> TemplateRows();

  dal::Db& DB;
};

// "[bid_name]", the label of a contract's person in the operation log.
std::string PersonLabel(const ContractsListResponse& contract);

}  // namespace kv::service::rsda
