/*
 * Instantiates the shared record-kind handlers for TrainingKind, adding no handler of its own.
 */
#include "app/controller/rsda/record_kind_controller_impl.h"
#include "app/service/rsda/training_kind.h"

namespace kv::controller::rsda {

template struct RecordKindController<service::rsda::TrainingKind>;

}  // namespace kv::controller::rsda
