/*
 * Defines the filter, sample rows and rules of position records, and copies a current position's
 * name into the person's master record. AfterInsert and AfterUpdate do that copying through
 * WriteJobTitle in the transaction they are handed, so the title and the position record are
 * committed or rolled back together.
 */
#include "app/service/rsda/position_details_kind.h"

namespace kv::service::rsda {

namespace {

datetime::Date Day(int y, int m, int d) { return datetime::Date(*datetime::TimePoint::Local(y, m, d)); }

// Active master records only: a resigned namesake keeps the title it left with.
void WriteJobTitle(dal::Tx& tx, const std::string& bid, const std::string& positionName) {
  tx.Exec("UPDATE baseinfo SET jobtitle = ? WHERE bid = ? AND sflz = 0",
          dal::Args(positionName, bid));
}

}  // namespace

// Any other text, an empty one included, adds no condition and lists current and past positions
// alike.
void PositionDetailsKind::KindFilters(const Filter& f, dal::Where& w) {
  if (f.IsCurrent == "是") {
    w.And("position_details.is_current = ?", dal::Args(true));
  } else if (f.IsCurrent == "否") {
    w.And("position_details.is_current = ?", dal::Args(false));
  }
}

std::vector<PositionDetailsKind::ListRow> PositionDetailsKind::TemplateRows() {
  ListRow full;
  full.Bid = "001";
  full.Name = "张三";
  full.EmployDate = Day(2002, 1, 27);
  full.PositionName = "技术总监";
  full.PositionCategory = "技术类";
  full.PositionDescription = "这是一个技术岗";
  full.ChangeType = "晋升";
  full.PositionStartTime = Day(2020, 4, 27);
  full.PositionEndTime = Day(2026, 4, 27);
  full.ChangeReason = "这是一个测试";
  full.Remarks = "这是一个备注";
  full.IsCurrent = true;
  ListRow brief;
  brief.Bid = "002";
  brief.Name = "李四";
  brief.PositionName = "销售总监";
  brief.PositionStartTime = Day(2022, 4, 27);
  return {full, brief};
}

// Only an imported current position changes the job title; a record created singly leaves it as it
// was.
void PositionDetailsKind::AfterInsert(dal::Tx& tx, const Wire& w, std::int64_t, KindWrite write) {
  if (write == KindWrite::Import && w.IsCurrent) WriteJobTitle(tx, w.Bid, w.PositionName);
}

// An update that clears the current mark returns at once and leaves the job title in place.
void PositionDetailsKind::AfterUpdate(dal::Tx& tx, const UpdateBody& body) {
  if (!body.IsCurrent) return;
  // The person is looked up from the stored row by id, so the title goes to the record's actual
  // owner.
  auto bids = dal::Pluck(tx, "SELECT bid FROM position_details WHERE id = ?", dal::Args(body.Id));
  if (bids.empty()) return;  // no such row: nothing to write back
  WriteJobTitle(tx, bids.front(), body.PositionName);
}

const rules::Table<PositionDetailsKind::Wire>& PositionDetailsKind::Rules() {
  using T = rules::For<Wire>;
  static const rules::Table<Wire> t{
      T::Required(&Wire::Bid, "编号"),
      T::Person(&Wire::Bid, ActivePersonExists, kErrNoActivePerson),
      T::Required(&Wire::PositionName, "岗位名称"),
      T::Required(&Wire::PositionStartTime, "岗位起始时间"),
      T::Date(&Wire::PositionStartTime, "岗位起始时间"),
      T::Date(&Wire::PositionEndTime, "岗位结束时间")};
  return t;
}

}  // namespace kv::service::rsda
