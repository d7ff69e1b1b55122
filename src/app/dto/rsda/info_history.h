/*
 * Describes the transfer and resignation data as it passes between JSON bodies, query rows and
 * exports, with no logic of its own. The single-record requests and the list rows extend a model
 * record and redeclare kFields, the compile-time table that ties a member to a column and a JSON
 * key. Request tables carry no columns, while the list rows keep them because they are read from a
 * query joined with the person. Both list filters append their own entries to one shared base
 * table. A member left out of its table is invisible to any code that walks the table.
 */
#pragma once
// Request and reply records of the transfer and resignation histories.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "app/model/rsda/info_history.h"
#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::dto::rsda {

using model::rsda::InfoResign;
using model::rsda::InfoTransfer;

// One transfer; `id` and `createBy` are accepted and not used.
struct TransferRequest : InfoTransfer {
  // Hides the inherited table, which also names the columns. It is derived from the whole model
  // table, so a field added there appears here by itself, unlike in the picked tables below.
  static constexpr auto kFields = dal::JsonOnly(InfoTransfer::kFields);
};
struct BatchTransferRequest {
  std::vector<TransferRequest> TransferList;
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&BatchTransferRequest::TransferList, "", "transferList"});
};

// One resignation; `id`, `name` and `createBy` are accepted and not used.
struct ResignRequest : InfoResign {
  std::string Name;
  // Joined from three parts because `name` is no member of the model record and has to land
  // between `bid` and `resignDate`: 2 picked entries, 1 own and 8 picked make 11. A new model
  // field reaches this request only when it is added to a pick.
  static constexpr auto kFields = std::tuple_cat(
      dal::JsonOnly(dal::Pick(InfoResign::kFields, &InfoResign::Id, &InfoResign::Bid)),
      std::make_tuple(dal::Field{&ResignRequest::Name, "", "name"}),
      dal::JsonOnly(dal::Pick(InfoResign::kFields, &InfoResign::ResignDate,
                              &InfoResign::BeforeDepartment, &InfoResign::BeforeProfessional,
                              &InfoResign::BeforePosition, &InfoResign::BeforeJobtitle,
                              &InfoResign::BeforeTrade, &InfoResign::Remark, &InfoResign::CreateBy)));
};
struct BatchResignRequest {
  std::vector<ResignRequest> ResignList;
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&BatchResignRequest::ResignList, "", "resignList"});
};

// The person's columns of a history row, from the one joined master record.
struct HistoryPerson {
  // This struct has no kFields of its own; both list rows enter these two members in their own
  // tables.
  std::string Name;
  datetime::Date EmployDate;
};

// A row of the transfer history list and export: the history row with the person's name and
// employment date after the number.
struct TransferInfoListResponse : InfoTransfer, HistoryPerson {
  using T = InfoTransfer;
  using S = TransferInfoListResponse;
  // The columns come from two places: T's entries keep those of the model, and `name` and
  // `employ_date` must be delivered under exactly these names by the joined query. The parts add
  // up to 2 + 2 + 13 = 17 entries.
  static constexpr auto kFields = std::tuple_cat(
      dal::Pick(T::kFields, &T::Id, &T::Bid),
      std::make_tuple(dal::Field{&S::Name, "name", "name"},
                      dal::Field{&S::EmployDate, "employ_date", "employDate"}),
      dal::Pick(T::kFields, &T::TransferDate, &T::OldDepartment, &T::NewDepartment,
                &T::OldProfessional, &T::NewProfessional, &T::OldPosition, &T::NewPosition,
                &T::OldJobtitle, &T::NewJobtitle, &T::OldTrade, &T::NewTrade, &T::Remark,
                &T::CreateBy));
};

struct ResignInfoListResponse : InfoResign, HistoryPerson {
  using T = InfoResign;
  using S = ResignInfoListResponse;
  // Same layout as the transfer row, with 2 + 2 + 8 = 12 entries. The table has to stay below the
  // members and aliases it names, since an in-class initializer sees only what is declared before
  // it.
  static constexpr auto kFields = std::tuple_cat(
      dal::Pick(T::kFields, &T::Id, &T::Bid),
      std::make_tuple(dal::Field{&S::Name, "name", "name"},
                      dal::Field{&S::EmployDate, "employ_date", "employDate"}),
      dal::Pick(T::kFields, &T::ResignDate, &T::BeforeDepartment, &T::BeforeProfessional,
                &T::BeforePosition, &T::BeforeJobtitle, &T::BeforeTrade, &T::Remark,
                &T::CreateBy));
};

// The filters both history lists share.
struct HistoryListRequest {
  std::int64_t PageNum = 0;
  std::int64_t PageSize = 0;
  std::string Selections;
  std::string SearchMode;
  std::string Bid, Name;
  // Both bounds are kept as text, so a malformed date is not rejected by the type of the field.
  std::string EmployDateStart, EmployDateEnd;
  std::string Remark, CreateBy;
  using R = HistoryListRequest;
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&R::PageNum, "", "pageNum"}, dal::Field{&R::PageSize, "", "pageSize"},
      dal::Field{&R::SearchMode, "", "searchMode"}, dal::Field{&R::Selections, "", "selections"},
      dal::Field{&R::Bid, "", "bid"}, dal::Field{&R::Name, "", "name"},
      dal::Field{&R::EmployDateStart, "", "employDateStart"},
      dal::Field{&R::EmployDateEnd, "", "employDateEnd"}, dal::Field{&R::Remark, "", "remark"},
      dal::Field{&R::CreateBy, "", "createBy"});
};

struct TransferInfoListRequest : HistoryListRequest {
  std::string TransferDateStart, TransferDateEnd;
  datetime::Date TransferDate;  // accepted, not a filter
  std::string OldDepartment, NewDepartment, OldProfessional, NewProfessional, OldPosition,
      NewPosition, OldJobtitle, NewJobtitle, OldTrade, NewTrade;
  using R = TransferInfoListRequest;
  // R is declared again above because the inherited alias still means HistoryListRequest, which
  // has none of these members. The 10 shared entries come first and the 13 own ones follow, 23 in
  // all.
  static constexpr auto kFields = std::tuple_cat(HistoryListRequest::kFields, std::make_tuple(
      dal::Field{&R::TransferDateStart, "", "transferDateStart"},
      dal::Field{&R::TransferDateEnd, "", "transferDateEnd"},
      dal::Field{&R::TransferDate, "", "transferDate"},
      dal::Field{&R::OldDepartment, "", "oldDepartment"},
      dal::Field{&R::NewDepartment, "", "newDepartment"},
      dal::Field{&R::OldProfessional, "", "oldProfessional"},
      dal::Field{&R::NewProfessional, "", "newProfessional"},
      dal::Field{&R::OldPosition, "", "oldPosition"}, dal::Field{&R::NewPosition, "", "newPosition"},
      dal::Field{&R::OldJobtitle, "", "oldJobtitle"}, dal::Field{&R::NewJobtitle, "", "newJobtitle"},
      dal::Field{&R::OldTrade, "", "oldTrade"}, dal::Field{&R::NewTrade, "", "newTrade"}));
};

struct ResignInfoListRequest : HistoryListRequest {
  std::string ResignDateStart, ResignDateEnd;
  datetime::Date ResignDate;  // accepted, not a filter
  std::string BeforeDepartment, BeforeProfessional, BeforePosition, BeforeJobtitle, BeforeTrade;
  using R = ResignInfoListRequest;
  // The 10 shared entries and 8 own ones, 18 in all; a filter added to HistoryListRequest::kFields
  // shows up here and in the transfer request at once.
  static constexpr auto kFields = std::tuple_cat(HistoryListRequest::kFields, std::make_tuple(
      dal::Field{&R::ResignDateStart, "", "resignDateStart"},
      dal::Field{&R::ResignDateEnd, "", "resignDateEnd"},
      dal::Field{&R::ResignDate, "", "resignDate"},
      dal::Field{&R::BeforeDepartment, "", "beforeDepartment"},
      dal::Field{&R::BeforeProfessional, "", "beforeProfessional"},
      dal::Field{&R::BeforePosition, "", "beforePosition"},
      dal::Field{&R::BeforeJobtitle, "", "beforeJobtitle"},
      dal::Field{&R::BeforeTrade, "", "beforeTrade"}));
};

// A node of the classification tree.
struct TreeNode {
  std::int64_t Id = 0;
  std::string Label;
  // Holds the subtrees by value, so copying a node copies everything below it. A leaf has an empty
  // vector. Naming TreeNode here while it is still incomplete is permitted for std::vector since
  // C++17.
  std::vector<TreeNode> Children;
  static constexpr auto kFields = std::make_tuple(dal::Field{&TreeNode::Id, "", "id"},
                                                  dal::Field{&TreeNode::Label, "", "label"},
                                                  dal::Field{&TreeNode::Children, "", "children"});
};

}  // namespace kv::dto::rsda
