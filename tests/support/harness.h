#pragma once
// The test harness: the private MariaDB and Redis that scripts/test-env.sh started, a fresh
// schema per test binary loaded from db/schema.sql and db/seed.sql, the shared handles set up
// on it, and the whole HTTP engine served in-process on a free loopback port.
//
//   class UsersTest : public ::testing::Test {
//    protected:
//     static void SetUpTestSuite() { kvtest::Env::Get(); }  // database + Redis + config
//   };
//   TEST_F(UsersTest, ListsUsers) {
//     kvtest::AppServer app;                // engine with the whole /api table
//     auto res = app.Client().Get("/api/captchaImage");
//     ASSERT_EQ(res->status, 200);
//   }

#include <httplib.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>
#include <thread>

#include "config/config.h"
#include "framework/dal/db.h"
#include "framework/web/engine.h"

namespace kvtest {

// Source tree root (for db/ and fixtures).
std::string SourceDir();

// A temporary folder removed at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The process-wide test environment: created on first use.
class Env {
 public:
  static Env& Get();
  // Configuration pointing at the private servers and this binary's own schema; the product
  // name is unique per process so Redis keys never collide between binaries.
  const kv::config::Config& Config() const { return cfg_; }
  const std::string& Database() const { return database_; }
  // Runs SQL text through the mariadb client on this binary's schema (fixtures, resets).
  void Sql(const std::string& sql) const;
  // Drops and re-creates the schema from db/schema.sql and db/seed.sql.
  void ResetDatabase() const;
  // A working folder with upFiles/, tempPic/ and temp/ that the process has chdir'ed into.
  const std::string& WorkDir() const { return work_.path(); }

 private:
  Env();
  kv::config::Config cfg_;
  std::string database_;
  TempDir work_;
};

int MysqlPort();
int RedisPort();

// Runs one command on the private Redis over a connection of its own, as another server or
// redis-cli would (database `db`), and returns the reply: its text, or an integer as text, "" for
// nil or an array. Throws on a failed connection or an error reply.
std::string OutsideRedis(const std::vector<std::string>& argv, int db = 0);

// The engine with the whole /api table, served on 127.0.0.1 at a free port until destroyed.
class AppServer {
 public:
  // host: the address the server listens on ("::" for the dual-stack socket of the program).
  explicit AppServer(std::function<void(kv::web::Engine&)> registerApi = {},
                     const std::string& host = "127.0.0.1");
  ~AppServer();
  int port() const { return port_; }
  httplib::Client Client() const;
  kv::web::Engine& engine() { return *engine_; }

 private:
  std::unique_ptr<kv::web::Engine> engine_;
  std::thread thread_;
  int port_ = 0;
};

// Parses a reply body as JSON (null when it is not JSON).
nlohmann::json Json(const httplib::Result& res);

}  // namespace kvtest
