#include <string>

#include "app/controller/baseset/dictionary_controller.h"
#include "app/model/baseset/dictionary.h"
#include "app/router/route_permissions.h"
#include "app/router/router.h"

namespace kv::router {

namespace {

// The eight routes of one dictionary, in the table's order. Only the list carries a permission;
// its twin without one serves the selection fields of other pages.
template <typename D>
void RegisterDictionary(web::Group& api) {
  using C = controller::baseset::DictionaryController<D>;
  const std::string key = D::kKey;
  const std::string cap = D::kCapitalised;
  const std::string base = "/baseset/" + key;
  Guarded(api, "GET", base + "/list", &C::List);
  api.GET(base + "/list" + cap + "NoPermission", {&C::List});
  api.POST(base + "/add" + cap, {&C::Add});
  api.GET(base + "/:" + key + "Id", {&C::Detail});
  api.PUT(base, {&C::Update});
  api.DELETE(base + "/:" + key + "Ids", {&C::Remove});
  api.POST(base + "/export", {&C::Export});
  api.POST(base + "/importData", {&C::ImportData});
}

}  // namespace

void RegisterDictionaryRoutes(web::Group& api) {
  model::baseset::ForEachDictionary([&]<typename D>() { RegisterDictionary<D>(api); });
}

}  // namespace kv::router
