#include "platform/private_servers.h"

#include <cctype>
#include <filesystem>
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

struct Server {
  const char* tag;      // "MySQL", "Redis"
  const char* folder;   // "MySql", "Redis"
  const char* program;  // file name of the server program
  std::string programPath;
  std::string argument;  // the one argument: where the configuration lies
  int port;
};

std::string Unquote(std::string v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

// The last `dir` and `dbfilename` of a Redis configuration file; Redis takes the last one too.
void ReadSnapshotPlace(const std::string& conf, std::string& dir, std::string& file) {
  std::string text;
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
    std::string value = Unquote(line.substr(line.find_first_not_of(" \t", sp)));
    if (key == "dir") dir = value;
    if (key == "dbfilename") file = value;
  }
}

void StartServer(const Server& s, ProcessRunner& runner, const std::function<bool(int)>& portOpen) {
  if (!Exists(s.programPath)) {
    console::Printf("  [%s] 未找到 %s，已跳过（请确认 %s 目录完整）", s.tag, s.program, s.folder);
    return;
  }
  if (portOpen(s.port)) {
    console::Printf("  [%s] 端口 %d 已被占用，视为已在运行，跳过启动。\n", s.tag, s.port);
    return;
  }
  StartOptions opts;
  opts.record = true;
  std::vector<std::string> argv = {s.programPath, s.argument};
  if (std::string(s.tag) == "Redis") argv = PrivateRedisCommand(s.programPath, s.argument, "");
  StartResult r = runner.Start(argv, opts);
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
  fs::path base = workDir.empty() ? fs::current_path() : fs::path(workDir);
  fs::path dump = fs::path(dir).is_absolute() ? fs::path(dir) : base / dir;
  std::error_code ec;
  fs::remove(dump / file, ec);
  return {program, conf, "--save", "", "--appendonly", "no"};
}

bool IsPortOpen(int port) { return CanConnect("127.0.0.1", port, std::chrono::milliseconds(500)); }

void StartDependencies(const DependencySettings& st) {
  ProcessRunner& runner = st.runner ? *st.runner : SystemRunner();
  auto portOpen = st.portOpen ? st.portOpen : IsPortOpen;
  auto sleep =
      st.sleep ? st.sleep : [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  const std::string line50(50, '=');
  const std::string dash50(50, '-');

  console::Print(line50);
  console::Print(" 澜岫人事档案管理系统启动中 ...");
  console::Print(line50);

  console::Print("【1/3】正在写入 MySQL 配置 ...");
  PrepareMyIni(st.base);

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
  StartServer(mysql, runner, portOpen);
  console::Print("【3/3】正在启动 Redis ...");
  StartServer(redis, runner, portOpen);

  if (!Exists(mysql.programPath) && !Exists(redis.programPath)) {
    console::Print(dash50);
    console::Print("未内置 MySQL / Redis，跳过初始化等待（请确保已自行启动）。");
    return;
  }
  console::Print(dash50);
  console::Print("正在等待 MySQL / Redis 完成初始化（约 10 秒）...");
  sleep(st.wait);
  console::Print("数据库初始化完成。");
}

}  // namespace kv::platform
