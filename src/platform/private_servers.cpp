/*
 * Brings up the carried MySQL and Redis servers and starts them again when they end.
 * StartDependencies rewrites my.ini first, since mysqld reads it at its start, then passes each
 * server to StartServer and polls until both are ready or the deadline passes. StartServer gives a
 * server a Keeper that outlives the call: the child's waiter calls Ended, which schedules Again,
 * which calls Start, until a shutdown begins. These steps run on different threads, so the try
 * count and start time lie behind the Keeper's mutex, which is not held during a start or a pause.
 */
#include "platform/private_servers.h"

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/console_log.h"
#include "platform/mysql_ini.h"
#include "platform/net.h"
#include "platform/paths.h"

namespace kv::platform {

namespace {

namespace fs = std::filesystem;

std::string Join(const std::string& a, const std::string& b) { return (fs::path(a) / b).string(); }

std::string Absolute(const std::string& p) {
  std::error_code ec;
  fs::path abs = fs::absolute(p, ec);
  return ec ? p : abs.string();
}

bool HasServerFolders(const std::string& dir) {
  return Exists(Join(dir, "MySql")) || Exists(Join(dir, "Redis"));
}

// The three pointers must refer to string literals: a Keeper goes on using the tag long after the
// Server itself is gone.
struct Server {
  const char* tag;      // "MySQL", "Redis"
  const char* folder;   // "MySql", "Redis"
  const char* program;  // file name of the server program
  std::string programPath;
  std::string argument;  // the one argument: where the configuration lies
  int port;
};

// Strips one pair of equal quotes, so "a b" in double quotes gives a b. A single quote character
// on its own is too short to be a pair and stays.
std::string Unquote(std::string v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// The last `dir` and `dbfilename` of a Redis configuration file; Redis takes the last one too.
void ReadSnapshotPlace(const std::string& conf, std::string& dir, std::string& file) {
  std::string text;
  // An unreadable file leaves both outputs as they were, so the caller's defaults hold.
  if (!dal::ReadTextFile(conf, text).empty()) return;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    std::size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos || line[b] == '#') continue;
    std::size_t e = line.find_last_not_of(" \t\r");
    line = line.substr(b, e - b + 1);
    std::size_t sp = line.find_first_of(" \t");
    if (sp == std::string::npos) continue;
    std::string key = line.substr(0, sp);
    for (auto& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The blanks at the line's end are already cut off, so something other than a blank must
    // follow sp and the search cannot fail.
    std::string value = Unquote(line.substr(line.find_first_not_of(" \t", sp)));
    if (key == "dir") dir = value;
    if (key == "dbfilename") file = value;
  }
}

using Clock = std::chrono::steady_clock;

// Watches one started child: when it ends while the program runs, one line names it and it is
// started again after a growing pause. Lives as long as its child's waiter may call it.
class Keeper : public std::enable_shared_from_this<Keeper> {
 public:
  // The runner is held by reference, so one passed in the settings must outlive the Keeper, which
  // waiter and pause threads can keep alive after StartDependencies returns.
  Keeper(const Server& s, std::function<std::vector<std::string>()> command,
         const DependencySettings& st)
      : tag_(s.tag), command_(std::move(command)), runner_(st.runner ? *st.runner : SystemRunner()),
        now_(st.now ? st.now : [] { return Clock::now(); }), later_(st.later) {
    if (!later_) {
      later_ = [](std::chrono::milliseconds pause, std::function<void()> run) {
        try {
          std::thread([pause, run = std::move(run)] {
            std::this_thread::sleep_for(pause);
            run();
          }).detach();
        } catch (const std::system_error&) {
        }
      };
    }
  }

  StartResult Start() {
    StartOptions opts;
    opts.record = true;
    // The callback owns a share of the Keeper, which keeps it alive after StartServer drops its
    // own. This needs an object already held by a shared_ptr, hence make_shared there.
    auto keep = shared_from_this();
    opts.onExit = [keep](const std::string& how) { keep->Ended(how); };
    {
      std::lock_guard<std::mutex> g(mu_);
      // Set before the child starts, because a short-lived child can reach Ended on the waiter's
      // thread before runner_.Start returns.
      startedAt_ = now_();
    }
    return runner_.Start(command_(), opts);
  }

  void Ended(const std::string& how) {
    if (ShuttingDown()) return;
    int n;
    {
      std::lock_guard<std::mutex> g(mu_);
      // Two quick ends give n = 1 and 2, so pauses of 1 and 5 seconds. If the next run lasts 60
      // seconds or more, the count drops to 0 and its end waits 1 second again.
      if (now_() - startedAt_ >= kRestartStableAfter) tries_ = 0;
      n = ++tries_;
    }
    auto pause = RestartPause(n);
    console::Printf("  [%s] 已退出（%s），%lld 毫秒后重新启动（第 %d 次）。\n", tag_, how.c_str(),
                    static_cast<long long>(pause.count()), n);
    auto keep = shared_from_this();
    later_(pause, [keep] { keep->Again(); });
  }

 private:
  void Again() {
    // A shutdown may have begun during the pause.
    if (ShuttingDown()) return;
    StartResult r = Start();
    // A restart that raced with the shutdown began after the children were signalled.
    if (r.ok() && ShuttingDown()) kill(-r.pid, SIGTERM);
    if (r.ok()) return;
    console::Printf("  [%s] 重新启动失败：%s\n", tag_, r.error.c_str());
    int n;
    {
      std::lock_guard<std::mutex> g(mu_);
      // A failed start has no running time to judge, so the count just goes on: one end (n = 1)
      // and one failed restart (n = 2) lead to a pause of 5 seconds.
      n = ++tries_;
    }
    auto keep = shared_from_this();
    later_(RestartPause(n), [keep] { keep->Again(); });
  }

  const char* tag_;
  std::function<std::vector<std::string>()> command_;  // made afresh for every start
  ProcessRunner& runner_;
  std::function<Clock::time_point()> now_;
  std::function<void(std::chrono::milliseconds, std::function<void()>)> later_;
  std::mutex mu_;
  int tries_ = 0;
  Clock::time_point startedAt_{};
};

void StartServer(const Server& s, const DependencySettings& st,
                 const std::function<bool(int)>& portOpen) {
  if (!Exists(s.programPath)) {
    console::Printf("  [%s] 未找到 %s，已跳过（请确认 %s 目录完整）", s.tag, s.program, s.folder);
    return;
  }
  // A server that already answers here gets no Keeper, so it is neither watched nor started again.
  if (portOpen(s.port)) {
    console::Printf("  [%s] 端口 %d 已被占用，视为已在运行，跳过启动。\n", s.tag, s.port);
    return;
  }
  // Redis's command removes its snapshot file each time it is made, so a restart never
  // loads sessions or answers that a snapshot kept.
  const bool redis = std::string(s.tag) == "Redis";
  // The strings are captured by value because the Keeper calls this for later restarts, when `s`
  // no longer exists.
  auto command = [program = s.programPath, argument = s.argument, redis] {
    if (redis) return PrivateRedisCommand(program, argument, "");
    return std::vector<std::string>{program, argument};
  };
  auto keeper = std::make_shared<Keeper>(s, command, st);
  StartResult r = keeper->Start();
  // A failed first start is not retried; only Ended and Again schedule another one.
  if (!r.ok()) {
    console::Printf("  [%s] 启动失败：%s（若已运行可忽略）\n", s.tag, r.error.c_str());
    return;
  }
  console::Printf("  [%s] 已启动成功（端口 %d）。\n", s.tag, s.port);
}

}  // namespace

std::string DependencyBase(const std::optional<std::string>& exePath,
                           const std::optional<std::string>& workDir) {
  if (!exePath) return ".";
  std::string exeDir = fs::path(*exePath).parent_path().string();
  if (HasServerFolders(exeDir)) return exeDir;
  if (workDir && HasServerFolders(*workDir)) return *workDir;
  return exeDir;
}

void PrepareMyIni(const std::string& base) {
  std::string mysqlDir = Join(base, "MySql");
  std::string iniPath = Join(mysqlDir, "my.ini");
  std::string text;
  if (std::string err = dal::ReadTextFile(iniPath, text); !err.empty()) {
    console::Printf("读取 my.ini 失败（MySQL 可能无法启动）：%s", err.c_str());
    return;
  }
  std::string baseValue = dal::ToSlash(mysqlDir);
  std::string dataValue = dal::ToSlash(Join(mysqlDir, "data"));
  // For the base "/opt/app" the lines become "basedir = /opt/app/MySql" and "datadir =
  // /opt/app/MySql/data".
  text =
      dal::ReplaceIniLines(dal::ReplaceIniLines(text, "basedir", baseValue), "datadir", dataValue);
  if (std::string err = dal::WriteTextFile(iniPath, text, 0644); !err.empty()) {
    console::Printf("写入 my.ini 失败（MySQL 可能无法启动）：%s", err.c_str());
  }
}

std::vector<std::string> PrivateRedisCommand(const std::string& program, const std::string& conf,
                                             const std::string& workDir) {
  std::string dir = ".", file = "dump.rdb";
  ReadSnapshotPlace(conf, dir, file);
  // StartServer passes no folder and sets none for the child, so a relative `dir` is resolved
  // against the working folder that Redis inherits. With "dir data" and the working folder
  // "/opt/app", the file removed is "/opt/app/data/dump.rdb".
  fs::path base = workDir.empty() ? fs::current_path() : fs::path(workDir);
  fs::path dump = fs::path(dir).is_absolute() ? fs::path(dir) : base / dir;
  std::error_code ec;
  fs::remove(dump / file, ec);
  return {program, conf, "--save", "", "--appendonly", "no"};
}

std::chrono::milliseconds RestartPause(int n) {
  using namespace std::chrono_literals;
  switch (n) {
    case 1:
      return 1s;
    case 2:
      return 5s;
    case 3:
      return 15s;
    // Also reached by 0 and negative numbers.
    default:
      return 30s;
  }
}

bool IsPortOpen(int port) { return CanConnect("127.0.0.1", port, std::chrono::milliseconds(500)); }

void StartDependencies(const DependencySettings& st) {
  auto portOpen = st.portOpen ? st.portOpen : IsPortOpen;
  auto sleep =
      st.sleep ? st.sleep : [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  auto now = st.now ? st.now : [] { return Clock::now(); };
  const std::string line50(50, '=');
  const std::string dash50(50, '-');

  console::Print(line50);
  console::Print(" 澜岫人事档案管理系统启动中 ...");
  console::Print(line50);

  console::Print("【1/3】正在写入 MySQL 配置 ...");
  PrepareMyIni(st.base);

  // The values follow the field order of Server. A program path under the base "." still contains
  // a slash, so LookPath checks that very file instead of searching PATH.
  Server mysql{"MySQL",
               "MySql",
               "mysqld",
               Join(st.base, "MySql/bin/mysqld"),
               "--defaults-file=" + Absolute(Join(st.base, "MySql/my.ini")),
               st.mysqlPort};
  Server redis{"Redis",
               "Redis",
               "redis-server",
               Join(st.base, "Redis/redis-server"),
               Absolute(Join(st.base, "Redis/redis.conf")),
               st.redisPort};

  console::Print("【2/3】正在启动 MySQL ...");
  StartServer(mysql, st, portOpen);
  console::Print("【3/3】正在启动 Redis ...");
  StartServer(redis, st, portOpen);

  if (!Exists(mysql.programPath) && !Exists(redis.programPath)) {
    console::Print(dash50);
    console::Print("未内置 MySQL / Redis，跳过初始化等待（请确保已自行启动）。");
    return;
  }
  console::Print(dash50);
  console::Print("正在等待 MySQL / Redis 完成初始化（约 10 秒）...");
  // Until both answer, at most `wait`: what follows is the same whether they answered or the
  // time ran out (the bootstrap then decides whether they can be reached).
  auto ready = st.ready ? st.ready : [&] { return portOpen(st.mysqlPort) && portOpen(st.redisPort); };
  const Clock::time_point deadline = now() + st.wait;
  // Readiness is asked before the clock, so servers that already answer cost no sleep, and even a
  // wait of 0 asks once.
  while (!ready()) {
    Clock::time_point t = now();
    if (t >= deadline) break;
    // The last sleep is cut to the time left: with 30 ms to go and a poll interval of 100 ms it
    // lasts 30 ms. Rounding up turns a rest of 0.4 ms into 1 ms; rounding down would give 0 and
    // spin until the deadline.
    sleep(std::min<std::chrono::milliseconds>(
        st.pollEvery, std::chrono::ceil<std::chrono::milliseconds>(deadline - t)));
  }
  console::Print("数据库初始化完成。");
}

}  // namespace kv::platform
