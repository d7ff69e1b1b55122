#pragma once
// Every record kind, in the order the route table registers them, and the names by which the
// rest of the program knows their services.

#include <tuple>

#include "app/service/rsda/position_details_kind.h"
#include "app/service/rsda/record_kind_service.h"
#include "app/service/rsda/training_kind.h"

namespace kv::service::rsda {

using AllRecordKinds = std::tuple<TrainingKind, PositionDetailsKind>;

// Calls f.template operator()<K>() for every kind K, in registration order.
template <typename F>
void ForEachRecordKind(F&& f) {
  [&]<typename... K>(std::tuple<K...>*) {
    (f.template operator()<K>(), ...);
  }(static_cast<AllRecordKinds*>(nullptr));
}

using TrainingService = RecordKindService<TrainingKind>;
using PositionDetailsService = RecordKindService<PositionDetailsKind>;

}  // namespace kv::service::rsda
