/*
 * Keeps the contracts of persons and the attachments that belong to them: listing, creating,
 * updating, deleting and the regular change of status. A contract's status is derived from its
 * expiry date when it is created, and UpdateContractsStatus later moves stored contracts between
 * in force and expired by the same day rule. CreateContracts makes its own checks before
 * inserting, while BatchCreateContracts makes none and expects rows that have already been
 * checked, as the import does. Refusals come back as message text, with "" for success, and other
 * database errors are thrown.
 */
#include "app/service/rsda/contracts_service.h"

#include <string_view>

#include "app/service/first_row.h"
#include "framework/dal/where.h"

namespace kv::service::rsda {

namespace {

namespace m = model::rsda;

// The list's source: every contract column and three fields of its one person.
constexpr std::string_view kSelect = "SELECT c.*, bi.name, bi.employ_date, bi.department";
// Kept apart from the person join because the list also passes the contracts table alone, as
// ownFrom.
constexpr std::string_view kContracts = "FROM contracts c ";
// Contracts in force first, then by expiry and id. The first key is the stored column
// status_rank (0 in force, else 1), so that its index gives a page without sorting the table.
constexpr std::string_view kOrder = "ORDER BY c.status_rank, c.expiry_date ASC, c.id";

// Checks a new contract's number; the variant below leaves out the contract being edited, which
// would otherwise collide with itself.
constexpr std::string_view kNumberTaken =
    "SELECT COUNT(*) FROM contracts WHERE contract_number = ?";
constexpr std::string_view kNumberTakenByOther =
    "SELECT COUNT(*) FROM contracts WHERE contract_number = ? AND id <> ?";
constexpr std::string_view kActiveOfPerson =
    "SELECT COUNT(*) FROM contracts WHERE bid = ? AND status IN (?, ?)";
// UpdateContracts reads the number by position, as the second column, so the column order must
// stay.
constexpr std::string_view kStoredForUpdate =
    "SELECT id, contract_number FROM contracts WHERE id = ? FOR UPDATE";
// Neither bid nor status is written: an edit cannot move a contract to another person, and a
// changed expiry date affects the status only when UpdateContractsStatus runs. The arguments in
// UpdateContracts must keep this column order.
constexpr std::string_view kUpdateColumns =
    "UPDATE contracts SET contract_number = ?, contract_type = ?, sign_date = ?, "
    "effective_date = ?, expiry_date = ?, salary = ?, probation_period_start = ?, "
    "probation_period_end = ?, special_terms = ? WHERE id = ?";
// Together with kRevive this splits contracts at today: up to and including today is expired,
// later is in force. Both touch only these two statuses, so a terminated contract stays
// terminated.
constexpr std::string_view kExpire =
    "UPDATE contracts SET status = ? WHERE status IN (?, ?) AND expiry_date <= ?";
constexpr std::string_view kRevive =
    "UPDATE contracts SET status = ? WHERE status IN (?, ?) AND expiry_date > ?";

// MySQL's error number for a duplicate entry in a unique key.
constexpr unsigned kDuplicateKey = 1062;

}  // namespace

// For Bid 001 and Name 张三 the label is [001_张三].
std::string PersonLabel(const ContractsListResponse& contract) {
  return "[" + contract.Bid + "_" + contract.Name + "]";
}

dto::ListResult<ContractsListResponse> ContractsService::GetContractsList(
    dto::ListPurpose purpose, const ContractsListRequest& req) {
  // Only "1" asks for substring matching; an empty mode does not.
  bool substring = req.SearchMode == "1";
  dal::Where w;
  w.Text("c.bid", req.Bid, substring);
  w.Text("bi.name", req.Name, substring);
  w.Text("bi.department", req.Department, substring);
  w.Text("c.contract_number", req.ContractNumber, substring);
  w.Text("c.contract_type", req.ContractType, substring);
  w.Text("c.special_terms", req.SpecialTerms, substring);
  w.Text("c.status", req.Status, substring);
  // Splits the comma-separated statuses to exclude. "A,B" gives A and B, while "A," gives A and an
  // empty string. There is always at least one part, so the IN list is never empty.
  if (!req.StatusNotIn.empty()) {
    std::vector<std::string> parts;
    std::string_view rest = req.StatusNotIn;
    for (;;) {
      std::size_t comma = rest.find(',');
      // Without a further comma the length is npos, so this takes the whole remainder, and the
      // loop ends on the next line.
      parts.emplace_back(rest.substr(0, comma));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    dal::Params ps;
    std::string in = dal::In("c.status", parts, ps);
    w.And("NOT " + in, std::move(ps));
  }
  w.Between("bi.employ_date", req.EmployDateBegin, req.EmployDateEnd);
  w.Between("c.sign_date", req.SignDateBegin, req.SignDateEnd);
  w.Between("c.effective_date", req.EffectiveDateBegin, req.EffectiveDateEnd);
  w.Between("c.expiry_date", req.ExpiryDateBegin, req.ExpiryDateEnd);
  w.Between("c.probation_period_start", req.ProbationPeriodStartBegin, req.ProbationPeriodStartEnd);
  w.Between("c.probation_period_end", req.ProbationPeriodEndBegin, req.ProbationPeriodEndEnd);
  w.Range("c.salary", req.SalaryBegin, req.SalaryEnd);

  dto::ListOptions o;
  o.source = {std::string(kSelect), std::string(kContracts) + dto::PersonJoin("c")};
  o.idColumn = "c.id";
  o.ownFrom = std::string(kContracts);
  return dto::ListRecords<ContractsListResponse>(DB, w, std::string(kOrder), req.PageNum,
                                                 req.PageSize, req.Selections, purpose, o);
}

ContractsListResponse ContractsService::GetContractsById(std::int64_t id) {
  return FirstRowOrEmpty<ContractsListResponse>(DB,
                                                std::string(kSelect) + " " +
                                                    std::string(kContracts) + dto::PersonJoin("c") +
                                                    " WHERE c.id = ? ORDER BY c.id DESC LIMIT 1",
                                                dal::Args(id));
}

// An expiry date equal to today already counts as expired, as does a missing one. With today at
// 2025-06-30, 2025-06-30 gives expired and 2025-07-01 gives in force. Keep this in step with
// kExpire and kRevive, or the regular update would change statuses just assigned here.
std::string ContractsService::StatusOfExpiry(const datetime::Date& expiry,
                                             const datetime::TimePoint& today) {
  bool expired = expiry.IsZero() || expiry.StartOfDay() <= today.StartOfDay();
  return std::string(expired ? m::ContractStatusExpired : m::ContractStatusActive);
}

namespace {
bool AnyPersonExists(dal::Db& db, const std::string& bid) {
  return dal::QueryInt(db, "SELECT COUNT(*) FROM baseinfo WHERE bid = ?", dal::Args(bid)) > 0;
}
}  // namespace

// One table, built on the first call, serves creating, updating and the import, so a rule changed
// here changes all three. The import takes only the required-value rules from it and looks the
// persons up in bulk.
const rules::Table<m::Contracts>& ContractRules() {
  using T = rules::For<m::Contracts>;
  static const rules::Table<m::Contracts> t{
      T::Required(&m::Contracts::Bid, "编号"),
      T::Required(&m::Contracts::ContractNumber, "合同编号"),
      T::Required(&m::Contracts::SignDate, "签订日期"),
      T::Required(&m::Contracts::EffectiveDate, "生效日期"),
      T::Required(&m::Contracts::ExpiryDate, "到期日期"),
      T::Person(&m::Contracts::Bid, AnyPersonExists, kErrContractNoPerson)};
  return t;
}

std::string ContractsService::CreateContracts(const SaveContracts& contract, std::int64_t* id) {
  if (std::string refusal = ContractRules().Refusal(DB, contract); !refusal.empty()) return refusal;
  // This count gives the usual refusal without attempting an insert. It cannot rule out that
  // another request stores the number in the meantime; the catch below covers that case.
  if (dal::QueryInt(DB, kNumberTaken, dal::Args(contract.ContractNumber)) > 0)
    return "合同编号已存在！";
  // A person may have only one contract that is in force or expired. Terminated contracts do not
  // count, so a new one can follow a termination.
  if (dal::QueryInt(DB, kActiveOfPerson,
                    dal::Args(contract.Bid, m::ContractStatusActive, m::ContractStatusExpired)) >
      0) {
    return "劳动合同列表里已经有编号为：" + contract.Bid +
           "，状态为“履行中”或“已到期”的合同记录，保存失败！";
  }
  m::Contracts row = contract;
  // The id and the status that came with the request are discarded; the status follows from the
  // expiry date alone.
  row.Id = 0;
  row.Status = StatusOfExpiry(row.ExpiryDate, datetime::ClockToday());
  try {
    dal::Tx tx = DB.Begin();
    *id = dal::Insert(tx, row);
    // *id is set before the commit, so the caller may use it only when "" is returned.
    tx.Commit();
  } catch (const dal::DbError& e) {
    if (e.code == kDuplicateKey) return "合同编号已存在！";
    throw;
  }
  return "";
}

std::int64_t ContractsService::BatchCreateContracts(const std::vector<SaveContracts>& contracts) {
  // Read once, so that every row is judged against the same day even if the batch runs past
  // midnight.
  datetime::TimePoint today = datetime::ClockToday();
  // The first insert that fails throws before Commit, so a batch is stored as a whole or not at
  // all. Here a duplicate number is not turned into a message but reaches the caller as an
  // exception.
  dal::Tx tx = DB.Begin();
  for (const auto& c : contracts) {
    m::Contracts row = c;
    row.Id = 0;
    row.Status = StatusOfExpiry(row.ExpiryDate, today);
    dal::Insert(tx, row);
  }
  tx.Commit();
  return static_cast<std::int64_t>(contracts.size());
}

std::string ContractsService::UpdateContracts(const UpdateContractsRequest& req) {
  if (std::string refusal = ContractRules().Refusal(DB, req, rules::kUpdate); !refusal.empty()) {
    return refusal;
  }
  dal::Tx tx = DB.Begin();
  // Locks the contract until the transaction ends, so that the number compared below cannot be
  // changed by another edit in between.
  dal::ResultSet stored = tx.Query(kStoredForUpdate, dal::Args(req.Id));
  if (stored.empty()) return "合同不存在";
  const auto& storedNumber = stored.rows[0][1];
  // The search for other holders runs only when the number changes. A stored NULL counts as a
  // change.
  if (!storedNumber || *storedNumber != req.ContractNumber) {
    if (dal::QueryInt(tx, kNumberTakenByOther, dal::Args(req.ContractNumber, req.Id)) > 0)
      return "合同编号已存在，请使用其它编号！";
  }
  try {
    tx.Exec(kUpdateColumns,
            dal::Args(req.ContractNumber, req.ContractType, req.SignDate, req.EffectiveDate,
                      req.ExpiryDate, req.Salary, req.ProbationPeriodStart, req.ProbationPeriodEnd,
                      req.SpecialTerms, req.Id));
    tx.Commit();
  } catch (const dal::DbError& e) {
    // Another contract may take the number after the count above; the duplicate-key error then
    // yields the same refusal.
    if (e.code == kDuplicateKey) return "合同编号已存在，请使用其它编号！";
    throw;
  }
  return "";
}

std::string ContractsService::UpdateContractsStatus() {
  std::string today = datetime::ClockToday().DateString();
  dal::Tx tx = DB.Begin();
  auto active = m::ContractStatusActive, expired = m::ContractStatusExpired;
  // The arguments are the new status, the two statuses to search, then the day. The two updates
  // cannot undo each other, because their date conditions exclude one another.
  std::uint64_t changed = tx.Exec(kExpire, dal::Args(expired, active, expired, today)).affected;
  changed += tx.Exec(kRevive, dal::Args(active, active, expired, today)).affected;
  // With no row affected there is nothing to commit, and the caller gets a message instead of "".
  if (changed == 0) return "没有需要更新状态的合同记录";
  tx.Commit();
  return "";
}

void ContractsService::DeleteContracts(const std::vector<std::int64_t>& ids,
                                       std::vector<std::string>* attachmentPaths) {
  // Two conditions are built from the same ids, because the dependent tables name the contract in
  // contract_id and the contracts table in id.
  dal::Params ps;
  std::string contractIn = dal::In("contract_id", ids, ps);
  dal::Params idPs;
  std::string idIn = dal::In("id", ids, idPs);
  dal::Tx tx = DB.Begin();
  // Read before the deletes, since the file paths are lost once the attachment rows are gone.
  auto attachments = dal::Find<ContractAttachment>(tx, "WHERE " + contractIn + " ORDER BY id", ps);
  tx.Exec("DELETE FROM contract_renewals WHERE " + contractIn, ps);
  tx.Exec("DELETE FROM contract_terminations WHERE " + contractIn, ps);
  tx.Exec("DELETE FROM contracts WHERE " + idIn, idPs);
  tx.Exec("DELETE FROM contract_attachments WHERE " + contractIn, ps);
  tx.Commit();
  // Paths are handed over only after the commit. If a statement throws, the caller receives none
  // and so does not remove files whose rows still exist.
  for (const auto& a : attachments)
    if (!a.FilePath.empty()) attachmentPaths->push_back(a.FilePath);
}

void ContractsService::CreateContractAttachment(std::int64_t contractId,
                                                const std::string& filePath) {
  ContractAttachment row;
  row.ContractId = contractId;
  row.FilePath = filePath;
  dal::Insert(DB, row);
}

std::vector<ContractAttachment> ContractsService::GetContractAttachmentsByContractId(
    std::int64_t contractId) {
  return dal::Find<ContractAttachment>(DB, "WHERE contract_id = ? ORDER BY id",
                                       dal::Args(contractId));
}

std::optional<ContractAttachment> ContractsService::GetContractAttachmentById(std::int64_t id) {
  return dal::FindById<ContractAttachment>(DB, id);
}

// Removes only the row and returns no path, unlike DeleteContracts. A caller that also wants to
// remove the file must fetch the attachment first.
void ContractsService::DeleteContractAttachmentById(std::int64_t id) {
  DB.Exec("DELETE FROM contract_attachments WHERE id = ?", dal::Args(id));
}

}  // namespace kv::service::rsda
