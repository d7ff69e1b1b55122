/*
 * Builds the renewal list from contracts outer-joined to their applications, and carries an
 * application from its pending row to a review that may replace the contract with a successor.
 * Both review methods work in one transaction: a passing review first locks the application and
 * contract rows, the refusal checks run next, and only then are the review, the closed contract,
 * its successor and the moved attachments written. A refusal returns before the commit. The person
 * labels for the log are read after the commit, so they play no part in the transaction.
 */
#include "app/service/rsda/contract_renewals_service.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

#include "app/model/rsda/contracts.h"
#include "app/service/rsda/contracts_service.h"
#include "framework/dal/where.h"
#include "framework/datetime/datetime.h"

namespace kv::service::rsda {

namespace {

namespace m = model::rsda;

// The bi alias is not defined in kFrom; it relies on the dto::PersonJoin("c") text appended when
// the list is built. Dates leave the database as YYYY-MM-DD text, the form DaysUntil parses.
constexpr std::string_view kSelect =
    "SELECT c.id AS contract_id, c.bid, bi.name, c.contract_number, "
    "DATE_FORMAT(c.sign_date, '%Y-%m-%d') AS sign_date, "
    "DATE_FORMAT(c.expiry_date, '%Y-%m-%d') AS expiry_date, CAST(c.salary AS DOUBLE) AS salary, "
    "c.status, DATE_FORMAT(cr.start_date, '%Y-%m-%d') AS start_date, "
    "DATE_FORMAT(cr.end_date, '%Y-%m-%d') AS end_date, "
    "CAST(cr.new_salary AS DOUBLE) AS new_salary, cr.comments, cr.result, "
    "DATE_FORMAT(cr.renewal_date, '%Y-%m-%d') AS renewal_date, cr.approved_by, "
    "cr.approved_comments";
// The outer join keeps contracts that have no application, with NULL in the cr columns. A contract
// with two applications gives two rows.
constexpr std::string_view kFrom =
    "FROM contracts c LEFT JOIN contract_renewals cr ON cr.contract_id = c.id ";
// No application, awaiting review, any other result, passed.
constexpr std::string_view kOrder =
    "ORDER BY CASE WHEN cr.result IS NULL OR cr.result = '' THEN 0 WHEN cr.result = '待审核' "
    "THEN 1 WHEN cr.result = '通过' THEN 3 ELSE 2 END, c.expiry_date ASC, c.id, cr.id";

constexpr std::string_view kNotFound = "record not found";

// Ends at WHERE so the single review can add one contract id and the batch an IN list. The four
// review values must therefore come before the ids in the parameters.
constexpr std::string_view kWriteReview =
    "UPDATE contract_renewals SET renewal_date = ?, approved_by = ?, approved_comments = ?, "
    "result = ? WHERE ";

// Calendar days from `today` to the YYYY-MM-DD text; 0 when it does not read so.
std::int64_t DaysUntil(const std::string& day, const datetime::TimePoint& today) {
  auto d = datetime::ParseLayoutDate(day);
  if (!d) return 0;
  // Negative once the day has passed. The quotient is rounded because midnights around a clock
  // change may lie 23 hours apart: 82800 / 86400 is about 0.96, which truncation would turn into 0
  // days instead of 1.
  double seconds = static_cast<double>(d->StartOfDay().Unix() - today.StartOfDay().Unix());
  return static_cast<std::int64_t>(std::llround(seconds / 86400.0));
}

// The lowest-id application of each listed contract, ascending by contract id.
std::vector<ContractRenewal> FirstApplications(dal::Executor& tx,
                                               const std::vector<std::int64_t>& contractIds) {
  dal::Params ps;
  std::string in = dal::In("contract_id", contractIds, ps);
  std::vector<ContractRenewal> out;
  std::set<std::int64_t> seen;
  // The sort puts the lowest id of each contract first, and the set drops the later ones:
  // applications 3 and 9 of contract 7 and application 4 of contract 8 give 3 and 4. The dropped
  // rows are locked too. A contract without an application is simply absent from the result.
  for (auto& a : dal::Find<ContractRenewal>(tx, "WHERE " + in + " ORDER BY contract_id, id FOR UPDATE", ps))
    if (seen.insert(a.ContractId).second) out.push_back(std::move(a));
  return out;
}

// Holds the row lock until the transaction ends, so the status that RefuseSuccessor checks cannot
// change before Renew overwrites it.
std::optional<m::Contracts> ContractForUpdate(dal::Executor& tx, std::int64_t id) {
  auto rows = dal::Find<m::Contracts>(tx, "WHERE id = ? FOR UPDATE", dal::Args(id));
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

// Refuses a review of a contract whose application has already passed.
std::string RefuseRepeatedReview(dal::Executor& tx, const std::vector<std::int64_t>& contractIds) {
  // The passed result goes in first because its placeholder precedes the IN list in the SQL. One
  // passed application is enough to refuse the whole request, whatever the new result is. COALESCE
  // and the outer join still yield a row, with an empty number, when the contract itself is gone.
  dal::Params ps = dal::Args(m::RenewalResultPassed);
  std::string in = dal::In("cr.contract_id", contractIds, ps);
  auto numbers = dal::Pluck(tx,
                            "SELECT COALESCE(c.contract_number, '') FROM contract_renewals cr "
                            "LEFT JOIN contracts c ON c.id = cr.contract_id WHERE cr.result = ? "
                            "AND " + in + " ORDER BY cr.contract_id, cr.id LIMIT 1",
                            ps);
  if (numbers.empty()) return "";
  return "合同编号为：" + numbers.front() + " 的续签申请已审核通过，不能重复审核！";
}

// Refuses a successor of a contract that is no longer in force or expired, and a successor
// number that is empty or stored.
std::string RefuseSuccessor(dal::Executor& tx, const m::Contracts& contract,
                            const std::string& number) {
  if (contract.Status != m::ContractStatusActive && contract.Status != m::ContractStatusExpired)
    return "合同编号为：" + contract.ContractNumber + " 的合同状态为“" + contract.Status +
           "”，不能续签！";
  if (number.empty()) return "新合同编号不能为空！";
  if (dal::QueryInt(tx, "SELECT COUNT(*) FROM contracts WHERE contract_number = ?",
                    dal::Args(number)) > 0)
    return "新合同编号：" + number + " 已存在！";
  return "";
}

// Closes the contract as renewed, stores its successor from the application and moves the
// contract's attachment rows to it (the files stay where they are).
void Renew(dal::Tx& tx, const m::Contracts& old, const ContractRenewal& application,
           const std::string& number, const datetime::Date& signDate) {
  // Appends to the special terms rather than replacing them, so the old text stays in front of the
  // note naming the successor.
  tx.Exec("UPDATE contracts SET status = ?, special_terms = ? WHERE id = ?",
          dal::Args(m::ContractStatusRenewed, old.SpecialTerms + "_已续签至新合同编号：" + number,
                    old.Id));
  // The person and contract type carry over from the old contract, while the term and salary come
  // from the application. The insert has to precede the attachment update, which needs the new id.
  m::Contracts next;
  next.Bid = old.Bid;
  next.ContractNumber = number;
  next.ContractType = old.ContractType;
  next.SignDate = signDate;
  next.EffectiveDate = application.StartDate;
  next.ExpiryDate = application.EndDate;
  next.Salary = application.NewSalary;
  next.SpecialTerms = "_由原合同编号：" + old.ContractNumber + " 续签而来";
  next.Status = std::string(m::ContractStatusActive);
  std::int64_t id = dal::Insert(tx, next);
  tx.Exec("UPDATE contract_attachments SET contract_id = ? WHERE contract_id = ?",
          dal::Args(id, old.Id));
}

// Leaves the review columns at their defaults; the later review statement fills them in.
ContractRenewal NewApplication(const SaveContractsRenewal& a) {
  ContractRenewal row;
  row.ContractId = a.ContractId;
  row.StartDate = a.StartDate;
  row.EndDate = a.EndDate;
  row.NewSalary = a.NewSalary;
  row.Comments = a.Comments;
  row.Result = std::string(m::RenewalResultPending);
  return row;
}

}  // namespace

dto::ListResult<ContractsRenewalListResponse> ContractRenewalsService::GetContractsRenewalList(
    dto::ListPurpose purpose, const ContractsRenewalListRequest& req) {
  // Read once, so the expiry windows and the days left are counted from the same day.
  datetime::TimePoint today = datetime::ClockToday();
  auto day = [&](int offset) { return today.AddDate(0, 0, offset).DateString(); };
  dal::Where w;
  // Renewed contracts stay in the list. A NULL status drops out, since the SQL comparison with it
  // is not true.
  w.And("c.status <> ?", dal::Args(m::ContractStatusTerminated));
  // The windows include both ends and do not overlap: a contract expiring in 30 days is in the
  // first, one expiring in 31 days in the second, and one expiring today is not yet expired. Any
  // other text adds no window.
  if (req.FilterTimeRange == "expiring-soon") {
    w.And("c.expiry_date BETWEEN ? AND ?", dal::Args(day(0), day(30)));
  } else if (req.FilterTimeRange == "expiring-medium") {
    w.And("c.expiry_date BETWEEN ? AND ?", dal::Args(day(31), day(90)));
  } else if (req.FilterTimeRange == "expired") {
    w.And("c.expiry_date < ?", dal::Args(day(0)));
  }
  bool substring = req.SearchMode != "2";
  w.Text("c.bid", req.Bid, substring);
  w.Text("bi.name", req.Name, substring);
  w.Text("c.contract_number", req.ContractNumber, substring);
  w.Text("cr.comments", req.Comments, substring);
  w.Text("cr.result", req.Result, substring);
  w.Text("cr.approved_by", req.ApprovedBy, substring);
  w.Text("cr.approved_comments", req.ApprovedComments, substring);
  // An empty bound adds no condition, so a range may be open on either side. A bound on a cr
  // column also removes contracts without an application, because their NULLs fail the comparison.
  auto bound = [&](std::string_view column, std::string_view op, const std::string& value) {
    if (!value.empty()) w.And(std::string(column) + " " + std::string(op) + " ?", dal::Args(value));
  };
  const std::tuple<std::string_view, const std::string*, const std::string*> ranges[] = {
      {"c.sign_date", &req.SignDateStart, &req.SignDateEnd},
      {"c.expiry_date", &req.ExpiryDateStart, &req.ExpiryDateEnd},
      {"cr.start_date", &req.StartDateStart, &req.StartDateEnd},
      {"cr.end_date", &req.EndDateStart, &req.EndDateEnd},
      {"cr.renewal_date", &req.RenewalDateStart, &req.RenewalDateEnd},
      {"c.salary", &req.SalaryBegin, &req.SalaryEnd},
      {"cr.new_salary", &req.NewSalaryBegin, &req.NewSalaryEnd}};
  for (const auto& [column, from, to] : ranges) {
    bound(column, ">=", *from);
    bound(column, "<=", *to);
  }

  dto::ListOptions o;
  o.source = {std::string(kSelect), std::string(kFrom) + dto::PersonJoin("c")};
  o.idColumn = "c.id";
  o.pageEverySelection = true;
  // Selecting one contract id can return several rows, so a count of ids would not match the rows
  // shown.
  o.idNamesOneRow = false;  // one row per application
  o.selectionTotalIsRows = true;
  dto::ListResult<ContractsRenewalListResponse> out;
  out = dto::ListRecords<ContractsRenewalListResponse>(DB, w, std::string(kOrder), req.PageNum,
                                                       req.PageSize, req.Selections, purpose, o);
  for (auto& r : out.rows) r.DaysLeft = DaysUntil(r.ExpiryDate, today);
  return out;
}

// Picks the same application that a passing review renews from, but takes no lock.
std::optional<ContractRenewal> ContractRenewalsService::GetContractsRenewalByContractId(
    std::int64_t contractId) {
  auto rows = dal::Find<ContractRenewal>(DB, "WHERE contract_id = ? ORDER BY id LIMIT 1",
                                         dal::Args(contractId));
  if (!rows.empty()) return rows.front();
  return std::nullopt;
}

void ContractRenewalsService::BatchCreateContractsRenewal(
    const std::vector<SaveContractsRenewal>& applications) {
  dal::Tx tx = DB.Begin();
  // A failed insert throws before the commit is reached, so the batch is not stored in part.
  for (const auto& a : applications) dal::Insert(tx, NewApplication(a));
  tx.Commit();
}

// Leaves the result and review columns untouched. A contract without applications matches no row,
// which is not reported.
void ContractRenewalsService::UpdateContractsRenewal(const SaveContractsRenewal& a) {
  DB.Exec(
      "UPDATE contract_renewals SET start_date = ?, end_date = ?, new_salary = ?, comments = ? "
      "WHERE contract_id = ?",
      dal::Args(a.StartDate, a.EndDate, a.NewSalary, a.Comments, a.ContractId));
}

std::string ContractRenewalsService::ApprovalContractsRenewal(
    const ApprovalContractsRenewalRequest& req, std::string* reviewed) {
  bool passing = req.Result == m::RenewalResultPassed;
  dal::Tx tx = DB.Begin();
  std::vector<ContractRenewal> application;
  std::optional<m::Contracts> contract;
  // Only a passing review needs an application and a contract to renew from. Another result for a
  // contract without applications updates nothing and still returns "".
  if (passing) {
    application = FirstApplications(tx, {req.ContractId});
    if (application.empty()) return std::string(kNotFound);
    contract = ContractForUpdate(tx, req.ContractId);
    if (!contract) return std::string(kNotFound);
  }
  if (auto refused = RefuseRepeatedReview(tx, {req.ContractId}); !refused.empty()) return refused;
  if (passing) {
    if (auto refused = RefuseSuccessor(tx, *contract, req.NewNumber); !refused.empty())
      return refused;
  }
  tx.Exec(std::string(kWriteReview) + "contract_id = ?",
          dal::Args(req.RenewalDate, req.ApprovedBy, req.ApprovedComments, req.Result,
                    req.ContractId));
  if (passing) Renew(tx, *contract, application.front(), req.NewNumber, req.RenewalDate);
  tx.Commit();
  *reviewed = PersonLabel(ContractsService(DB).GetContractsById(req.ContractId));
  return "";
}

std::string ContractRenewalsService::BatchApprovalContractsRenewal(
    const BatchApprovalContractsRenewalRequest& req, std::vector<std::string>* reviewed) {
  bool passing = req.Result == m::RenewalResultPassed;
  dal::Tx tx = DB.Begin();
  std::vector<std::pair<m::Contracts, ContractRenewal>> renewals;
  if (passing) {
    // Contracts without an application drop out here. With ids 5 and 9 where only 5 has one, only
    // 5 is renewed, yet 9 still gets a label at the end if it exists.
    for (auto& a : FirstApplications(tx, req.ContractIds)) {
      auto contract = ContractForUpdate(tx, a.ContractId);
      if (!contract) return std::string(kNotFound);
      renewals.emplace_back(std::move(*contract), std::move(a));
    }
  }
  if (auto refused = RefuseRepeatedReview(tx, req.ContractIds); !refused.empty()) return refused;
  // Checks the whole batch before the first write, so one unsuitable contract refuses the others
  // as well. Contract A1 is tested with the number A1_New, the same one Renew stores below.
  for (const auto& [contract, application] : renewals) {
    if (auto refused = RefuseSuccessor(tx, contract, contract.ContractNumber + "_New");
        !refused.empty())
      return refused;
  }
  dal::Params ps =
      dal::Args(req.RenewalDate, req.ApprovedBy, req.ApprovedComments, req.Result);
  // Appends the ids after the four review values, matching the placeholder order of kWriteReview.
  std::string in = dal::In("contract_id", req.ContractIds, ps);
  tx.Exec(std::string(kWriteReview) + in, ps);
  for (const auto& [contract, application] : renewals)
    Renew(tx, contract, application, contract.ContractNumber + "_New", req.RenewalDate);
  tx.Commit();
  std::vector<std::int64_t> ids = req.ContractIds;
  // std::unique removes only adjacent repeats, hence the sort first: 9, 5, 9 becomes 5, 9.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  ContractsService contracts(DB);
  for (std::int64_t id : ids) {
    auto contract = contracts.GetContractsById(id);
    // An id of 0 marks a contract that was not found. Labels are appended, so anything the caller
    // already had in the vector stays.
    if (contract.Id != 0) reviewed->push_back(PersonLabel(contract));
  }
  return "";
}

}  // namespace kv::service::rsda
