/*
 * Instantiates the shared record-kind handlers for PositionDetailsKind, adding no handler of its
 * own.
 */
#include "app/controller/rsda/record_kind_controller_impl.h"
#include "app/service/rsda/position_details_kind.h"

namespace kv::controller::rsda {

template struct RecordKindController<service::rsda::PositionDetailsKind>;

}  // namespace kv::controller::rsda
