/*
 * Applies one route template to each type that ForEachRecordKind supplies, so no kind is named
 * here.
 */
#include "app/router/record_kind_routes.h"
#include "app/router/router.h"
#include "app/service/rsda/record_kinds.h"

namespace kv::router {

void RegisterRecordKindRoutes(web::Group& api) {
  service::rsda::ForEachRecordKind([&]<typename K>() { RegisterRecordKind<K>(api); });
}

}  // namespace kv::router
