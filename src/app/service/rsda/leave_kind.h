#pragma once
// Leave records: the record kind with pictures and return marking. An update that sends the
// status "已销假" stamps today as the return date; an imported row counts its days and, when it
// carries a return date, is returned.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/dto/rsda/leave.h"
#include "app/service/rsda/record_kind_service.h"
#include "app/service/rsda/record_pictures.h"
#include "app/service/system/column_display.h"
#include "framework/datetime/datetime.h"

namespace kv::service::rsda {

struct LeavePictures {
  using Picture = model::rsda::LeavePicture;
  using Owner = model::rsda::Leave;
  static constexpr auto kRecordId = &Picture::LeaveId;
  static constexpr const char* kRecordColumn = "leave_id";
  static constexpr const char* kFolder = "leave";
  static constexpr const char* kListParam = "leaveId";  // the path parameter of the list
  static constexpr bool kConsoleLines = false;
};

struct LeaveKind : WithPictures<LeavePictures> {
  using Record = model::rsda::Leave;
  using Wire = dto::rsda::SaveLeave;
  using CreateBody = dto::rsda::CreateLeaveRequest;
  using UpdateBody = dto::rsda::UpdateLeaveRequest;
  using ListRow = dto::rsda::LeaveListResponse;
  using Filter = dto::rsda::LeaveListRequest;
  using ImportRequired = dto::rsda::LeaveImportRequired;

  static constexpr const char* kKey = "leave";
  static constexpr const char* kCapitalised = "Leave";
  static constexpr const char* kFieldShowTable = "leave";
  static constexpr const char* kPersonSelect = ", bi.name, bi.department";

  static constexpr TextFilter<Filter> kTextFilters[] = {
      {&Filter::Bid, "leave_manage.bid"},
      {&Filter::Name, "bi.name"},
      {&Filter::Department, "bi.department"},
      {&Filter::LeaveType, "leave_manage.leave_type"},
      {&Filter::LeaveReason, "leave_manage.leave_reason"},
      {&Filter::ApprovingLeader, "leave_manage.approving_leader"},
      {&Filter::CurrentStatus, "leave_manage.current_status"},
  };
  static constexpr DateRangeFilter<Filter> kDateRanges[] = {
      {&Filter::LeaveStartDateBegin, &Filter::LeaveStartDateEnd, "leave_manage.leave_start_date"},
      {&Filter::LeaveEndDateBegin, &Filter::LeaveEndDateEnd, "leave_manage.leave_end_date"},
      {&Filter::ActualReturnDateBegin, &Filter::ActualReturnDateEnd,
       "leave_manage.actual_return_date"},
  };
  // `bid` is left out: an edit must not move a leave record to another person.
  static constexpr std::string_view kUpdateColumns[] = {
      "leave_type",       "leave_start_date", "leave_end_date", "calculated_days",
      "leave_reason",     "approving_leader", "current_status", "actual_return_date"};
  static const rules::Table<Wire>& Rules();

  static void KindFilters(const Filter& f, dal::Where& w) {
    w.Range("leave_manage.calculated_days", f.CalculatedDaysBegin, f.CalculatedDaysEnd);
  }

  static system::ColumnWidths Widths() { return {{"calculatedDays", 12}, {"department", 22}}; }
  static std::vector<std::string> RedFields() { return {"bid", "leaveStartDate", "leaveEndDate"}; }
  static std::vector<std::string> TemplateExcluded() { return {"calculatedDays"}; }
  static std::vector<ListRow> TemplateRows();

  static std::string CreateTitle(const Wire& w, const std::string& person) {
    return "新增[" + w.Bid + "_" + person + "]的请假记录，请假原因：" + w.LeaveReason;
  }
  static std::string UpdateTitle(const Wire& w, const std::string& person) {
    return "修改[" + w.Bid + "_" + person + "]的请销假记录";
  }
  static constexpr const char* kDeleteTitle = "删除%s的请销假记录";
  static constexpr const char* kImportTitle = "批量导入请假记录，共 %d 条";

  // The day count must fit its column (no silent rounding).
  static std::string CreateCheck(dal::Db&, const Wire& w);
  static std::string UpdateCheck(dal::Db& db, const Wire& w) { return CreateCheck(db, w); }
  // "已销假" stamps today as the return date, whatever date was sent.
  static void PrepareUpdate(UpdateBody& body);

  // Checked only when both dates were read: a missing or unreadable one has its own message
  // already, and the period check would only repeat it.
  template <typename Values>
  static void ImportCrossChecks(const Wire& w, const Values&, int row, bool,
                                std::vector<std::string>& out) {
    CheckPeriod(w, row, out);
  }
  static void CheckPeriod(const Wire& w, int row, std::vector<std::string>& out);
  // The day count, and the returned status of a row with a return date.
  static void ImportDerive(Wire& w);
};

// Days of a leave from its first to its last moment: whole days between the two local
// wall-clock times (a daylight-saving change between them moves no day), plus one.
std::int64_t LeaveDayCount(const datetime::TimePoint& start, const datetime::TimePoint& end);

using LeaveService = RecordKindService<LeaveKind>;

// Marks the records with those ids that have no return date as returned today and returns the
// log labels of the records named (read before the change). Throws dal::DbError; nothing
// changes then.
std::string BatchActualReturn(const LeaveService& svc, const std::vector<std::int64_t>& ids);

// "json: cannot unmarshal "0.001" into field calculatedDays of type decimal(10,2)" when the
// value does not fit the column; "" when it does.
std::string DecimalColumnRefusal(const Decimal& v, const char* jsonKey, int precision, int scale);

}  // namespace kv::service::rsda
