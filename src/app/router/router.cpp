#include "app/router/router.h"

#include "app/middleware/cors.h"

namespace kv::router {

void Register(web::Engine& engine) {
  web::Group api = engine.NewGroup("/api");
  api.Use(middleware::Cors);
}

}  // namespace kv::router
