// The contract import's row checks and the import template's sample rows.

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>

#include "app/service/rsda/contracts_service.h"
#include "common/utils/parse_date.h"

namespace kv::service::rsda {

namespace {

namespace m = model::rsda;
using dto::rsda::ContractsImportRow;

// The values of `select` (one column) whose `column` is among `values`, asked in slices.
std::set<std::string> Among(dal::Executor& db, const std::string& select, const std::string& column,
                            const std::set<std::string>& values, const dal::Params& extra = {},
                            const std::string& extraCondition = "") {
  constexpr std::size_t kSlice = 500;
  std::vector<std::string> all(values.begin(), values.end());
  std::set<std::string> found;
  for (std::size_t at = 0; at < all.size(); at += kSlice) {
    std::vector<std::string> slice(all.begin() + at,
                                   all.begin() + std::min(all.size(), at + kSlice));
    dal::Params ps = extra;
    std::string in = dal::In(column, slice, ps);
    for (auto& v : dal::Pluck(db, select + " WHERE " + extraCondition + in, ps))
      found.insert(std::move(v));
  }
  return found;
}

datetime::Date DateOf(const std::string& cell) {
  auto t = cell.empty() ? std::nullopt : utils::ParseDate(cell);
  return t ? datetime::Date(*t) : datetime::Date();
}

}  // namespace

namespace {

// The trimmed data rows of the workbook, with their sheet numbers.
std::vector<std::pair<int, ContractsImportRow>> TrimmedRows(
    const std::vector<excel::ImportRow<ContractsImportRow>>& rows) {
  std::vector<std::pair<int, ContractsImportRow>> items;
  for (const auto& r : rows) {
    if (!r.blank) items.emplace_back(r.number, excel::TrimmedTexts(r.record));
  }
  return items;
}

// What the stored rows say about the workbook's numbers, asked once for all rows: the persons
// that exist, the contract numbers in use, the persons with a contract in force or expired.
// A later row of the workbook meets the earlier accepted ones as stored contracts.
struct StoredFacts {
  std::set<std::string> persons, usedNumbers, activeBids;
};

StoredFacts ReadStoredFacts(dal::Executor& db,
                            const std::vector<std::pair<int, ContractsImportRow>>& items) {
  std::set<std::string> bids, numbers;
  for (const auto& [n, t] : items) {
    bids.insert(t.Bid);
    numbers.insert(t.ContractNumber);
  }
  StoredFacts facts;
  facts.persons = Among(db, "SELECT DISTINCT bid FROM baseinfo", "bid", bids);
  facts.usedNumbers =
      Among(db, "SELECT DISTINCT contract_number FROM contracts", "contract_number", numbers);
  facts.activeBids =
      Among(db, "SELECT DISTINCT bid FROM contracts", "bid", bids,
            dal::Args(m::ContractStatusActive, m::ContractStatusExpired), "status IN (?, ?) AND ");
  return facts;
}

// Presence, the person, the number and the one active contract: the message of the first
// failure, or "". The required values by the contract's rules; the persons were looked up for
// the whole workbook at once, under the rule's message.
std::string FirstRefusal(dal::Db& db, int n, const ContractsImportRow& t, const StoredFacts& facts) {
  auto cell = [&](std::string_view key) { return excel::TextByKey(t, key); };
  if (auto fault = ContractRules().FirstFault(db, cell, rules::kRequired)) return fault->AtRow(n);
  if (!facts.persons.count(t.Bid)) {
    return excel::ImportMessage(std::string("第 %d 行的") + kErrContractNoPerson, n);
  }
  if (facts.usedNumbers.count(t.ContractNumber)) {
    return excel::ImportMessage("第 %d 行的合同编号已存在！", n);
  }
  if (facts.activeBids.count(t.Bid)) {
    return excel::ImportMessage(
        "第 %d 行的编号为：%s，状态为“履行中”或“已到期” 的数据是已有重复记录！", n, t.Bid);
  }
  return "";
}

// The form of the row's values: each date, the two periods, the salary; every failure is
// added. The salary read, when the row gives one.
std::optional<Decimal> CheckValues(int n, const ContractsImportRow& t, excel::ImportErrors* errors) {
  const std::pair<const char*, const std::string*> dates[] = {
      {"签订日期", &t.SignDate},
      {"生效日期", &t.EffectiveDate},
      {"到期日期", &t.ExpiryDate},
      {"试用期开始日期", &t.ProbationPeriodStart},
      {"试用期结束日期", &t.ProbationPeriodEnd}};
  for (const auto& [title, cell] : dates) {
    if (!cell->empty() && !utils::ParseDate(*cell)) errors->Add("第 %d 行的%s格式不正确！", n, title);
  }
  auto effective = utils::ParseDate(t.EffectiveDate), expiry = utils::ParseDate(t.ExpiryDate);
  if (effective && expiry && !(*expiry > *effective))
    errors->Add("第 %d 行的到期日期必须大于生效日期！", n);
  if (!t.ProbationPeriodStart.empty() && !t.ProbationPeriodEnd.empty()) {
    auto start = utils::ParseDate(t.ProbationPeriodStart),
         end = utils::ParseDate(t.ProbationPeriodEnd);
    if (start && end && !(*end > *start))
      errors->Add("第 %d 行的试用期结束日期必须大于试用期开始日期！", n);
  }
  std::optional<Decimal> salary;
  if (!t.Salary.empty()) {
    salary = Decimal::Parse(t.Salary);
    if (!salary) errors->Add("第 %d 行的基本工资格式不正确！", n);
  }
  return salary;
}

SaveContracts ContractOf(const ContractsImportRow& t, const std::optional<Decimal>& salary) {
  SaveContracts c;
  c.Bid = t.Bid;
  c.ContractNumber = t.ContractNumber;
  c.ContractType = t.ContractType;
  c.SpecialTerms = t.SpecialTerms;
  c.SignDate = DateOf(t.SignDate);
  c.EffectiveDate = DateOf(t.EffectiveDate);
  c.ExpiryDate = DateOf(t.ExpiryDate);
  c.ProbationPeriodStart = DateOf(t.ProbationPeriodStart);
  c.ProbationPeriodEnd = DateOf(t.ProbationPeriodEnd);
  if (salary) c.Salary = *salary;
  return c;
}

}  // namespace

void ContractsService::CheckImportRows(
    const std::vector<excel::ImportRow<ContractsImportRow>>& rows, excel::ImportErrors* errors,
    std::vector<SaveContracts>* accepted) {
  auto items = TrimmedRows(rows);
  StoredFacts facts = ReadStoredFacts(DB, items);
  for (const auto& [n, t] : items) {
    if (std::string refused = FirstRefusal(DB, n, t, facts); !refused.empty()) {
      errors->Add(std::move(refused));
      continue;
    }
    facts.usedNumbers.insert(t.ContractNumber);
    facts.activeBids.insert(t.Bid);
    std::size_t before = errors->Count();
    std::optional<Decimal> salary = CheckValues(n, t, errors);
    if (errors->Count() != before) continue;
    accepted->push_back(ContractOf(t, salary));
  }
}

std::string ContractsService::ImportContracts(const excel::Sheet& sheet, std::int64_t* stored) {
  excel::ImportColumns<ContractsImportRow> columns(sheet.Row(1));
  for (const auto& [key, title] : {std::pair{"bid", "编号"},
                                   {"contractNumber", "合同编号"},
                                   {"signDate", "签订日期"},
                                   {"effectiveDate", "生效日期"},
                                   {"expiryDate", "到期日期"}}) {
    if (!columns.Has(key)) return std::string("Excel表头中未找到“") + title + "”这一列！";
  }
  excel::ImportErrors errors;
  std::vector<SaveContracts> accepted;
  CheckImportRows(excel::ReadImportRows(sheet, columns, false), &errors, &accepted);
  return excel::StoreCheckedRows<dal::DbError>(errors, accepted, stored,
                                               [&] { return BatchCreateContracts(accepted); });
}

std::vector<ContractsListResponse> ContractsService::TemplateRows() {
  auto day = [](int y, int mo, int d) {
    return datetime::Date(*datetime::TimePoint::Local(y, mo, d));
  };
  ContractsListResponse a, b;
  a.Bid = "001";
  a.ContractNumber = "HT-0001";
  a.ContractType = "固定期限";
  a.SignDate = day(2025, 1, 1);
  a.EffectiveDate = day(2025, 1, 2);
  a.ExpiryDate = day(2025, 12, 31);
  a.Salary = *Decimal::Parse("1000");
  a.ProbationPeriodStart = day(2025, 1, 1);
  a.ProbationPeriodEnd = day(2025, 3, 31);
  a.SpecialTerms = "这是一个测试";
  a.Name = "张三";
  a.EmployDate = day(2023, 3, 1);
  a.Department = "技术部";
  b.Bid = "002";
  b.ContractNumber = "HT-0002";
  b.SignDate = day(2026, 1, 1);
  b.EffectiveDate = day(2026, 1, 2);
  b.ExpiryDate = day(2026, 12, 31);
  b.Name = "李四";
  b.EmployDate = day(2023, 10, 10);
  b.Department = "财务部";
  return {a, b};
}

}  // namespace kv::service::rsda
