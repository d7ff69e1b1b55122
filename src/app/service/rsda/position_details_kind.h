#pragma once
// Position history: the posts a person has held. A row marked current writes its post name into
// the person's job title when it is updated and when it is imported (never on a single create):
// into the active master records of the stored row's number.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/dto/rsda/position_details.h"
#include "app/service/rsda/record_kind.h"
#include "app/service/system/column_display.h"

namespace kv::service::rsda {

struct PositionDetailsKind : StandardKind {
  using Record = model::rsda::PositionDetails;
  using Wire = dto::rsda::SavePositionDetails;
  using CreateBody = dto::rsda::CreatePositionDetailsRequest;
  using UpdateBody = dto::rsda::UpdatePositionDetailsRequest;
  using ListRow = dto::rsda::PositionDetailsListResponse;
  using Filter = dto::rsda::PositionDetailsListRequest;
  using ImportRequired = dto::rsda::PositionDetailsImportRequired;

  static constexpr const char* kKey = "positionDetails";
  static constexpr const char* kCapitalised = "PositionDetails";
  static constexpr const char* kFieldShowTable = "positionDetails";
  static constexpr const char* kPersonSelect = ", bi.name, bi.employ_date";

  static constexpr TextFilter<Filter> kTextFilters[] = {
      {&Filter::Bid, "position_details.bid"},
      {&Filter::Name, "bi.name"},
      {&Filter::PositionName, "position_details.position_name"},
      {&Filter::PositionCategory, "position_details.position_category"},
      {&Filter::PositionDescription, "position_details.position_description"},
      {&Filter::ChangeType, "position_details.change_type"},
      {&Filter::ChangeReason, "position_details.change_reason"},
      {&Filter::Remarks, "position_details.remarks"},
  };
  static constexpr DateRangeFilter<Filter> kDateRanges[] = {
      {&Filter::EmployDateBegin, &Filter::EmployDateEnd, "bi.employ_date"},
      {&Filter::PositionStartTimeBegin, &Filter::PositionStartTimeEnd,
       "position_details.position_start_time"},
      {&Filter::PositionEndTimeBegin, &Filter::PositionEndTimeEnd,
       "position_details.position_end_time"},
  };
  // `bid` is left out: an edit must not move a post to another person.
  static constexpr std::string_view kUpdateColumns[] = {
      "position_name",       "position_category", "position_description",
      "change_type",         "position_start_time", "position_end_time",
      "change_reason",       "remarks",           "is_current"};
  static const rules::Table<Wire>& Rules();

  // "是" lists the current posts, "否" the others, any other text all.
  static void KindFilters(const Filter& f, dal::Where& w);

  static system::ColumnWidths Widths() {
    return {{"positionDescription", 30}, {"changeReason", 30}, {"remarks", 30}};
  }
  static std::vector<std::string> RedFields() {
    return {"bid", "positionName", "positionStartTime"};
  }
  static std::vector<ListRow> TemplateRows();

  static std::string CreateTitle(const Wire& w, const std::string& person) {
    return "新增[" + w.Bid + "_" + person + "]的岗位情况，岗位名称：" + w.PositionName;
  }
  static std::string UpdateTitle(const Wire& w, const std::string& person) {
    return "修改[" + w.Bid + "_" + person + "]的岗位情况记录";
  }
  static constexpr const char* kDeleteTitle = "删除%s的岗位情况";
  static constexpr const char* kImportTitle = "批量导入岗位情况记录，共 %d 条";

  // The job-title write-back of an imported current row and of an update marking the row
  // current (by the stored row's number, read inside the transaction).
  static void AfterInsert(dal::Tx& tx, const Wire& w, std::int64_t id, KindWrite write);
  static void AfterUpdate(dal::Tx& tx, const UpdateBody& body);
};

}  // namespace kv::service::rsda
