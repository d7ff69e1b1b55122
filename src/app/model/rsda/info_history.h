/*
 * Two row types record a person's change of post or departure, and each carries its own mapping to
 * a table. The static tuple in each struct ties a member to its column name and to the JSON key it
 * travels under, so a member left out of the tuple is neither stored nor sent through that
 * mapping. The person is linked only by the number in Bid; no id of a master row is held.
 */
#pragma once
// The histories of the personnel master record: transfers (the five posts before and after) and
// resignations (the posts held before leaving and the reason). Both name their person by number.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::model::rsda {

struct InfoTransfer {
  std::int64_t Id = 0;
  std::string Bid;
  datetime::Date TransferDate;
  // Five old/new pairs, declared in the order in which the tuple below lists them. The posts are
  // kept as text in the row itself, so an entry can be read without looking up any other table.
  std::string OldDepartment, NewDepartment, OldProfessional, NewProfessional, OldPosition,
      NewPosition, OldJobtitle, NewJobtitle, OldTrade, NewTrade;
  std::string Remark;
  std::string CreateBy;

  using R = InfoTransfer;
  static constexpr std::string_view kTable = "info_transfer";
  // The ten post members share the type std::string, so an old member paired with a new column
  // still compiles; check member, column and key together when editing an entry.
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&R::Id, "id", "id", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&R::Bid, "bid", "bid"},
      dal::Field{&R::TransferDate, "transfer_date", "transferDate"},
      dal::Field{&R::OldDepartment, "old_department", "oldDepartment"},
      dal::Field{&R::NewDepartment, "new_department", "newDepartment"},
      dal::Field{&R::OldProfessional, "old_professional", "oldProfessional"},
      dal::Field{&R::NewProfessional, "new_professional", "newProfessional"},
      dal::Field{&R::OldPosition, "old_position", "oldPosition"},
      dal::Field{&R::NewPosition, "new_position", "newPosition"},
      dal::Field{&R::OldJobtitle, "old_jobtitle", "oldJobtitle"},
      dal::Field{&R::NewJobtitle, "new_jobtitle", "newJobtitle"},
      dal::Field{&R::OldTrade, "old_trade", "oldTrade"},
      dal::Field{&R::NewTrade, "new_trade", "newTrade"},
      dal::Field{&R::Remark, "remark", "remark"},
      dal::Field{&R::CreateBy, "create_by", "createBy"});
};

struct InfoResign {
  std::int64_t Id = 0;
  std::string Bid;
  datetime::Date ResignDate;
  // Only one side is kept here, since a resignation has no post that follows it.
  std::string BeforeDepartment, BeforeProfessional, BeforePosition, BeforeJobtitle, BeforeTrade;
  std::string Remark;
  std::string CreateBy;

  using R = InfoResign;
  static constexpr std::string_view kTable = "info_resign";
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&R::Id, "id", "id", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&R::Bid, "bid", "bid"},
      dal::Field{&R::ResignDate, "resign_date", "resignDate"},
      dal::Field{&R::BeforeDepartment, "before_department", "beforeDepartment"},
      dal::Field{&R::BeforeProfessional, "before_professional", "beforeProfessional"},
      dal::Field{&R::BeforePosition, "before_position", "beforePosition"},
      dal::Field{&R::BeforeJobtitle, "before_jobtitle", "beforeJobtitle"},
      dal::Field{&R::BeforeTrade, "before_trade", "beforeTrade"},
      dal::Field{&R::Remark, "remark", "remark"},
      dal::Field{&R::CreateBy, "create_by", "createBy"});
};

}  // namespace kv::model::rsda
