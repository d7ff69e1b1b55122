#include "framework/dal/bootstrap.h"

#include <hiredis/hiredis.h>
#include <mysql.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/console_log.h"
#include "platform/text.h"
#include "platform/mysql_ini.h"
#include "framework/dal/redis.h"
#include "framework/notify/notify.h"
#include "platform/net.h"
#include "platform/paths.h"
#include "platform/private_servers.h"

namespace kv::dal {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using utils::Format;

std::string Join(const std::string& a, const std::string& b) { return (fs::path(a) / b).string(); }

std::optional<std::string> FindDir(const BootstrapEnv& env, const char* folder,
                                   const char* marker) {
  if (env.exePath) {
    std::string dir = Join(fs::path(*env.exePath).parent_path().string(), folder);
    if (platform::FileExists(Join(dir, marker))) return dir;
  }
  if (env.workDir) {
    std::string dir = Join(*env.workDir, folder);
    if (platform::FileExists(Join(dir, marker))) {
      std::error_code ec;
      fs::path abs = fs::absolute(dir, ec);
      return ec ? dir : abs.lexically_normal().string();
    }
  }
  return std::nullopt;
}

// The service's start: success also when it reports that it runs already.
std::string StartService(platform::ServiceManager& services) {
  platform::CommandResult r = services.Start(platform::kMysqlServiceName);
  if (r.ok()) return "";
  std::string out = utils::TrimAsciiSpace(r.output);
  if (out.find("already been started") != std::string::npos ||
      out.find("已经启动") != std::string::npos) {
    return "";
  }
  return Format("启动 MySQL 服务（%s）失败：%s\n%s\n\n请以管理员身份运行程序。",
                platform::kMysqlServiceName, r.error.c_str(), out.c_str());
}

std::string MissingList(const std::vector<std::string>& missing) {
  std::string s;
  for (const auto& m : missing) s += "  - " + m + "\n";
  return s;
}

}  // namespace

BootstrapEnv& BootstrapEnv::WithDefaults() {
  if (!exePath) exePath = platform::ExecutablePath();
  if (!workDir) workDir = platform::WorkingDir();
  if (!connect) connect = platform::CanConnect;
  if (!redisProbe) redisProbe = ProbeRedis;
  if (!sleep) sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  if (!runner) runner = &platform::SystemRunner();
  return *this;
}

std::optional<std::string> FindMysqlDir(const BootstrapEnv& env) {
  return FindDir(env, "MySql", "my.ini");
}

std::optional<std::string> FindRedisDir(const BootstrapEnv& env) {
  return FindDir(env, "Redis", "redis-server");
}

std::string StartMysqlService(platform::ServiceManager& services, const std::string& mysqld,
                              const std::string& iniPath) {
  const std::string name = platform::kMysqlServiceName;
  platform::CommandResult q = services.Query(name);
  if (q.ok()) {
    if (q.output.find("RUNNING") != std::string::npos) return "";
    if (StartService(services).empty()) return "";
    // A service that will not start is set up afresh from the current files.
    services.Stop(name);
    services.Remove(name);
  }
  platform::CommandResult in = services.Install(name, {mysqld, "--defaults-file=" + iniPath});
  if (!in.ok()) {
    return Format("安装 MySQL 服务（%s）失败：%s\n%s\n\n请以管理员身份运行程序。", name.c_str(),
                  in.error.c_str(), utils::TrimAsciiSpace(in.output).c_str());
  }
  return StartService(services);
}

void InitMysql(const MysqlConfig& cfg, BootstrapEnv& env) {
  env.WithDefaults();
  if (auto dir = FindMysqlDir(env)) {
    EnsureMysqlIni(Join(*dir, "my.ini"), *dir);  // only fatal when the service must be started
  }
  std::string address = platform::JoinHostPort(cfg.host, cfg.port);
  if (env.connect(cfg.host, cfg.port, 2s)) return;
  StartLocalMysql(address, cfg, env);
}

void StartLocalMysql(const std::string& address, const MysqlConfig& cfg, BootstrapEnv& env) {
  env.WithDefaults();
  std::optional<std::string> dir = FindMysqlDir(env);
  if (!dir) {
    throw FatalError(
        "MySQL 服务缺失",
        "未找到 MySQL 服务目录。\n\n请确保在程序同级目录下存在 MySql 文件夹，且其中包含 "
        "mysqld 和 my.ini 文件。");
  }
  std::string mysqld = Join(*dir, "bin/mysqld");
  std::string ini = Join(*dir, "my.ini");
  std::vector<std::string> missing;
  if (!platform::FileExists(mysqld)) missing.push_back("bin/mysqld");
  if (!platform::FileExists(ini)) missing.push_back("my.ini");
  if (!missing.empty()) {
    throw FatalError("MySQL 文件缺失",
                     "MySQL 服务缺少以下必要文件：\n\n" + MissingList(missing) +
                         Format("\n请检查 MySQL 目录（%s）是否完整。", dir->c_str()));
  }
  if (std::string err = EnsureMysqlIni(ini, *dir); !err.empty()) {
    throw FatalError("MySQL 配置错误",
                     Format("更新 MySQL 配置文件失败：\n\n%s\n\n请检查 %s 是否可读写。",
                            err.c_str(), ini.c_str()));
  }
  std::unique_ptr<platform::ServiceManager> own;
  platform::ServiceManager* services = env.services;
  if (!services) {
    own = std::make_unique<platform::RecordServiceManager>(*dir, *env.runner);
    services = own.get();
  }
  if (std::string err = StartMysqlService(*services, mysqld, ini); !err.empty()) {
    throw FatalError("MySQL 启动失败", "MySQL 服务启动失败：\n\n" + err);
  }
  for (int i = 0; i < 60; ++i) {
    env.sleep(1s);
    if (env.connect(cfg.host, cfg.port, 2s)) return;
  }
  throw FatalError("MySQL 启动超时",
                   Format("MySQL 服务已启动但无法在规定时间内响应。\n\n地址：%s\n\n请检查 my.ini "
                          "配置或端口是否被占用。",
                          address.c_str()));
}

bool ProbeRedis(const RedisConfig& cfg) {
  timeval connectLimit{5, 0};
  redisContext* c = redisConnectWithTimeout(cfg.host.c_str(), cfg.port, connectLimit);
  if (!c) return false;
  std::unique_ptr<redisContext, void (*)(redisContext*)> guard(c, redisFree);
  if (c->err) return false;
  timeval ioLimit{3, 0};
  redisSetTimeout(c, ioLimit);
  auto ok = [&](redisReply* r, bool wantPong) {
    bool good = r && r->type != REDIS_REPLY_ERROR &&
                (!wantPong || (r->type == REDIS_REPLY_STATUS && std::string(r->str) == "PONG"));
    if (r) freeReplyObject(r);
    return good;
  };
  if (!cfg.password.empty()) {
    auto* r = static_cast<redisReply*>(
        redisCommand(c, "AUTH %b", cfg.password.data(), cfg.password.size()));
    if (!ok(r, false)) return false;
  }
  if (cfg.database != 0) {
    auto* r = static_cast<redisReply*>(redisCommand(c, "SELECT %d", cfg.database));
    if (!ok(r, false)) return false;
  }
  return ok(static_cast<redisReply*>(redisCommand(c, "PING")), true);
}

bool PingMysql(const ConnOptions& conn, std::chrono::milliseconds limit) {
  MYSQL* m = mysql_init(nullptr);
  if (!m) return false;
  unsigned seconds = static_cast<unsigned>(std::max<long long>(1, (limit.count() + 999) / 1000));
  unsigned tcp = MYSQL_PROTOCOL_TCP;
  mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
  mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &seconds);
  mysql_options(m, MYSQL_OPT_PROTOCOL, &tcp);
  bool answered;
  if (mysql_real_connect(m, conn.host.c_str(), conn.user.c_str(), conn.password.c_str(), nullptr,
                         static_cast<unsigned>(conn.port), nullptr, 0)) {
    answered = mysql_ping(m) == 0;
  } else {
    // Client-side errors (2000-2999: refused, unreachable, lost) mean no server spoke; any
    // other error came from the server itself.
    unsigned err = mysql_errno(m);
    answered = err != 0 && (err < 2000 || err >= 3000);
  }
  mysql_close(m);
  return answered;
}

void EnsureRedis(const RedisConfig& cfg, BootstrapEnv& env) {
  env.WithDefaults();
  std::string address = platform::JoinHostPort(cfg.host, cfg.port);
  if (!env.redisProbe(cfg)) StartLocalRedis(address, cfg, env);
}

void StartLocalRedis(const std::string& address, const RedisConfig& cfg, BootstrapEnv& env) {
  env.WithDefaults();
  std::optional<std::string> dir = FindRedisDir(env);
  if (!dir) {
    throw FatalError(
        "Redis 服务缺失",
        "未找到 Redis 服务目录。\n\n请确保在程序同级目录下存在 Redis 文件夹，且其中包含 "
        "redis-server 和 redis.conf 文件。");
  }
  std::string program = Join(*dir, "redis-server");
  std::string conf = Join(*dir, "redis.conf");
  std::vector<std::string> missing;
  if (!platform::FileExists(program)) missing.push_back("redis-server");
  if (!platform::FileExists(conf)) missing.push_back("redis.conf");
  if (!missing.empty()) {
    throw FatalError("Redis 文件缺失",
                     "Redis 服务缺少以下必要文件：\n\n" + MissingList(missing) +
                         Format("\n请检查 Redis 目录（%s）是否完整。", dir->c_str()));
  }
  platform::StartOptions opts;
  opts.workDir = *dir;
  platform::StartResult started = env.runner->Start(platform::PrivateRedisCommand(program, conf, *dir), opts);
  if (!started.ok()) {
    throw FatalError("Redis 启动失败",
                     Format("Redis 服务启动失败：\n\n%s\n\n请检查 %s 是否可以正常运行。",
                            started.error.c_str(), program.c_str()));
  }
  for (int i = 0; i < 10; ++i) {
    env.sleep(500ms);
    if (env.redisProbe(cfg)) return;
  }
  throw FatalError("Redis 启动超时",
                   Format("Redis 服务已启动但无法在规定时间内响应。\n\n地址：%s\n\n请检查 "
                          "redis.conf 配置或端口是否被占用。",
                          address.c_str()));
}

ClientPath FindMysqlClientPath(const std::string& name) {
  BootstrapEnv env;
  env.exePath = platform::ExecutablePath();
  env.workDir = platform::WorkingDir();
  return FindMysqlClientPath(name, env);
}

ClientPath FindMysqlClientPath(const std::string& name, const BootstrapEnv& env) {
  std::optional<std::string> dir = FindMysqlDir(env);
  if (!dir) return {"", Format("未找到 MySQL 目录，无法定位 %s", name.c_str())};
  std::string path = Join(Join(*dir, "bin"), name);
  if (!platform::FileExists(path))
    return {"", Format("MySQL 客户端可执行文件不存在：%s", path.c_str())};
  return {path, ""};
}

void SetUpDal(const Config& config, BootstrapEnv& env) {
  env.WithDefaults();
  if (config.mysql) InitMysql(*config.mysql, env);
  if (config.mapper) {
    PoolOptions pool;
    pool.maxOpen = config.mapper->maxOpenConns;
    pool.maxIdle = config.mapper->maxIdleConns;
    pool.maxLifetime = std::chrono::hours(1);
    try {
      auto db = std::make_unique<Db>(config.mapper->conn, pool);
      db->Ping();
      SetDB(std::move(db));
    } catch (const std::exception& e) {
      throw FatalError("", e.what(), 2, false);
    }
  }
  if (config.redis) {
    const RedisConfig& r = *config.redis;
    EnsureRedis(r, env);
    RedisOptions opts;
    opts.host = r.host;
    opts.port = r.port;
    opts.database = r.database;
    opts.password = r.password;
    try {
      auto client = std::make_unique<RedisClient>(opts);
      client->Ping();
      SetRedis(std::move(client));
    } catch (const std::exception& e) {
      throw FatalError("Redis 连接失败",
                       Format("无法连接到 Redis 服务（%s）。\n\n错误信息：%s",
                              platform::JoinHostPort(r.host, r.port).c_str(), e.what()));
    }
  }
}

void InitDal(const Config& config) {
  static std::once_flag once;
  std::call_once(once, [&] {
    BootstrapEnv env;
    try {
      SetUpDal(config, env);
    } catch (const FatalError& f) {
      if (f.box) {
        notify::Error(f.title, f.text);
      } else {
        console::Print(f.text);
      }
      std::fflush(nullptr);
      _exit(f.status);
    }
  });
}

}  // namespace kv::dal
