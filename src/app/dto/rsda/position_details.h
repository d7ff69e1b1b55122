#pragma once
// Request and reply records of the position history.

#include <string>
#include <tuple>

#include "app/dto/rsda/record_kind.h"
#include "app/model/rsda/position_details.h"
#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::dto::rsda {

using model::rsda::PositionDetails;

// The wire form: the record under its JSON keys.
struct SavePositionDetails : PositionDetails {
  static constexpr auto kFields = dal::JsonOnly(PositionDetails::kFields);
};
using CreatePositionDetailsRequest = SavePositionDetails;
using UpdatePositionDetailsRequest = SavePositionDetails;

// The list, detail and export row: the record and its person's name and employment date (empty
// and null when no master record carries the number).
struct PositionDetailsListResponse : PositionDetails {
  std::string Name;
  datetime::Date EmployDate;
  static constexpr auto kFields = std::tuple_cat(
      PositionDetails::kFields,
      std::make_tuple(dal::Field{&PositionDetailsListResponse::Name, "name", "name"},
                      dal::Field{&PositionDetailsListResponse::EmployDate, "employ_date",
                                 "employDate"}));
};

struct PositionDetailsListRequest : RecordKindFilter {
  std::string Bid;
  std::string Name;
  std::string PositionName;
  std::string PositionCategory;
  std::string PositionDescription;
  std::string ChangeType;
  std::string ChangeReason;
  std::string Remarks;
  std::string IsCurrent;  // exactly "是" or "否" filters; anything else does not
  std::string EmployDateBegin, EmployDateEnd;
  std::string PositionStartTimeBegin, PositionStartTimeEnd;
  std::string PositionEndTimeBegin, PositionEndTimeEnd;

  using R = PositionDetailsListRequest;
  static constexpr auto kFields = std::make_tuple(
      KV_KIND_FILTER_FIELDS(PositionDetailsListRequest), dal::Field{&R::Bid, "", "bid"},
      dal::Field{&R::Name, "", "name"}, dal::Field{&R::PositionName, "", "positionName"},
      dal::Field{&R::PositionCategory, "", "positionCategory"},
      dal::Field{&R::PositionDescription, "", "positionDescription"},
      dal::Field{&R::ChangeType, "", "changeType"},
      dal::Field{&R::ChangeReason, "", "changeReason"}, dal::Field{&R::Remarks, "", "remarks"},
      dal::Field{&R::IsCurrent, "", "isCurrent"},
      dal::Field{&R::EmployDateBegin, "", "employDateBegin"},
      dal::Field{&R::EmployDateEnd, "", "employDateEnd"},
      dal::Field{&R::PositionStartTimeBegin, "", "positionStartTimeBegin"},
      dal::Field{&R::PositionStartTimeEnd, "", "positionStartTimeEnd"},
      dal::Field{&R::PositionEndTimeBegin, "", "positionEndTimeBegin"},
      dal::Field{&R::PositionEndTimeEnd, "", "positionEndTimeEnd"});
};

// The required columns of an import, by their fixed titles, in the order they are checked.
struct PositionDetailsImportRequired {
  std::string Bid;
  std::string PositionName;
  std::string PositionStartTime;
  using R = PositionDetailsImportRequired;
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&R::Bid, "", "bid", 0, "编号"},
                      dal::Field{&R::PositionName, "", "positionName", 0, "岗位名称"},
                      dal::Field{&R::PositionStartTime, "", "positionStartTime", 0, "岗位起始时间"});
};

}  // namespace kv::dto::rsda
