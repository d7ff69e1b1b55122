#pragma once
// Shared by the benchmark servers that bench/*.sh start under scripts/test-env.sh: a fresh
// schema with the installation's rows on the private MariaDB, the configuration, database and
// Redis handles around it, a signed-in session of the administrator, and the serving loop that
// prints "PORT=<port> TOKEN=<token>" once it listens.

#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "app/token/token.h"
#include "common/types/redis-key/redis_key.h"
#include "config/config.h"
#include "framework/dal/db.h"
#include "framework/dal/redis.h"
#include "framework/web/app_engine.h"

namespace kv::bench {

inline int EnvPort(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) {
    std::cerr << name << " is not set: run through scripts/test-env.sh\n";
    std::exit(2);
  }
  return std::atoi(v);
}

// Runs SQL text (or a file of it) through the mariadb client on the private server.
inline void Mysql(const std::string& db, const std::string& input, bool isFile) {
  std::string cmd = "mariadb --no-defaults --protocol=TCP -h127.0.0.1 -P" +
                    std::to_string(EnvPort("KV_TEST_MYSQL_PORT")) +
                    " -uroot --default-character-set=utf8mb4 " + db;
  cmd += isFile ? " < '" + input + "'" : " -e \"" + input + "\"";
  if (std::system(cmd.c_str()) != 0) {
    std::cerr << "mariadb failed: " << cmd << "\n";
    std::exit(1);
  }
}

// Creates the schema "kvbench_<pid>" with db/schema.sql and db/seed.sql and opens the shared
// handles on it (at most that many database and Redis connections). Returns the schema.
inline std::string OpenBenchStores(int dbConnections, int redisConnections) {
  const std::string db = "kvbench_" + std::to_string(getpid());
  Mysql("", "CREATE DATABASE " + db + " CHARACTER SET utf8mb4", false);
  Mysql(db, std::string(KV_SOURCE_DIR) + "/db/schema.sql", true);
  Mysql(db, std::string(KV_SOURCE_DIR) + "/db/seed.sql", true);

  auto& cfg = config::Data;
  cfg.kvsoft.name = "kvbench" + std::to_string(getpid());
  cfg.server.mode = "release";
  cfg.token.header = "Authorization";
  cfg.token.secret = "bench-secret-" + std::to_string(getpid());
  cfg.token.expireTime = 120;  // far from the renewal threshold
  rediskey::Build(cfg.kvsoft.name);

  dal::ConnOptions co;
  co.host = "127.0.0.1";
  co.port = EnvPort("KV_TEST_MYSQL_PORT");
  co.user = "root";
  co.database = db;
  dal::PoolOptions po;
  po.maxOpen = dbConnections;
  po.maxIdle = dbConnections;
  dal::SetDB(std::make_unique<dal::Db>(co, po));
  dal::RedisOptions ro;
  ro.port = EnvPort("KV_TEST_REDIS_PORT");
  ro.poolSize = redisConnections;
  dal::SetRedis(std::make_unique<dal::RedisClient>(ro));
  return db;
}

// Builds the engine with `registerRoutes`, signs the administrator in, binds a free loopback
// port, prints "PORT=<port> TOKEN=<token>" and serves. Returns the process's exit status.
inline int ServeAsAdmin(const std::function<void(web::Engine&)>& registerRoutes) {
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
  auto engine = web::BuildEngine(config::Data, registerRoutes);
  int port = engine->BindAnyPort("127.0.0.1");
  if (port <= 0) {
    std::cerr << "cannot bind\n";
    return 1;
  }
  std::cout << "PORT=" << port << " TOKEN=" << *tok.value << std::endl;
  return engine->Serve() ? 0 : 1;
}

}  // namespace kv::bench
