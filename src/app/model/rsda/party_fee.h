#pragma once
// One party-fee payment of a person. `TotalPaymentCount` is the payment's running number among
// the person's payments, counted when it is created or imported; deletions never renumber.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "framework/dal/decimal.h"
#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::model::rsda {

struct PartyFee {
  std::int64_t Id = 0;
  std::string Bid;
  datetime::Date FeeStartDate;  // the fee period paid for
  datetime::Date FeeEndDate;
  Decimal AmountPaid;  // DECIMAL(18,2)
  datetime::Date PaymentDate;
  datetime::Date LastPaymentDate;  // the previous payment's day, as the client sends it
  std::int64_t TotalPaymentCount = 0;
  std::string Remarks;

  using R = PartyFee;
  static constexpr std::string_view kTable = "party_fee_records";
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&R::Id, "id", "id", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&R::Bid, "bid", "bid"},
      dal::Field{&R::FeeStartDate, "fee_start_date", "feeStartDate"},
      dal::Field{&R::FeeEndDate, "fee_end_date", "feeEndDate"},
      dal::Field{&R::AmountPaid, "amount_paid", "amountPaid"},
      dal::Field{&R::PaymentDate, "payment_date", "paymentDate"},
      dal::Field{&R::LastPaymentDate, "last_payment_date", "lastPaymentDate"},
      dal::Field{&R::TotalPaymentCount, "total_payment_count", "totalPaymentCount"},
      dal::Field{&R::Remarks, "remarks", "remarks"});
};

}  // namespace kv::model::rsda
