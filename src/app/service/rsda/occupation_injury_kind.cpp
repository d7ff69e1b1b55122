/*
 * Holds the parts of the work-injury kind that need more than a constant: the injury-date filter,
 * the sample import rows, the log title of a new record and the field rules. They share no state,
 * and each works only from its arguments or fixed values.
 */
#include "app/service/rsda/occupation_injury_kind.h"

namespace kv::service::rsda {

namespace {

datetime::Date Day(int y, int m, int d) { return datetime::Date(*datetime::TimePoint::Local(y, m, d)); }

}  // namespace

// Without an end day no condition is added, even when a begin day was sent.
void OccupationInjuryKind::KindFilters(const Filter& f, dal::Where& w) {
  // The end day is taken whole: the column holds times of day.
  if (f.InjuryDateEnd.empty()) return;
  // An end of 2026-04-12 becomes "2026-04-12 23:59:59", so an injury at 13:55:37 on that day is
  // still found.
  w.Between("occupation_injury.injury_date", f.InjuryDateBegin, f.InjuryDateEnd + " 23:59:59");
}

// The second row fills just the four fields that Rules() requires, plus the name, to show the
// smallest row an import takes.
std::vector<OccupationInjuryKind::ListRow> OccupationInjuryKind::TemplateRows() {
  ListRow full;
  full.Bid = "001";
  full.InjuryDate = datetime::Datetime(*datetime::TimePoint::Local(2026, 4, 12, 13, 55, 37));
  full.InjuryPlace = "一厂区";
  full.AccidentSummary = "软组织挫伤";
  full.InjuryLocation = "脚踝";
  full.InjurySeverity = "一般性扭伤";
  full.HospitalAttended = "厂医院";
  full.Diagnosis = "扭伤，休养一周";
  full.StartDate = Day(2026, 4, 10);
  full.EndDate = Day(2026, 4, 17);
  full.InjuryFilingStatus = "未上报";
  full.RecoveryStatus = "完全康复";
  full.ReturnDate = Day(2026, 4, 18);
  full.Remarks = "这是一个测试";
  full.Name = "张三";
  full.EmployDate = Day(2002, 1, 27);
  full.Department = "财务室";
  ListRow brief;
  brief.Bid = "002";
  brief.InjuryDate = datetime::Datetime(*datetime::TimePoint::Local(2026, 4, 22, 15, 55, 37));
  brief.InjuryPlace = "食堂";
  brief.AccidentSummary = "地滑摔伤骨折";
  brief.Name = "李四";
  return {full, brief};
}

std::string OccupationInjuryKind::CreateTitle(const Wire& w, const std::string& person) {
  // A zero date is written as fixed text, so the title always carries a full date and time.
  std::string when = w.InjuryDate.IsZero() ? "0001-01-01 00:00:00" : w.InjuryDate.SqlText();
  return "新增[" + w.Bid + "_" + person + "]的工伤情况，受伤时间：" + when;
}

const rules::Table<OccupationInjuryKind::Wire>& OccupationInjuryKind::Rules() {
  using T = rules::For<Wire>;
  // An empty place reads "受伤地" in its message, not the title's 受伤地点.
  static const rules::Table<Wire> t{
      T::Required(&Wire::Bid, "编号"),
      T::Person(&Wire::Bid, ActivePersonExists, kErrNoActivePerson),
      T::Required(&Wire::InjuryDate, "受伤时间"),
      T::Required(&Wire::InjuryPlace, "受伤地"),
      T::Required(&Wire::AccidentSummary, "事故简述"),
      T::Date(&Wire::InjuryDate, "受伤时间"),
      T::Date(&Wire::StartDate, "停工留薪开始日期"),
      T::Date(&Wire::EndDate, "停工留薪结束日期"),
      T::Date(&Wire::ReturnDate, "返岗日期")};
  return t;
}

}  // namespace kv::service::rsda
