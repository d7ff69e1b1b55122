/*
 * Gives party-fee payments the standard record routes, then one extra lookup that asks for no
 * permission string.
 */
#include "app/controller/rsda/party_fee_controller.h"
#include "app/router/record_kind_routes.h"
#include "app/router/router.h"

namespace kv::router {

void RegisterPartyFeeRoutes(web::Group& api) {
  RegisterRecordKind<service::rsda::PartyFeeKind>(api);
  api.GET("/rsda/partyFee/getPaymentInfoByBid",
          {&controller::rsda::PartyFeeController::GetPaymentInfoByBid});
}

}  // namespace kv::router
