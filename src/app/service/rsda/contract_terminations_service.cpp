/*
 * Serves applications to end a contract: it lists them, stores them, records the decision on them
 * and imports them from a workbook. An application is stored as pending by
 * BatchCreateContractsTermination, both for direct creation and for the import, and
 * ApprovalContractsTermination later moves it to approved or rejected. An approval also writes the
 * terminated status to the contract itself, in the same transaction. The import runs header check,
 * row checks and storing in that order, and its row checks use the same idea of an open
 * application (pending or rejected) as the approval does.
 */
#include "app/service/rsda/contract_terminations_service.h"

#include <map>
#include <optional>
#include <string_view>

#include "app/model/rsda/contracts.h"
#include "common/utils/parse_date.h"
#include "framework/dal/where.h"
#include "framework/datetime/datetime.h"

namespace kv::service::rsda {

namespace {

namespace m = model::rsda;

// The dates leave the database already formatted as text such as 2024-01-15. contract_id is taken
// from the joined contract, so it is NULL for an application whose contract row is gone. The alias
// bi comes from the person join that the list appends to kFrom.
constexpr std::string_view kSelect =
    "SELECT c.id AS contract_id, c.bid, bi.name, c.contract_number, ct.termination_type, "
    "ct.reason, DATE_FORMAT(ct.application_date, '%Y-%m-%d') AS application_date, "
    "DATE_FORMAT(ct.termination_date, '%Y-%m-%d') AS termination_date, ct.status, "
    "ct.approved_by, DATE_FORMAT(ct.approved_date, '%Y-%m-%d') AS approved_date, ct.remarks";
// The trailing space matters, because the person join is appended directly to this text.
constexpr std::string_view kFrom =
    "FROM contract_terminations ct LEFT JOIN contracts c ON ct.contract_id = c.id ";
// Awaiting approval first, then the nearer the effective date lies to today (the parameter).
constexpr std::string_view kOrder =
    "ORDER BY CASE WHEN ct.status = '待审批' THEN 0 ELSE 1 END, "
    "ABS(DATEDIFF(ct.termination_date, ?)) ASC, c.id, ct.id";

}  // namespace

dto::ListResult<ContractsTerminationListResponse>
ContractTerminationsService::GetContractsTerminationList(dto::ListPurpose purpose,
                                                         const ContractsTerminationListRequest& req) {
  dal::Where w;
  // Maps the tab's key to the stored status. A key that is not in the map, the empty one included,
  // adds no condition, so the list then shows every status. The tab and the Status text filter
  // below are separate conditions and can both apply.
  static const std::map<std::string, std::string_view> kTabs = {
      {"awaiting-approval", m::TerminationStatusPending},
      {"approved", m::TerminationStatusApproved},
      {"rejected", m::TerminationStatusRejected}};
  if (auto tab = kTabs.find(req.FilterStatus); tab != kTabs.end())
    w.And("ct.status = ?", dal::Args(tab->second));
  // Text filters match substrings unless the mode is exactly "2", so an empty mode also means
  // substring. The contracts list differs: there only "1" asks for substrings.
  bool substring = req.SearchMode != "2";
  w.Text("c.bid", req.Bid, substring);
  w.Text("bi.name", req.Name, substring);
  w.Text("c.contract_number", req.ContractNumber, substring);
  w.Text("ct.termination_type", req.TerminationType, substring);
  w.Text("ct.reason", req.Reason, substring);
  w.Text("ct.status", req.Status, substring);
  w.Text("ct.approved_by", req.ApprovedBy, substring);
  w.Text("ct.remarks", req.Remarks, substring);
  w.Between("ct.application_date", req.ApplicationDateStart, req.ApplicationDateEnd);
  w.Between("ct.termination_date", req.TerminationDateStart, req.TerminationDateEnd);
  w.Between("ct.approved_date", req.ApprovedDateStart, req.ApprovedDateEnd);

  dto::ListOptions o;
  o.source = {std::string(kSelect), std::string(kFrom) + dto::PersonJoin("c")};
  // Rows are identified by their contract, not by the application's own id. As a contract can have
  // several applications, one id may stand for several rows, which is why idNamesOneRow is
  // switched off below.
  o.idColumn = "ct.contract_id";
  o.pageEverySelection = true;
  o.idNamesOneRow = false;  // one row per application
  // Fills the single placeholder in kOrder's DATEDIFF. With today at 2024-02-10, an effective date
  // of 2024-02-08 (distance 2) comes before 2024-02-15 (distance 5), as past and future days count
  // alike.
  o.orderParams = dal::Args(datetime::ClockToday().DateString());
  return dto::ListRecords<ContractsTerminationListResponse>(
      DB, w, std::string(kOrder), req.PageNum, req.PageSize, req.Selections, purpose, o);
}

std::optional<ContractTermination> ContractTerminationsService::GetContractsTerminationByContractId(
    std::int64_t contractId) {
  auto rows = dal::Find<ContractTermination>(DB, "WHERE contract_id = ? ORDER BY id LIMIT 1",
                                             dal::Args(contractId));
  if (!rows.empty()) return rows.front();
  return std::nullopt;
}

std::int64_t ContractTerminationsService::BatchCreateContractsTermination(
    const std::vector<SaveContractsTermination>& list) {
  // All rows share this transaction, and Commit is reached only after the last insert. An empty
  // list inserts nothing and returns 0.
  dal::Tx tx = DB.Begin();
  for (const auto& a : list) {
    ContractTermination row;
    row.ContractId = a.ContractId;
    row.TerminationType = a.TerminationType;
    row.Reason = a.Reason;
    row.ApplicationDate = a.ApplicationDate;
    row.TerminationDate = a.TerminationDate;
    row.Remarks = a.Remarks;
    // The status is set here and not taken from the caller, so each new application starts as
    // pending whatever its source.
    row.Status = std::string(m::TerminationStatusPending);
    dal::Insert(tx, row);
  }
  tx.Commit();
  return static_cast<std::int64_t>(list.size());
}

// The status and the approval columns are left as stored; those belong to
// ApprovalContractsTermination. A contract without applications matches no row, and the caller is
// not told so.
void ContractTerminationsService::UpdateContractsTermination(const SaveContractsTermination& a) {
  DB.Exec(
      "UPDATE contract_terminations SET termination_type = ?, reason = ?, application_date = ?, "
      "termination_date = ?, remarks = ? WHERE contract_id = ?",
      dal::Args(a.TerminationType, a.Reason, a.ApplicationDate, a.TerminationDate, a.Remarks,
                a.ContractId));
}

std::string ContractTerminationsService::ApprovalContractsTermination(
    const ApprovalContractsTerminationRequest& req) {
  // Any other value of Status takes the rejection branch below.
  bool approve = req.Status == "approved";
  dal::Tx tx = DB.Begin();
  dal::Params ps;
  std::string decided;
  if (approve) {
    // The lock on the contract row makes two approvals of one contract run one after the other.
    // The second waits here, then finds the applications already decided and is refused by the
    // count below.
    auto contract = dal::Find<m::Contracts>(tx, "WHERE id = ? FOR UPDATE", dal::Args(req.ContractId));
    if (contract.empty()) return "合同不存在";
    // These parameters and the condition text belong together and are used twice, for the count
    // and for the update, so that the rows counted are the rows decided. The order of the values
    // must follow the placeholders in the text.
    ps = dal::Args(req.ContractId, m::TerminationStatusPending, m::TerminationStatusRejected);
    decided = "contract_id = ? AND status IN (?, ?)";
    if (dal::QueryInt(tx, "SELECT COUNT(*) FROM contract_terminations WHERE " + decided, ps) == 0)
      return "没有待审批或已拒绝的终止申请，不能审批！";
    // Only a contract in force or expired can be ended. This is tested after the count, so a
    // contract with no open application gets that message first, even when its status would also
    // refuse it.
    const std::string& status = contract.front().Status;
    if (status != m::ContractStatusActive && status != m::ContractStatusExpired)
      return "合同状态为“" + status + "”，不能终止！";
  } else {
    // A rejection takes pending applications only; one already rejected can still be approved but
    // not rejected again. The contract row is neither read nor locked here, since a rejection does
    // not change it.
    ps = dal::Args(req.ContractId, m::TerminationStatusPending);
    decided = "contract_id = ? AND status = ?";
    if (dal::QueryInt(tx, "SELECT COUNT(*) FROM contract_terminations WHERE " + decided, ps) == 0)
      return "没有待审批的终止申请，不能驳回！";
  }
  dal::Params set = dal::Args(req.ApprovedBy, req.ApprovedDate,
                              approve ? m::TerminationStatusApproved : m::TerminationStatusRejected,
                              req.Remarks);
  // The SET placeholders come before those of the WHERE clause, so the condition's values must be
  // appended after the four new column values.
  set.insert(set.end(), ps.begin(), ps.end());
  tx.Exec("UPDATE contract_terminations SET approved_by = ?, approved_date = ?, status = ?, "
          "remarks = ? WHERE " + decided,
          set);
  // Runs in the same transaction as the update above, so the applications cannot be stored as
  // approved while the contract keeps its old status. A rejection leaves the contract untouched.
  if (approve)
    tx.Exec("UPDATE contracts SET status = ? WHERE id = ?",
            dal::Args(m::ContractStatusTerminated, req.ContractId));
  tx.Commit();
  return "";
}

namespace {

// The contract a row applies for: the person's contract of that number in force or expired,
// with the lowest id; nullopt when there is none.
std::optional<std::int64_t> ContractApplied(dal::Db& db, const ContractsTerminationImportRow& t) {
  // Both the person's number and the contract number must match. A terminated contract is not
  // found here, so the import gives it the same message as an unknown one.
  auto ids = dal::Pluck(db,
                        "SELECT id FROM contracts WHERE bid = ? AND contract_number = ? AND "
                        "status IN (?, ?) ORDER BY id LIMIT 1",
                        dal::Args(t.Bid, t.ContractNumber, m::ContractStatusActive,
                                  m::ContractStatusExpired));
  if (ids.empty()) return std::nullopt;
  return std::stoll(ids.front());
}

// The status of an open application for the contract (awaiting approval or rejected, stored or
// brought by an earlier row of the workbook); "" when there is none.
std::string OpenApplication(dal::Db& db, std::int64_t contractId,
                            const std::map<std::int64_t, int>& inThisFile) {
  auto open = dal::Pluck(db,
                         "SELECT status FROM contract_terminations WHERE contract_id = ? AND "
                         "status IN (?, ?) ORDER BY id LIMIT 1",
                         dal::Args(contractId, m::TerminationStatusPending,
                                   m::TerminationStatusRejected));
  // The stored status wins. An earlier row of the workbook is not in the database yet, so it is
  // reported as pending, the status it will get when stored.
  if (!open.empty()) return open.front();
  if (inThisFile.count(contractId)) return std::string(m::TerminationStatusPending);
  return "";
}

// The message of the first required value the row lacks, or "".
std::string MissingValue(int n, const ContractsTerminationImportRow& t) {
  // The order of the entries decides which gap is reported when several cells are empty. The
  // pointers refer into t, so the table must not outlive it. 备注 is absent because it may be empty.
  const std::pair<const char*, const std::string*> required[] = {
      {"第 %d 行的终止类型为空！", &t.TerminationType},
      {"第 %d 行的终止原因为空！", &t.Reason},
      {"第 %d 行的申请日期为空！", &t.ApplicationDate},
      {"第 %d 行的终止生效日期为空！", &t.TerminationDate}};
  for (const auto& [message, cell] : required) {
    if (cell->empty()) return excel::ImportMessage(message, n);
  }
  return "";
}

}  // namespace

// Each row that is not blank ends either with at least one message or with one entry in accepted.
// The steps build on each other: the contract lookup needs both numbers, the search for an open
// application needs the contract id, and the dates are parsed only once they are known to be
// present.
void ContractTerminationsService::CheckImportRows(
    const std::vector<excel::ImportRow<ContractsTerminationImportRow>>& rows,
    excel::ImportErrors* errors, std::vector<SaveContractsTermination>* accepted) {
  std::map<std::int64_t, int> inThisFile;  // contract id -> the row that applies for it
  for (const auto& r : rows) {
    if (r.blank) continue;
    const ContractsTerminationImportRow t = excel::TrimmedTexts(r.record);
    const int n = r.number;
    // The person and the contract, an open application, the required values: the first
    // failure only; then both dates' forms and their order.
    if (t.Bid.empty()) {
      errors->Add("第 %d 行的编号为空！", n);
      continue;
    }
    if (t.ContractNumber.empty()) {
      errors->Add("第 %d 行的合同编号为空！", n);
      continue;
    }
    std::optional<std::int64_t> contractId = ContractApplied(DB, t);
    if (!contractId) {
      errors->Add(
          "第 %d 行的编号和合同编号在劳动合同列表中不存在，或者只能导入合同状态为“履行中”或“已到期”"
          "的合同终止申请！",
          n);
      continue;
    }
    if (std::string open = OpenApplication(DB, *contractId, inThisFile); !open.empty()) {
      errors->Add("第 %d 行的合同已存在状态为“%s”的终止申请，无法重复导入！", n, open);
      continue;
    }
    if (std::string missing = MissingValue(n, t); !missing.empty()) {
      errors->Add(std::move(missing));
      continue;
    }
    auto applied = utils::ParseDate(t.ApplicationDate);
    auto effective = utils::ParseDate(t.TerminationDate);
    // Both dates are tested before the row is given up, so a row with two malformed dates gets two
    // messages.
    if (!applied) errors->Add("第 %d 行的%s格式不正确！", n, "申请日期");
    if (!effective) errors->Add("第 %d 行的%s格式不正确！", n, "终止生效日期");
    if (!applied || !effective) continue;
    // Compares whole days, so any time of day in the cells is ignored. An application on
    // 2024-01-15 with an effective date of 2024-01-15 is refused; 2024-01-16 passes.
    if (!(effective->StartOfDay() > applied->StartOfDay())) {
      errors->Add("第 %d 行的终止生效日期必须大于申请日期！", n);
      continue;
    }
    // Registered only after every check has passed. If row 3 fails on a date and row 4 applies
    // correctly for the same contract, row 4 is accepted and not reported as a duplicate.
    inThisFile.emplace(*contractId, n);
    SaveContractsTermination a;
    a.ContractId = *contractId;
    a.TerminationType = t.TerminationType;
    a.Reason = t.Reason;
    a.ApplicationDate = datetime::Date(*applied);
    a.TerminationDate = datetime::Date(*effective);
    a.Remarks = t.Remarks;
    accepted->push_back(std::move(a));
  }
}

std::string ContractTerminationsService::ImportTerminations(const excel::Sheet& sheet,
                                                            std::int64_t* stored) {
  // Row 1 is the header. The loop below stops at the first missing title, before any data row is
  // read; 备注 is not among the titles demanded.
  excel::ImportColumns<ContractsTerminationImportRow> columns(sheet.Row(1));
  for (const auto& [key, title] :
       {std::pair{"bid", "编号"}, {"contractNumber", "合同编号"}, {"terminationType", "终止类型"},
        {"reason", "终止原因"}, {"applicationDate", "申请日期"},
        {"terminationDate", "终止生效日期"}}) {
    if (!columns.Has(key)) return std::string("Excel表头中未找到“") + title + "”这一列！";
  }
  // 备注 is read from the first column of that title, the others from the last.
  excel::ImportColumns<ContractsTerminationImportRow> firstColumns(
      sheet.Row(1), excel::HeaderMatch{true, false});
  // The sheet is read twice, with two column mappings that differ in which of several equal titles
  // they pick. Both readings cover the same rows, so the remarks are copied over by index, and
  // this must happen before the checks because they trim and copy Remarks.
  auto rows = excel::ReadImportRows(sheet, columns, false);
  auto firstRows = excel::ReadImportRows(sheet, firstColumns, false);
  for (std::size_t i = 0; i < rows.size() && i < firstRows.size(); ++i)
    rows[i].record.Remarks = firstRows[i].record.Remarks;

  excel::ImportErrors errors;
  std::vector<SaveContractsTermination> accepted;
  CheckImportRows(rows, &errors, &accepted);
  // Up to here nothing has been written. The insert is passed as a callback, so that storing
  // depends on the errors gathered by the checks.
  return excel::StoreCheckedRows<dal::DbError>(
      errors, accepted, stored, [&] { return BatchCreateContractsTermination(accepted); });
}

// The dates are plain text because the list's response type carries them formatted. Name is filled
// for the reader's benefit only: the import's header check does not ask for it and the row checks
// do not use it.
std::vector<ContractsTerminationListResponse> ContractTerminationsService::TemplateRows() {
  ContractsTerminationListResponse a, b;
  a.Bid = "001";
  a.Name = "张三";
  a.ContractNumber = "HT-2024-001";
  a.TerminationType = "协商解除";
  a.Reason = "个人原因";
  a.ApplicationDate = "2024-01-15";
  a.TerminationDate = "2024-02-01";
  a.Remarks = "测试数据";
  // The second sample leaves Remarks unset, showing a row without the optional value.
  b.Bid = "002";
  b.Name = "李四";
  b.ContractNumber = "HT-2024-002";
  b.TerminationType = "到期终止";
  b.Reason = "合同到期";
  b.ApplicationDate = "2024-03-01";
  b.TerminationDate = "2024-03-15";
  return {a, b};
}

}  // namespace kv::service::rsda
