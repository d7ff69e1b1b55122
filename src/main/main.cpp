// The server's entry: brings up everything in order and serves until the process ends.

#include <curl/curl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "app/middleware/cors.h"
#include "app/router/router.h"
#include "app/service/database/database_backup_service.h"
#include "app/service/database/database_restore_service.h"
#include "app/service/database/leftovers.h"
#include "common/upload/temp_files.h"
#include "config/config.h"
#include "framework/dal/bootstrap.h"
#include "framework/web/app_engine.h"
#include "platform/browser.h"
#include "platform/console_log.h"
#include "platform/host.h"
#include "platform/paths.h"
#include "platform/private_servers.h"
#include "platform/process.h"
#include "platform/public_address.h"
#include "platform/signals.h"

namespace {

using namespace kv;
using namespace std::chrono_literals;

// Ends at once, as every exit path of the program does: no destructor runs while other threads
// still use the shared handles. Children bound to the program end with it.
[[noreturn]] void Exit(int status) {
  std::fflush(nullptr);
  _exit(status);
}

// The longest wait for the private servers. KVRSDA_DEPENDENCY_WAIT_MS changes it for the tests
// that start this executable; nothing else sets it.
std::chrono::milliseconds DependencyWait() {
  if (const char* v = std::getenv("KVRSDA_DEPENDENCY_WAIT_MS"); v && *v) {
    char* end = nullptr;
    long ms = std::strtol(v, &end, 10);
    if (end && *end == '\0' && ms >= 0) return std::chrono::milliseconds(ms);
  }
  return 8s;
}

// KVRSDA_RESTORE_SWAP_PAUSE_MS holds a restore between its load and its swap, so that the
// tests that start this executable can kill it there; nothing else sets it.
void PauseRestoresBeforeTheSwap() {
  const char* v = std::getenv("KVRSDA_RESTORE_SWAP_PAUSE_MS");
  if (!v || !*v) return;
  char* end = nullptr;
  long ms = std::strtol(v, &end, 10);
  if (!end || *end != '\0' || ms <= 0) return;
  service::database::SetBeforeSwapHook(
      [ms](const std::string&) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); });
}

dal::Config DalConfig(const config::Config& c) {
  dal::Config d;
  dal::MapperConfig m;
  m.conn.host = c.mysql.host;
  m.conn.port = c.mysql.port;
  m.conn.user = c.mysql.username;
  m.conn.password = c.mysql.password;
  m.conn.database = c.mysql.database;
  m.conn.charset = c.mysql.charset;
  m.maxOpenConns = c.mysql.maxOpenConns;
  m.maxIdleConns = c.mysql.maxIdleConns;
  d.mapper = m;
  d.mysql = dal::MysqlConfig{c.mysql.host, c.mysql.port};
  d.redis = dal::RedisConfig{c.redis.host, c.redis.port, c.redis.database, c.redis.password};
  return d;
}

void BrowserTask(std::string url) {
  std::this_thread::sleep_for(800ms);
  std::string err = platform::OpenBrowser(url);
  if (!err.empty()) {
    console::Printf("自动打开浏览器失败，请手动访问 %s\n", url.c_str());
  } else {
    console::Printf("已自动打开浏览器：%s\n", url.c_str());
  }
}

}  // namespace

int main() {
  // Before any thread exists, so that only the signal watcher ever receives the stop signals.
  platform::BlockStopSignals();
  curl_global_init(CURL_GLOBAL_DEFAULT);
  config::LoadOrExit();
  const config::Config& cfg = config::Data;

  // Nothing here needs root, so no elevated relaunch is ever needed.
  if (!platform::IsAdmin()) Exit(0);

  platform::SetupJob();
  platform::StartSignalWatcher(platform::ShutdownChildren);

  platform::DependencySettings deps;
  deps.mysqlPort = cfg.mysql.port;
  deps.redisPort = cfg.redis.port;
  deps.base = platform::DependencyBase(platform::ExecutablePath(), platform::WorkingDir());
  deps.wait = DependencyWait();
  const dal::Config dalConfig = DalConfig(cfg);
  // The wait ends once the database server answers a ping and Redis a PING.
  deps.ready = [&dalConfig] {
    return dal::PingMysql(dalConfig.mapper->conn, 1s) && dal::ProbeRedis(*dalConfig.redis);
  };
  platform::StartDependencies(deps);

dal::InitDal(dalConfig);
  service::database::RemoveLeftovers(dal::DB());
  PauseRestoresBeforeTheSwap();

  std::unique_ptr<web::Engine> engine;
  try {
    engine = web::BuildEngine(cfg, router::Register, {middleware::Cors});
  } catch (const std::exception& e) {
    console::Print(e.what());
    Exit(2);
  }

  service::database::NewDatabaseBackupService(dal::DB()).InitAutoBackup();
  upload::StartTemporaryUploadSweeper(web::SpoolFolder(cfg));

  const std::string listenAddr = ":" + std::to_string(cfg.server.port);
  // Every interface: the IPv6 wildcard also takes IPv4 where the system allows both.
  if (!engine->Bind("::", cfg.server.port) && !engine->Bind("0.0.0.0", cfg.server.port)) {
    console::Printf(
        "端口 %s 被占用，无法启动。请关闭占用该端口的程序，或修改 application.yaml 中的 "
        "server.port 后重试。",
        listenAddr.c_str());
    Exit(1);
  }

  auto wide = std::make_shared<platform::TextSlot>();
  platform::StartPublicAddressTask(cfg.kvsoft.domain, cfg.kvsoft.ssl, listenAddr,
                                   cfg.services.publicIpUrls, wide);

  const std::string localAddr = "http://localhost" + listenAddr;
  console::Print(std::string(50, '-'));
  console::Print("所有服务已就绪：");
  console::Printf("  • 本机访问地址 : %s\n", localAddr.c_str());
  console::Printf("  • 局域网访问   : http://<本机IP>%s\n", listenAddr.c_str());
  console::Print(platform::WideAreaLine(wide->WaitFor(1s), listenAddr));
  console::Print("正在自动打开浏览器 ...");
  console::Print("【提示】不支持 IE 浏览器，请使用 Chrome、Edge、Firefox 等现代浏览器");

  try {
    std::thread(BrowserTask, localAddr).detach();
  } catch (const std::system_error&) {
    console::Printf("自动打开浏览器失败，请手动访问 %s\n", localAddr.c_str());
  }

  console::Printf("服务启动成功，正在监听 %s\n", listenAddr.c_str());
  console::Print(std::string(50, '='));
  console::Print("【重要提示】请勿关闭此窗口！");
  console::Print("关闭此窗口将自动停止 MySQL / Redis，系统将立即停止服务。");
  console::Print("如需停止系统，直接关闭此窗口即可。");
  console::Print(std::string(50, '='));

  if (!engine->Serve()) {
    console::Printf("服务运行失败: %s", std::strerror(errno));
    Exit(1);
  }
  Exit(1);  // serving only returns on failure
}
