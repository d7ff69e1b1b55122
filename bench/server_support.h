#pragma once
// Shared by the benchmarks that run against the private MariaDB and Redis of
// scripts/test-env.sh: their ports, a fresh schema of this process, and the shared handles on it.

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "app/token/token.h"
#include "common/types/redis-key/redis_key.h"
#include "config/config.h"
#include "framework/dal/db.h"
#include "framework/dal/redis.h"

namespace kv::bench {

inline int EnvPort(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) {
    std::cerr << name << " is not set: run through scripts/test-env.sh\n";
    std::exit(2);
  }
  return std::atoi(v);
}

// Runs SQL text (or a file of it) through the mariadb client on database `db`.
inline void Mysql(int port, const std::string& db, const std::string& input, bool isFile) {
  std::string cmd = "mariadb --no-defaults --protocol=TCP -h127.0.0.1 -P" + std::to_string(port) +
                    " -uroot --default-character-set=utf8mb4 " + db;
  cmd += isFile ? " < '" + input + "'" : " -e \"" + input + "\"";
  if (std::system(cmd.c_str()) != 0) {
    std::cerr << "mariadb failed: " << cmd << "\n";
    std::exit(1);
  }
}

// A new database "<prefix>_<pid>" with the schema and the seed rows; returns its name.
inline std::string CreateDatabase(const std::string& prefix) {
  const int mysqlPort = EnvPort("KV_TEST_MYSQL_PORT");
  const std::string db = prefix + "_" + std::to_string(getpid());
  Mysql(mysqlPort, "", "CREATE DATABASE " + db + " CHARACTER SET utf8mb4", false);
  Mysql(mysqlPort, db, std::string(KV_SOURCE_DIR) + "/db/schema.sql", true);
  Mysql(mysqlPort, db, std::string(KV_SOURCE_DIR) + "/db/seed.sql", true);
  return db;
}

// The shared database handle (at most `maxOpen` connections) and Redis pool on database `db`.
inline void OpenStores(const std::string& db, int maxOpen = 100) {
  const int mysqlPort = EnvPort("KV_TEST_MYSQL_PORT");
  const int redisPort = EnvPort("KV_TEST_REDIS_PORT");
  dal::ConnOptions co;
  co.host = "127.0.0.1";
  co.port = mysqlPort;
  co.user = "root";
  co.database = db;
  dal::PoolOptions po;
  po.maxOpen = maxOpen;
  po.maxIdle = maxOpen;
  dal::SetDB(std::make_unique<dal::Db>(co, po));
  dal::RedisOptions ro;
  ro.port = redisPort;
  ro.poolSize = 128;
  dal::SetRedis(std::make_unique<dal::RedisClient>(ro));
}

// CreateDatabase, then OpenStores on it.
inline std::string SetUpStores(const std::string& prefix, int maxOpen = 100) {
  std::string db = CreateDatabase(prefix);
  OpenStores(db, maxOpen);
  return db;
}

// Release mode, a token secret and Redis key prefix of this process, and a session of the
// administrator; returns its token ("" with the reason on stderr when it cannot be made).
inline std::string AdminSession(const std::string& name) {
  auto& cfg = config::Data;
  cfg.kvsoft.name = name + std::to_string(getpid());
  cfg.server.mode = "release";
  cfg.token.header = "Authorization";
  cfg.token.secret = "bench-secret-" + std::to_string(getpid());
  cfg.token.expireTime = 120;  // far from the renewal threshold
  rediskey::Build(cfg.kvsoft.name);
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

}  // namespace kv::bench
