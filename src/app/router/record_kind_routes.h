#pragma once
// The seven routes of one record kind, in the table's order, then the kind's own. A kind's
// family registers through it (admin_records.cpp for training and positions, admin_<kind>.cpp
// for the others).

#include <string>

#include "app/controller/rsda/record_kind_controller.h"
#include "app/router/route_permissions.h"
#include "framework/web/router.h"

namespace kv::router {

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

}  // namespace kv::router
