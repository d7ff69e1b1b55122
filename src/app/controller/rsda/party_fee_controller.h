#pragma once
// The party fee's handler beside the record kind's seven.

#include "app/controller/rsda/record_kind_controller.h"
#include "app/service/rsda/party_fee_kind.h"
#include "framework/web/context.h"

namespace kv::controller::rsda {

struct PartyFeeController {
  // GET getPaymentInfoByBid?bid=: the person's payment count and newest payment day.
  static void GetPaymentInfoByBid(web::Context& c);
};

}  // namespace kv::controller::rsda
