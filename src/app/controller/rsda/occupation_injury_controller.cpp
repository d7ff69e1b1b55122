/*
 * Instantiates the shared record-kind handlers for OccupationInjuryKind, adding no handler of its
 * own.
 */
#include "app/controller/rsda/record_kind_controller_impl.h"
#include "app/service/rsda/occupation_injury_kind.h"

namespace kv::controller::rsda {

template struct RecordKindController<service::rsda::OccupationInjuryKind>;

}  // namespace kv::controller::rsda
