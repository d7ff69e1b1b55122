// The server side of bench/records.sh: the whole /api table on a fresh schema of the private
// MariaDB and Redis of scripts/test-env.sh, filled with 20,000 persons (every 20th number also
// on a resigned record) and 100,000 position rows, one signed-in session of the administrator,
// and beside the real list
//   GET /api/bench/plainJoin?pageNum=&pageSize=&name=
// which runs the plain LEFT JOIN count and page statements on the driver and answers their rows
// the same way. Prints "PORT=<port> TOKEN=<token>" once it listens.

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "app/dto/rsda/position_details.h"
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

// The plain join the one-record person join replaces, as a list would run it.
void PlainJoin(kv::web::Context& c) {
  using namespace kv;
  std::int64_t pageNum = std::atoll(c.Query("pageNum").c_str());
  std::int64_t pageSize = std::atoll(c.Query("pageSize").c_str());
  std::string name = c.Query("name");
  const std::string from =
      " FROM position_details LEFT JOIN baseinfo ON position_details.bid = baseinfo.bid";
  std::string where;
  dal::Params ps;
  if (!name.empty()) {
    where = " WHERE baseinfo.name = ?";
    ps.push_back(name);
  }
  std::int64_t total = dal::QueryInt(dal::DB(), "SELECT COUNT(*)" + from + where, ps);
  ps.push_back(pageSize);
  ps.push_back((pageNum - 1) * pageSize);
  auto rows = dal::ReadAll<dto::rsda::PositionDetailsListResponse>(dal::DB().Query(
      "SELECT position_details.*, baseinfo.name, baseinfo.employ_date" + from + where +
          " ORDER BY position_details.id DESC LIMIT ? OFFSET ?",
      ps));
  response::NewSuccess().SetPageData(rows, total).Json(c);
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
  // 20,000 active persons P00001..P20000, 1,000 of their numbers also on a resigned record
  // (inserted first, so that a plain join on bid doubles those rows), 100,000 position rows
  // five per person.
  Mysql(mysqlPort, db,
        "INSERT INTO baseinfo (bid, name, sflz, employ_date) SELECT CONCAT('P', LPAD(seq * 20, 5, "
        "'0')), CONCAT('离', seq), 1, '2001-01-01' FROM seq_1_to_1000;"
        "INSERT INTO baseinfo (bid, name, sflz, employ_date) SELECT CONCAT('P', LPAD(seq, 5, "
        "'0')), CONCAT('人', seq), 0, '2010-01-01' + INTERVAL (seq % 3000) DAY FROM "
        "seq_1_to_20000;"
        "INSERT INTO position_details (bid, position_name, position_category, change_type, "
        "position_start_time, is_current) SELECT CONCAT('P', LPAD((seq % 20000) + 1, 5, '0')), "
        "CONCAT('岗位', seq % 50), '技术类', '晋升', '2015-01-01' + INTERVAL (seq % 3000) DAY, "
        "seq % 5 = 0 FROM seq_1_to_100000;"
        "ANALYZE TABLE baseinfo, position_details;",
        false);

  auto& cfg = config::Data;
  cfg.kvsoft.name = "kvbench" + std::to_string(getpid());
  cfg.server.mode = "release";
  cfg.token.header = "Authorization";
  cfg.token.secret = "bench-secret-" + std::to_string(getpid());
  cfg.token.expireTime = 120;
  rediskey::Build(cfg.kvsoft.name);

  dal::ConnOptions co;
  co.host = "127.0.0.1";
  co.port = mysqlPort;
  co.user = "root";
  co.database = db;
  dal::PoolOptions po;
  po.maxOpen = 64;
  po.maxIdle = 64;
  dal::SetDB(std::make_unique<dal::Db>(co, po));
  dal::RedisOptions ro;
  ro.port = redisPort;
  ro.poolSize = 64;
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
    e.AddRoute("GET", "/api/bench/plainJoin", {&PlainJoin});
  });
  int port = engine->BindAnyPort("127.0.0.1");
  if (port <= 0) {
    std::cerr << "cannot bind\n";
    return 1;
  }
  std::cout << "PORT=" << port << " TOKEN=" << *tok.value << std::endl;
  return engine->Serve() ? 0 : 1;
}
