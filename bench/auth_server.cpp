// The server side of bench/auth.sh: the whole /api table on a fresh schema of the private
// MariaDB and Redis of scripts/test-env.sh, one signed-in session of the administrator, and
// three routes to compare:
//   GET /api/getInfo        authenticated read (the real handler)
//   GET /api/bench/authed   authentication alone in front of a trivial handler
//   GET /api/bench/ping     open trivial route
// plus GET /api/bench/stats with the Redis commands and SQL statements sent so far.
// Prints "PORT=<port> TOKEN=<token>" once it listens.

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "app/middleware/auth.h"
#include "app/middleware/cors.h"
#include "app/router/router.h"
#include "app/token/token.h"
#include "common/types/redis-key/redis_key.h"
#include "config/config.h"
#include "framework/dal/db.h"
#include "framework/dal/redis.h"
#include "framework/response/response.h"
#include "framework/web/app_engine.h"

namespace {

int EnvPort(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) {
    std::cerr << name << " is not set: run through scripts/test-env.sh\n";
    std::exit(2);
  }
  return std::atoi(v);
}

void Mysql(int port, const std::string& db, const std::string& input, bool isFile) {
  std::string cmd = "mariadb --no-defaults --protocol=TCP -h127.0.0.1 -P" + std::to_string(port) +
                    " -uroot --default-character-set=utf8mb4 " + db;
  cmd += isFile ? " < '" + input + "'" : " -e \"" + input + "\"";
  if (std::system(cmd.c_str()) != 0) {
    std::cerr << "mariadb failed: " << cmd << "\n";
    std::exit(1);
  }
}

}  // namespace

int main() {
  using namespace kv;
  const int mysqlPort = EnvPort("KV_TEST_MYSQL_PORT");
  const int redisPort = EnvPort("KV_TEST_REDIS_PORT");
  const std::string db = "kvbench_" + std::to_string(getpid());
  Mysql(mysqlPort, "", "CREATE DATABASE " + db + " CHARACTER SET utf8mb4", false);
  Mysql(mysqlPort, db, std::string(KV_SOURCE_DIR) + "/db/schema.sql", true);
  Mysql(mysqlPort, db, std::string(KV_SOURCE_DIR) + "/db/seed.sql", true);

  auto& cfg = config::Data;
  cfg.kvsoft.name = "kvbench" + std::to_string(getpid());
  cfg.server.mode = "release";
  cfg.token.header = "Authorization";
  cfg.token.secret = "bench-secret-" + std::to_string(getpid());
  cfg.token.expireTime = 120;  // far from the renewal threshold
  rediskey::Build(cfg.kvsoft.name);

  dal::ConnOptions co;
  co.host = "127.0.0.1";
  co.port = mysqlPort;
  co.user = "root";
  co.database = db;
  dal::PoolOptions po;
  po.maxOpen = 100;
  po.maxIdle = 100;
  dal::SetDB(std::make_unique<dal::Db>(co, po));
  dal::RedisOptions ro;
  ro.port = redisPort;
  ro.poolSize = 128;
  dal::SetRedis(std::make_unique<dal::RedisClient>(ro));

  dto::system::UserTokenResponse admin;
  admin.UserId = 1;
  admin.UserName = "admin";
  admin.NickName = "管理员";
  admin.Status = "0";
  admin.Ipaddr = "127.0.0.1";
  auto claims = token::GetClaims();
  auto tok = claims ? token::GenerateToken(*claims.value, admin) : token::Result<std::string>{};
  if (!tok) {
    std::cerr << "cannot create the session: " << tok.error << "\n";
    return 1;
  }

  auto engine = web::BuildEngine(cfg, [](web::Engine& e) {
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
  }, {middleware::Cors});
  int port = engine->BindAnyPort("127.0.0.1");
  if (port <= 0) {
    std::cerr << "cannot bind\n";
    return 1;
  }
  std::cout << "PORT=" << port << " TOKEN=" << *tok.value << std::endl;
  return engine->Serve() ? 0 : 1;
}
