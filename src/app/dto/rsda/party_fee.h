/*
 * Shapes a party-fee payment for saving, listing, filtering and importing, and adds a small
 * summary per person. Create and update share one body, which is the model record without its
 * columns, while the list row keeps the columns and adds the person's. The numeric filters are
 * optional values, so that a bound of 0 can be told apart from no bound. The import shape keeps
 * even the amount as text.
 */
#pragma once
// Request and reply records of the party-fee payments.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "app/dto/rsda/record_kind.h"
#include "app/model/rsda/party_fee.h"
#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::dto::rsda {

using model::rsda::PartyFee;

// The wire form; a create ignores `id` and `totalPaymentCount` (the number is counted).
struct SavePartyFee : PartyFee {
  // Still lists `id` and `totalPaymentCount`, so a body containing them fits the table; the code
  // handling the create has to disregard them.
  static constexpr auto kFields = dal::JsonOnly(PartyFee::kFields);
};
using CreatePartyFeeRequest = SavePartyFee;
using UpdatePartyFeeRequest = SavePartyFee;

struct PartyFeeListResponse : PartyFee {
  std::string Name;
  datetime::Date EmployDate;
  std::string Department;
  using R = PartyFeeListResponse;
  // The model entries come first with their columns intact, then the three of the joined person. A
  // field added to the model therefore reaches the list row without a change here.
  static constexpr auto kFields = std::tuple_cat(
      PartyFee::kFields,
      std::make_tuple(dal::Field{&R::Name, "name", "name"},
                      dal::Field{&R::EmployDate, "employ_date", "employDate"},
                      dal::Field{&R::Department, "department", "department"}));
};

// The payment summary of a person: the newest row's payment day and the number of rows.
struct PartyFeePaymentInfo {
  std::string LastPaymentDate;  // "yyyy-MM-dd", "" when none
  std::int64_t TotalCount = 0;
  // The columns are empty because this is a computed answer, not a stored row. A person without
  // payments is described by "" and 0, the values the members start with.
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&PartyFeePaymentInfo::LastPaymentDate, "", "lastPaymentDate"},
      dal::Field{&PartyFeePaymentInfo::TotalCount, "", "totalCount"});
};

struct PartyFeeListRequest : RecordKindFilter {
  std::string Bid, Name, Department, Remarks;
  std::string EmployDateBegin, EmployDateEnd;
  std::string FeeStartDateBegin, FeeStartDateDateEnd;  // the end's key is feeStartDateDateEnd
  // The payment date and the last payment date are separate filters with their own pairs of
  // bounds, so one request can carry both.
  std::string FeeEndDateBegin, FeeEndDateEnd, PaymentDateBegin, PaymentDateEnd,
      LastPaymentDateBegin, LastPaymentDateEnd;
  std::optional<Decimal> AmountPaidBegin, AmountPaidEnd;  // 0 is a bound
  // Unset means no bound, whereas a set 0 is one: an End of 0 and an unset End are different
  // requests, which a plain integer starting at 0 could not express.
  std::optional<std::int64_t> TotalPaymentCountBegin, TotalPaymentCountEnd;

  using R = PartyFeeListRequest;
  // Each bound is an entry of its own, so a range may be open at either end. A new filter needs
  // both a member above and an entry here.
  static constexpr auto kFields = std::make_tuple(
      KV_KIND_FILTER_FIELDS(PartyFeeListRequest), dal::Field{&R::Bid, "", "bid"},
      dal::Field{&R::Name, "", "name"}, dal::Field{&R::Department, "", "department"},
      dal::Field{&R::Remarks, "", "remarks"},
      dal::Field{&R::EmployDateBegin, "", "employDateBegin"},
      dal::Field{&R::EmployDateEnd, "", "employDateEnd"},
      dal::Field{&R::FeeStartDateBegin, "", "feeStartDateBegin"},
      dal::Field{&R::FeeStartDateDateEnd, "", "feeStartDateDateEnd"},
      dal::Field{&R::FeeEndDateBegin, "", "feeEndDateBegin"},
      dal::Field{&R::FeeEndDateEnd, "", "feeEndDateEnd"},
      dal::Field{&R::PaymentDateBegin, "", "paymentDateBegin"},
      dal::Field{&R::PaymentDateEnd, "", "paymentDateEnd"},
      dal::Field{&R::LastPaymentDateBegin, "", "lastPaymentDateBegin"},
      dal::Field{&R::LastPaymentDateEnd, "", "lastPaymentDateEnd"},
      dal::Field{&R::AmountPaidBegin, "", "amountPaidBegin"},
      dal::Field{&R::AmountPaidEnd, "", "amountPaidEnd"},
      dal::Field{&R::TotalPaymentCountBegin, "", "totalPaymentCountBegin"},
      dal::Field{&R::TotalPaymentCountEnd, "", "totalPaymentCountEnd"});
};

// The columns a payment import must contain, matched by title and in checking order. Amount and
// dates stay text, which lets an empty cell be told from an amount of 0.
struct PartyFeeImportRequired {
  std::string Bid, FeeStartDate, FeeEndDate, AmountPaid, PaymentDate;
  using R = PartyFeeImportRequired;
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&R::Bid, "", "bid", 0, "编号"},
                      dal::Field{&R::FeeStartDate, "", "feeStartDate", 0, "缴费周期起始日"},
                      dal::Field{&R::FeeEndDate, "", "feeEndDate", 0, "缴费周期截止日"},
                      dal::Field{&R::AmountPaid, "", "amountPaid", 0, "缴费金额"},
                      dal::Field{&R::PaymentDate, "", "paymentDate", 0, "缴费日期"});
};

}  // namespace kv::dto::rsda
