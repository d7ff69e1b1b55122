/*
 * Instantiates the shared record-kind handlers for PartyFeeKind and adds a lookup of payment
 * information by bid.
 */
#include "app/controller/rsda/party_fee_controller.h"

#include "app/controller/rsda/record_kind_controller_impl.h"

namespace kv::controller::rsda {

template struct RecordKindController<service::rsda::PartyFeeKind>;

void PartyFeeController::GetPaymentInfoByBid(web::Context& c) {
  std::string bid = c.Query("bid");
  // An empty bid is refused before the database is asked.
  if (bid.empty()) return Fail(c, "编号不能为空");
  auto info = service::rsda::GetPaymentInfoByBid(dal::DB(), bid);
  response::NewSuccess().SetData("data", info).Json(c);
}

}  // namespace kv::controller::rsda
