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

#include "app/middleware/cors.h"
#include "app/token/token.h"
#include "bench_support.h"
#include "config/redis_key.h"
#include "config/config.h"
#include "framework/dal/db.h"
#include "framework/dal/redis.h"
#include "framework/web/app_engine.h"

namespace kv::bench {

// Runs SQL text (or a file of it) through the mariadb client on the private server.
inline void Mysql(const std::string& db, const std::string& input, bool isFile) {
  Mysql(EnvPort("KV_TEST_MYSQL_PORT"), db, input, isFile);
}

// A new database "<prefix>_<pid>" with the schema and the seed rows; returns its name.
inline std::string CreateDatabase(const std::string& prefix) {
  const std::string db = prefix + "_" + std::to_string(getpid());
  Mysql("", "CREATE DATABASE " + db + " CHARACTER SET utf8mb4", false);
  Mysql(db, std::string(KV_SOURCE_DIR) + "/db/schema.sql", true);
  Mysql(db, std::string(KV_SOURCE_DIR) + "/db/seed.sql", true);
  return db;
}

// The shared database handle (at most `maxOpen` connections) and Redis pool on database `db`.
inline void OpenStores(const std::string& db, int maxOpen = 100, int redisConnections = 128) {
  dal::ConnOptions co;
  co.host = "127.0.0.1";
  co.port = EnvPort("KV_TEST_MYSQL_PORT");
  co.user = "root";
  co.database = db;
  dal::PoolOptions po;
  po.maxOpen = maxOpen;
  po.maxIdle = maxOpen;
  dal::SetDB(std::make_unique<dal::Db>(co, po));
  dal::RedisOptions ro;
  ro.port = EnvPort("KV_TEST_REDIS_PORT");
  ro.poolSize = redisConnections;
  ro.tracking = true;
  dal::SetRedis(std::make_unique<dal::RedisClient>(ro));
}

// CreateDatabase, then OpenStores on it.
inline std::string SetUpStores(const std::string& prefix, int maxOpen = 100) {
  std::string db = CreateDatabase(prefix);
  OpenStores(db, maxOpen);
  return db;
}

// Release mode, a token secret and Redis key prefix of this process.
inline void BenchConfig(const std::string& name) {
  auto& cfg = config::Data;
  cfg.kvsoft.name = name + std::to_string(getpid());
  cfg.server.mode = "release";
  cfg.token.header = "Authorization";
  cfg.token.secret = "bench-secret-" + std::to_string(getpid());
  cfg.token.expireTime = 120;  // far from the renewal threshold
  rediskey::Build(cfg.kvsoft.name);
}

// BenchConfig and a session of the administrator; returns its token ("" with the reason on
// stderr when it cannot be made).
inline std::string AdminSession(const std::string& name) {
  BenchConfig(name);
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
    return "";
  }
  return *tok.value;
}

// Creates the schema "kvbench_<pid>", sets the configuration and opens the shared handles on it
// (at most that many database and Redis connections). Returns the schema.
inline std::string OpenBenchStores(int dbConnections, int redisConnections) {
  const std::string db = CreateDatabase("kvbench");
  BenchConfig("kvbench");
  OpenStores(db, dbConnections, redisConnections);
  return db;
}

// Builds the engine with `registerRoutes`, signs the administrator in, binds a free loopback
// port, prints "PORT=<port> TOKEN=<token>" and serves. Returns the process's exit status.
inline int ServeAsAdmin(const std::function<void(web::Engine&)>& registerRoutes) {
  std::string token = AdminSession("kvbench");
  if (token.empty()) return 1;
  auto engine = web::BuildEngine(config::Data, registerRoutes, {middleware::Cors});
  int port = engine->BindAnyPort("127.0.0.1");
  if (port <= 0) {
    std::cerr << "cannot bind\n";
    return 1;
  }
  std::cout << "PORT=" << port << " TOKEN=" << token << std::endl;
  return engine->Serve() ? 0 : 1;
}

}  // namespace kv::bench
