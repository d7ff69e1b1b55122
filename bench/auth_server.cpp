// The server side of bench/auth.sh: the whole /api table on a fresh schema of the private
// MariaDB and Redis of scripts/test-env.sh, one signed-in session of the administrator, and
// three routes to compare:
//   GET /api/getInfo        authenticated read (the real handler)
//   GET /api/bench/authed   authentication alone in front of a trivial handler
//   GET /api/bench/ping     open trivial route
// plus GET /api/bench/stats with the Redis commands and SQL statements sent so far.
// Prints "PORT=<port> TOKEN=<token>" once it listens.

#include "app/middleware/auth.h"
#include "app/middleware/cors.h"
#include "app/router/router.h"
#include "server_support.h"
#include "framework/dal/db.h"
#include "framework/dal/redis.h"
#include "framework/response/response.h"

int main() {
  using namespace kv;
  bench::OpenBenchStores(100, 128);
  return bench::ServeAsAdmin([](web::Engine& e) {
    router::Register(e);
    auto ok = [](web::Context& c) { response::NewSuccess().Json(c); };
    web::Group open = e.NewGroup("/api/bench");
    open.Use(middleware::Cors);
    open.GET("/ping", {ok});
    open.Use(&middleware::AuthMiddleware);
    open.GET("/authed", {ok});
    e.AddRoute("GET", "/api/bench/stats", {[](web::Context& c) {
                 c.JSON(200, {{"redis", dal::Redis().CommandCount()},
                              {"sql", dal::DB().StatementCount()}});
               }});
  });
}
