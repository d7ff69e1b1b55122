/*
 * Sets up what the server tests run against: a database named for this process on the test
 * MariaDB, the test Redis, a filled-in configuration, a working folder, and the HTTP engine served
 * from a thread of the same process. The first call to Env::Get() does the setup, and AppServer
 * makes that call before it builds the engine, so a test that only creates an AppServer gets the
 * same surroundings. Schema work goes through the mariadb command-line client and not through the
 * shared pool. The process id goes into the database name, the product name and the token secret,
 * which lets several test binaries use the same servers at once.
 */
#include "support/harness.h"

#include <gtest/gtest.h>
#include <hiredis/hiredis.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "app/middleware/cors.h"
#include "app/router/router.h"
#include "config/redis_key.h"
#include "framework/dal/redis.h"
#include "framework/web/app_engine.h"

namespace kvtest {

namespace fs = std::filesystem;

std::string SourceDir() { return KV_SOURCE_DIR; }

TempDir::TempDir() {
  // mkdtemp replaces the X's inside the buffer it is given, so it needs a writable string, and the
  // real path is known only after the call.
  std::string tmpl = (fs::temp_directory_path() / "kvtest-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  // With an error code, a failed removal is reported in ec and ignored; it does not throw out of
  // the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

namespace {

int EnvInt(const char* name) {
  const char* v = std::getenv(name);
  // An empty value counts as unset, so the message names the variable and no test goes on to
  // connect to port 0.
  if (!v || !*v) {
    throw std::runtime_error(std::string(name) +
                             " is not set: run the tests through scripts/test-env.sh (make test)");
  }
  return std::atoi(v);
}

void RunMysql(const std::string& database, const std::string& sqlFileOrText, bool isFile) {
  // The client reads its SQL from standard input. An empty database leaves the name off the
  // command line, which ResetDatabase needs while the schema does not exist yet.
  std::string cmd = "mariadb --no-defaults --protocol=TCP -h127.0.0.1 -P" +
                    std::to_string(MysqlPort()) + " -uroot --default-character-set=utf8mb4 " +
                    (database.empty() ? "" : database);
  std::string input = sqlFileOrText;
  if (!isFile) {
    std::string tmp = (fs::temp_directory_path() / ("kvsql-" + std::to_string(getpid()) + "-" +
                                                     std::to_string(std::rand()) + ".sql")).string();
    // The unnamed stream is destroyed at the end of this statement, so the text is flushed and the
    // file closed before the client opens it.
    std::ofstream(tmp) << sqlFileOrText;
    input = tmp;
  }
  int rc = std::system((cmd + " < '" + input + "'").c_str());
  // Removed before the status is looked at, so failing SQL text leaves no temporary file behind.
  if (!isFile) fs::remove(input);
  if (rc != 0) throw std::runtime_error("mariadb client failed on " + (isFile ? input : std::string("SQL text")));
}

}  // namespace

int MysqlPort() { return EnvInt("KV_TEST_MYSQL_PORT"); }
int RedisPort() { return EnvInt("KV_TEST_REDIS_PORT"); }

Env& Env::Get() {
  static Env env;
  return env;
}

Env::Env() {
  // The name must be set before ResetDatabase, which reads it. work_ is a member, so its folder
  // already exists when this body starts.
  database_ = "kvt_" + std::to_string(getpid());
  ResetDatabase();

  cfg_.kvsoft.name = "kvt" + std::to_string(getpid());
  cfg_.kvsoft.upFilesPath = "upFiles/";
  cfg_.kvsoft.tempPicPath = "tempPic/";
  cfg_.kvsoft.tempPath = "temp/";
  cfg_.server.host = "127.0.0.1";
  cfg_.server.mode = "test";
  cfg_.mysql.host = "127.0.0.1";
  cfg_.mysql.port = MysqlPort();
  cfg_.mysql.database = database_;
  cfg_.mysql.username = "root";
  cfg_.mysql.charset = "utf8mb4";
  cfg_.mysql.maxIdleConns = 10;
  cfg_.mysql.maxOpenConns = 50;
  cfg_.redis.host = "127.0.0.1";
  cfg_.redis.port = RedisPort();
  cfg_.token.header = "Authorization";
  cfg_.token.secret = "test-secret-" + std::to_string(getpid());
  cfg_.token.expireTime = 30;
  cfg_.user.password.maxRetryCount = 5;
  cfg_.user.password.lockTime = 10;
  cfg_.user.importPassword = "246810";
  // AppServer hands this global to the engine, not cfg_, so a test that alters it before creating
  // the server gets the altered values, and Config() still returns the originals.
  kv::config::Data = cfg_;
  kv::rediskey::Build(cfg_.kvsoft.name);

  for (const char* d : {"upFiles", "upFiles/person", "upFiles/avatar", "upFiles/background",
                        "upFiles/labor", "upFiles/certificate", "upFiles/leave", "upFiles/injury",
                        "upFiles/backup", "tempPic", "temp"})
    fs::create_directories(fs::path(work_.path()) / d);
  // The configured upload and temporary paths are relative, so they land in the working folder
  // only after this change of directory, which holds for the whole process.
  fs::current_path(work_.path());

  kv::dal::ConnOptions co;
  co.host = "127.0.0.1";
  co.port = MysqlPort();
  co.user = "root";
  co.database = database_;
  kv::dal::PoolOptions po;
  po.maxOpen = 50;
  po.maxIdle = 10;
  kv::dal::SetDB(std::make_unique<kv::dal::Db>(co, po));
  kv::dal::RedisOptions ro;
  ro.host = "127.0.0.1";
  ro.port = RedisPort();
  ro.tracking = true;
  kv::dal::SetRedis(std::make_unique<kv::dal::RedisClient>(ro));
}

std::string OutsideRedis(const std::vector<std::string>& argv, int db) {
  redisContext* c = redisConnect("127.0.0.1", RedisPort());
  // A failed connection usually still returns a context with err set. Its text is copied before
  // redisFree releases it.
  if (!c || c->err) {
    std::string msg = c ? c->errstr : "no context";
    if (c) redisFree(c);
    throw std::runtime_error("redis: " + msg);
  }
  auto run = [c](const std::vector<std::string>& args) {
    // Passing pointers with lengths keeps an argument whole even when it holds spaces or zero
    // bytes.
    std::vector<const char*> v;
    std::vector<size_t> lens;
    for (const auto& a : args) {
      v.push_back(a.data());
      lens.push_back(a.size());
    }
    auto* r = static_cast<redisReply*>(
        redisCommandArgv(c, static_cast<int>(v.size()), v.data(), lens.data()));
    if (!r) throw std::runtime_error(std::string("redis: ") + c->errstr);
    // The reply is copied out before it is freed. The integer 5 becomes "5"; a nil or an array has
    // no str and becomes "".
    std::string out = r->type == REDIS_REPLY_INTEGER ? std::to_string(r->integer)
                      : r->str                       ? std::string(r->str, r->len)
                                                     : std::string();
    bool error = r->type == REDIS_REPLY_ERROR;
    freeReplyObject(r);
    if (error) throw std::runtime_error("redis: " + out);
    return out;
  };
  try {
    // A new connection starts in database 0, so only another one has to be selected.
    if (db != 0) run({"SELECT", std::to_string(db)});
    std::string out = run(argv);
    redisFree(c);
    return out;
  } catch (...) {
    redisFree(c);
    throw;
  }
}

void Env::Sql(const std::string& sql) const { RunMysql(database_, sql, false); }

void Env::ResetDatabase() const {
  // This run names no database, since the schema may not exist. The tables must then be loaded
  // before the seed rows that go into them.
  RunMysql("", "DROP DATABASE IF EXISTS `" + database_ + "`; CREATE DATABASE `" + database_ +
                   "` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;", false);
  RunMysql(database_, SourceDir() + "/db/schema.sql", true);
  RunMysql(database_, SourceDir() + "/db/seed.sql", true);
}

AppServer::AppServer(std::function<void(kv::web::Engine&)> registerApi, const std::string& host) {
  Env::Get();
  if (!registerApi) registerApi = kv::router::Register;
  engine_ = kv::web::BuildEngine(kv::config::Data, registerApi, {kv::middleware::Cors});
  // Binding comes before the thread starts, so the port is known here and the thread only has to
  // serve.
  port_ = engine_->BindAnyPort(host);
  if (port_ <= 0) throw std::runtime_error("cannot bind a test port");
  thread_ = std::thread([this] { engine_->Serve(); });
  // Wait until the server answers.
  for (int i = 0; i < 200; ++i) {
    httplib::Client c("127.0.0.1", port_);
    // Any HTTP answer ends the wait, even a 404, because the result is false only when no response
    // came. The pauses add up to at most 200 × 5 ms, one second.
    if (c.Get("/__ready")) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

AppServer::~AppServer() {
  // Stop makes Serve return so the join can finish. The thread uses engine_, so it must have ended
  // before the members are destroyed.
  engine_->Stop();
  if (thread_.joinable()) thread_.join();
}

httplib::Client AppServer::Client() const {
  httplib::Client c("127.0.0.1", port_);
  c.set_read_timeout(30, 0);
  return c;
}

nlohmann::json Json(const httplib::Result& res) {
  if (!res) return nullptr;
  // Parsing does not throw here: a failed request gives null, and a body that is not JSON gives
  // the library's discarded value.
  return nlohmann::json::parse(res->body, nullptr, false);
}

}  // namespace kvtest
