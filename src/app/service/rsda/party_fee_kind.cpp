/*
 * Implements the checks, numbering and texts of party-fee payments. A created payment has its
 * amount tested by CreateCheck, an imported one by CheckImportRow, and BeforeInsert then numbers
 * it inside the insert's transaction. GetPaymentInfoByBid stands apart: it reads a person's count
 * and latest payment day without a lock, so its count may be out of date by the time a payment is
 * stored.
 */
#include "app/service/rsda/party_fee_kind.h"

#include "app/service/rsda/leave_kind.h"
#include "common/excel/importer.h"

namespace kv::service::rsda {

namespace {

datetime::Date Day(int y, int m, int d) { return datetime::Date(*datetime::TimePoint::Local(y, m, d)); }

// A zero date gets fixed text, so the title of a new record always shows two days.
std::string DayText(const datetime::Date& d) { return d.IsZero() ? "0001-01-01" : d.DateString(); }

}  // namespace

std::vector<PartyFeeKind::ListRow> PartyFeeKind::TemplateRows() {
  ListRow full;
  full.Bid = "001";
  full.Name = "张三";
  full.EmployDate = Day(2023, 3, 1);
  full.Department = "技术部";
  full.FeeStartDate = Day(2025, 1, 1);
  full.FeeEndDate = Day(2025, 12, 31);
  full.AmountPaid = *Decimal::Parse("1000");
  full.PaymentDate = Day(2025, 2, 1);
  full.LastPaymentDate = Day(2024, 2, 1);
  full.TotalPaymentCount = 1;
  full.Remarks = "这是一个测试";
  ListRow brief;
  brief.Bid = "002";
  brief.Name = "李四";
  brief.EmployDate = Day(2023, 10, 10);
  brief.Department = "财务部";
  brief.FeeStartDate = Day(2026, 1, 1);
  brief.FeeEndDate = Day(2026, 12, 31);
  brief.AmountPaid = *Decimal::Parse("2000");
  brief.PaymentDate = Day(2026, 2, 1);
  return {full, brief};
}

std::string PartyFeeKind::CreateTitle(const Wire& w, const std::string& person) {
  return "新增[" + w.Bid + "_" + person + "]的党费缴纳记录，时间：" + DayText(w.FeeStartDate) +
         " ~ " + DayText(w.FeeEndDate);
}

// The column is decimal(18,2), so an amount with a third significant decimal place, such as 0.001,
// is refused.
std::string PartyFeeKind::CreateCheck(dal::Db&, const Wire& w) {
  return DecimalColumnRefusal(w.AmountPaid, "amountPaid", 18, 2);
}

// Replaces whatever number the record carried: with three stored payments the new one becomes 4.
// The count must run in the same transaction as the insert, since the lock taken by FOR UPDATE
// ends with it.
void PartyFeeKind::BeforeInsert(dal::Tx& tx, Wire& w, KindWrite) {
  std::int64_t n = dal::QueryInt(
      tx, "SELECT COUNT(*) FROM party_fee_records WHERE bid = ? FOR UPDATE", dal::Args(w.Bid));
  w.TotalPaymentCount = n + 1;
}

// Adds at most one message per row, as a bad period returns before the amount is looked at. An end
// equal to the start is refused too.
void PartyFeeKind::CheckImportRow(const Wire& w, const std::string& amountText, int row,
                                  std::vector<std::string>& out) {
  if (!w.FeeStartDate.IsZero() && !w.FeeEndDate.IsZero() &&
      w.FeeEndDate.Unix() <= w.FeeStartDate.Unix()) {
    out.push_back(excel::ImportMessage("第 %d 行的缴费周期截止日必须大于起始日！", row));
    return;
  }
  // Works on the cell's text, so that an unreadable amount is reported and not taken for a number.
  auto amount = Decimal::Parse(amountText);
  if (!amount || !amount->Fits(18, 2)) {
    out.push_back(excel::ImportMessage("第 %d 行的缴费金额格式不正确，请输入有效的数字！", row));
  }
}

dto::rsda::PartyFeePaymentInfo GetPaymentInfoByBid(dal::Db& db, const std::string& bid) {
  dto::rsda::PartyFeePaymentInfo info;
  info.TotalCount = dal::QueryInt(db, "SELECT COUNT(*) FROM party_fee_records WHERE bid = ?",
                                  dal::Args(bid));
  // Newest means the highest id, not the latest payment date. With no row, or a zero date in that
  // row, LastPaymentDate keeps its initial value.
  auto newest = dal::Find<model::rsda::PartyFee>(db, "WHERE bid = ? ORDER BY id DESC LIMIT 1",
                                                 dal::Args(bid));
  if (!newest.empty() && !newest.front().PaymentDate.IsZero()) {
    info.LastPaymentDate = newest.front().PaymentDate.DateString();
  }
  return info;
}

const rules::Table<PartyFeeKind::Wire>& PartyFeeKind::Rules() {
  using T = rules::For<Wire>;
  static const rules::Table<Wire> t{
      T::Required(&Wire::Bid, "编号"),
      T::Person(&Wire::Bid, ActivePersonExists, kErrNoActivePerson),
      T::Required(&Wire::FeeStartDate, "缴费周期起始日"),
      T::Required(&Wire::FeeEndDate, "缴费周期截止日"),
      T::RequiredCell(&Wire::AmountPaid, "缴费金额"),
      T::Required(&Wire::PaymentDate, "缴费日期"),
      T::Date(&Wire::FeeStartDate, "缴费周期起始日"),
      T::Date(&Wire::FeeEndDate, "缴费周期截止日"),
      T::Date(&Wire::PaymentDate, "缴费日期"),
      T::Date(&Wire::LastPaymentDate, "上次缴费日期")};
  return t;
}

}  // namespace kv::service::rsda
