#include <string>

#include "app/controller/rsda/record_kind_controller.h"
#include "app/router/route_permissions.h"
#include "app/router/router.h"
#include "app/service/rsda/record_kinds.h"

namespace kv::router {

namespace {

// The seven routes of one record kind, in the table's order, then the kind's own.
template <typename K>
void RegisterRecordKind(web::Group& api) {
  using C = controller::rsda::RecordKindController<K>;
  const std::string base = std::string("/rsda/") + K::kKey;
  const std::string cap = K::kCapitalised;
  Guarded(api, "GET", base + "/list", &C::List);
  Guarded(api, "POST", base + "/add" + cap, &C::Create);
  api.GET(base + "/:infoId", {&C::Detail});
  Guarded(api, "PUT", base + "/update" + cap, &C::Update);
  Guarded(api, "DELETE", base + "/:infoIds", &C::Remove);
  Guarded(api, "POST", base + "/export", &C::Export);
  Guarded(api, "POST", base + "/importData", &C::ImportData);
  K::RegisterFurtherRoutes(api);
}

}  // namespace

void RegisterRecordKindRoutes(web::Group& api) {
  service::rsda::ForEachRecordKind([&]<typename K>() { RegisterRecordKind<K>(api); });
}

}  // namespace kv::router
