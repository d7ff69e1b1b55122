/*
 * Supplies what is particular to leave records: the field rules, the sample import rows and the
 * hooks that check or complete a record before it is stored. For an imported row, CheckPeriod
 * reports a period that does not run forward and ImportDerive fills in the day count and the
 * returned status. An edit gets its return date from PrepareUpdate, while BatchActualReturn writes
 * status and date straight to the table for many rows.
 */
#include "app/service/rsda/leave_kind.h"

#include "common/excel/importer.h"

namespace kv::service::rsda {

namespace {

datetime::Date Day(int y, int m, int d) { return datetime::Date(*datetime::TimePoint::Local(y, m, d)); }

// Gives every calendar day 86400 seconds, so the difference of two results follows the clock
// readings and not the elapsed time.
std::int64_t WallSeconds(const datetime::TimePoint& t) {
  auto c = t.Civil();
  return datetime::DaysFromCivil(c.year, c.month, c.day) * 86400 + c.hour * 3600 + c.minute * 60 +
         c.second;
}

}  // namespace

// Both divisions drop the remainder: April 10 00:00 to April 17 00:00 is 168 hours, 168 / 24 + 1 =
// 8 days, and 47 hours give 2.
std::int64_t LeaveDayCount(const datetime::TimePoint& start, const datetime::TimePoint& end) {
  std::int64_t hours = (WallSeconds(end) - WallSeconds(start)) / 3600;
  return hours / 24 + 1;
}

std::string DecimalColumnRefusal(const Decimal& v, const char* jsonKey, int precision, int scale) {
  if (v.Fits(precision, scale)) return "";
  return "json: cannot unmarshal \"" + v.Text() + "\" into field " + jsonKey + " of type decimal(" +
         std::to_string(precision) + "," + std::to_string(scale) + ")";
}

std::vector<LeaveKind::ListRow> LeaveKind::TemplateRows() {
  ListRow full;
  full.Bid = "001";
  full.Name = "张三";
  full.Department = "财务室";
  full.LeaveType = "病假";
  full.LeaveStartDate = Day(2026, 4, 10);
  full.LeaveEndDate = Day(2026, 4, 17);
  full.LeaveReason = "流感";
  full.ApprovingLeader = "王主任";
  full.CurrentStatus = "已批准";
  ListRow brief;
  brief.Bid = "002";
  brief.Name = "李四";
  brief.LeaveStartDate = Day(2026, 4, 20);
  brief.LeaveEndDate = Day(2026, 4, 27);
  return {full, brief};
}

std::string LeaveKind::CreateCheck(dal::Db&, const Wire& w) {
  return DecimalColumnRefusal(w.CalculatedDays, "calculatedDays", 10, 2);
}

void LeaveKind::PrepareUpdate(UpdateBody& body) {
  if (body.CurrentStatus == model::rsda::kLeaveReturned) {
    body.ActualReturnDate = datetime::ClockToday();
  }
}

// An end equal to the start is refused as well.
void LeaveKind::CheckPeriod(const Wire& w, int row, std::vector<std::string>& out) {
  if (w.LeaveStartDate.IsZero() || w.LeaveEndDate.IsZero()) return;
  if (w.LeaveEndDate.Unix() <= w.LeaveStartDate.Unix()) {
    out.push_back(excel::ImportMessage("第 %d 行的结束时间必须大于开始时间！", row));
  }
}

void LeaveKind::ImportDerive(Wire& w) {
  if (!w.LeaveStartDate.IsZero() && !w.LeaveEndDate.IsZero()) {
    auto d = Decimal::Parse(std::to_string(LeaveDayCount(w.LeaveStartDate, w.LeaveEndDate)));
    w.CalculatedDays = d ? *d : Decimal();
  }
  if (!w.ActualReturnDate.IsZero()) w.CurrentStatus = model::rsda::kLeaveReturned;
}

// The parameters must keep the order of the placeholders: status, date, then the ids. The IS NULL
// condition keeps an earlier return date from being overwritten, yet the labels are read for all
// the ids given, including records already returned.
std::string BatchActualReturn(const LeaveService& svc, const std::vector<std::int64_t>& ids) {
  std::string labels = svc.Labels(ids);
  datetime::Date today(datetime::ClockNow());
  dal::Params ps = dal::Args(std::string(model::rsda::kLeaveReturned), today);
  std::string in = dal::In("id", ids, ps);
  dal::Tx tx = svc.DB.Begin();
  tx.Exec("UPDATE leave_manage SET current_status = ?, actual_return_date = ? WHERE " + in +
              " AND actual_return_date IS NULL",
          ps);
  tx.Commit();
  return labels;
}

const rules::Table<LeaveKind::Wire>& LeaveKind::Rules() {
  using T = rules::For<Wire>;
  static const rules::Table<Wire> t{
      T::Required(&Wire::Bid, "编号"),
      T::Person(&Wire::Bid, ActivePersonExists, kErrNoActivePerson),
      T::Required(&Wire::LeaveStartDate, "起始时间"),
      T::Required(&Wire::LeaveEndDate, "结束时间"),
      T::Date(&Wire::LeaveStartDate, "起始时间"),
      T::Date(&Wire::LeaveEndDate, "结束时间"),
      T::Date(&Wire::ActualReturnDate, "实际销假日期")};
  return t;
}

}  // namespace kv::service::rsda
