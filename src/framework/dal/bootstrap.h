#pragma once
// The data-store bootstrap: makes sure MySQL and Redis answer (bringing up the private servers
// kept beside the executable when they do not), then opens the shared database handle and the
// shared Redis client. A server that cannot be brought up or reached ends the program with an
// error box (status 1); a database that refuses the pool ends it with the driver's error on the
// error stream (status 2).

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/dal/db.h"
#include "platform/process.h"
#include "platform/service.h"

namespace kv::dal {

// The MySQL server to reach.
struct MysqlConfig {
  std::string host;
  int port = 0;
};

// The Redis server to reach and how to use it.
struct RedisConfig {
  std::string host;
  int port = 0;
  int database = 0;
  std::string password;
};

// The connection pool over the schema.
struct MapperConfig {
  ConnOptions conn;
  int maxOpenConns = 0;
  int maxIdleConns = 0;
};

// The set-up record; each part that is present makes its step run.
struct Config {
  std::optional<MapperConfig> mapper;
  std::optional<MysqlConfig> mysql;
  std::optional<RedisConfig> redis;
};

// Runs the set-up once per process (a second call does nothing): MySQL reachability, the pool,
// Redis. Returns only when every present part works; every failure ends the program.
void InitDal(const Config& config);

// ---- the steps, for the program's own use and for tests ------------------------------------

// A failure that ends the program with `status`: shown in an error box, or only written to the
// error stream when `box` is false.
struct FatalError : std::runtime_error {
  FatalError(std::string title, std::string text, int status = 1, bool box = true)
      : std::runtime_error(text),
        title(std::move(title)),
        text(std::move(text)),
        status(status),
        box(box) {}
  std::string title, text;
  int status;
  bool box;
};

// What the steps need from the system; every member has a real default, tests replace them.
struct BootstrapEnv {
  std::optional<std::string> exePath;  // default: the running executable
  std::optional<std::string> workDir;  // default: the working folder
  // Whether a TCP connection opens within the limit; a port that answers is taken as a running
  // server, so nothing is started over it.
  std::function<bool(const std::string& host, int port, std::chrono::milliseconds)> connect;
  // PING through a temporary client; true when answered without error.
  std::function<bool(const RedisConfig&)> redisProbe;
  std::function<void(std::chrono::milliseconds)> sleep;
  // The service manager (default: a RecordServiceManager in the private MySQL folder).
  platform::ServiceManager* services = nullptr;
  platform::ProcessRunner* runner = nullptr;  // default: SystemRunner()

  // Fills every unset member with the real one.
  BootstrapEnv& WithDefaults();
};

// The set-up itself, without the once-guard: sets the shared handles or throws FatalError.
void SetUpDal(const Config& config, BootstrapEnv& env);

// "MySql" beside the executable when it holds my.ini, else "MySql" in the working folder (made
// absolute) when it holds my.ini; nullopt otherwise.
std::optional<std::string> FindMysqlDir(const BootstrapEnv& env);
// The same with "Redis" and redis-server.
std::optional<std::string> FindRedisDir(const BootstrapEnv& env);

// Brings up the service for `mysqld` with `iniPath`: running already, else started, else
// stopped, removed, installed and started. Returns the failure text, empty on success.
std::string StartMysqlService(platform::ServiceManager& services, const std::string& mysqld,
                              const std::string& iniPath);

// Makes sure MySQL answers at the configured address; throws FatalError when it cannot.
void InitMysql(const MysqlConfig& cfg, BootstrapEnv& env);
// Brings up the private MySQL server as a service and waits for `address`; throws FatalError.
void StartLocalMysql(const std::string& address, const MysqlConfig& cfg, BootstrapEnv& env);

// Makes sure Redis answers (starting the private server when the probe fails); throws
// FatalError when it cannot.
void EnsureRedis(const RedisConfig& cfg, BootstrapEnv& env);
void StartLocalRedis(const std::string& address, const RedisConfig& cfg, BootstrapEnv& env);

// The real Redis probe: a temporary connection that authenticates, selects the database and
// sends PING.
bool ProbeRedis(const RedisConfig& cfg);

// Whether a MySQL server answers at the address: a temporary connection (at most `limit` to
// connect) that pings it. A server that refuses the account still answers.
bool PingMysql(const ConnOptions& conn, std::chrono::milliseconds limit);

struct ClientPath {
  std::string path;
  std::string error;  // empty when found
  bool ok() const { return error.empty(); }
};

// The MySQL client program `name` ("mysqldump", "mysql") in the private MySQL folder's bin.
ClientPath FindMysqlClientPath(const std::string& name);
ClientPath FindMysqlClientPath(const std::string& name, const BootstrapEnv& env);

}  // namespace kv::dal
