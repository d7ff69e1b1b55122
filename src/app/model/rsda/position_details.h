#pragma once
// One post a person has held. `IsCurrent` marks the person's current post; the client sets it
// and nothing derives or clears it.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::model::rsda {

struct PositionDetails {
  std::int64_t Id = 0;
  std::string Bid;  // personnel number of the person
  std::string PositionName;
  std::string PositionCategory;
  std::string PositionDescription;
  std::string ChangeType;  // free text ("晋升")
  datetime::Date PositionStartTime;
  datetime::Date PositionEndTime;
  std::string ChangeReason;
  std::string Remarks;
  bool IsCurrent = false;

  static constexpr std::string_view kTable = "position_details";
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&PositionDetails::Id, "id", "id", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&PositionDetails::Bid, "bid", "bid"},
      dal::Field{&PositionDetails::PositionName, "position_name", "positionName"},
      dal::Field{&PositionDetails::PositionCategory, "position_category", "positionCategory"},
      dal::Field{&PositionDetails::PositionDescription, "position_description",
                 "positionDescription"},
      dal::Field{&PositionDetails::ChangeType, "change_type", "changeType"},
      dal::Field{&PositionDetails::PositionStartTime, "position_start_time", "positionStartTime"},
      dal::Field{&PositionDetails::PositionEndTime, "position_end_time", "positionEndTime"},
      dal::Field{&PositionDetails::ChangeReason, "change_reason", "changeReason"},
      dal::Field{&PositionDetails::Remarks, "remarks", "remarks"},
      dal::Field{&PositionDetails::IsCurrent, "is_current", "isCurrent"});
};

}  // namespace kv::model::rsda
