// The built executable, started in a temporary runtime folder: its console lines, its exit
// statuses and the fate of its children.
//
// KVRSDA_DEPENDENCY_WAIT_MS shortens the fixed wait for the private servers; a fake xdg-open on
// PATH records the address the browser would get.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <hiredis/hiredis.h>

#include "common/password/password.h"
#include "config/config.h"
#include "framework/dal/db.h"
#include "platform/private_server_fixture.h"

#ifndef KVRSDA_EXE
#error "KVRSDA_EXE must name the built executable"
#endif

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kvhost::Eventually;
using kvhost::PrivateServers;
using kvhost::ReadFile;
using kvhost::WriteFile;

struct Ports {
  int http = 0;
  int mysql = 0;
  int redis = 0;
};

// A runtime folder with the executable and its application.yaml; with `layout` false only the
// fake browser opener (bin/xdg-open), for a folder that scripts/setup-runtime.sh lays out.
class Runtime {
 public:
  explicit Runtime(const Ports& ports, const std::string& name = "kvbb", bool layout = true)
      : ports_(ports) {
    dir_ = kvhost::MakeTempDir(name.c_str());
    if (layout) {
      std::error_code ec;
      fs::create_hard_link(KVRSDA_EXE, dir_ + "/kvrsda", ec);
      if (ec) fs::copy_file(KVRSDA_EXE, dir_ + "/kvrsda");
      for (const char* d : {"upFiles", "tempPic", "temp"}) fs::create_directories(dir_ + "/" + d);
      WriteFile(dir_ + "/application.yaml", Yaml());
    }
    fs::create_directories(dir_ + "/bin");
    WriteFile(dir_ + "/bin/xdg-open", "#!/bin/sh\necho \"$@\" >> " + dir_ + "/browser.log\n");
    fs::permissions(dir_ + "/bin/xdg-open", fs::perms::owner_all);
  }
  ~Runtime() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      Wait(5s);
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::string Yaml() const {
    return "kvsoft:\n  name: kvbb" + std::to_string(getpid()) +
           "\n  domain: \"\"\n  ssl: false\n  upFilesPath: upFiles/\n  tempPath: temp/\n"
           "  tempPicPath: tempPic/\n"
           "server:\n  port: " +
           std::to_string(ports_.http) + "\n  mode: " + mode +
           "\n"
           "mysql:\n  host: 127.0.0.1\n  port: " +
           std::to_string(ports_.mysql) + "\n  database: mysql\n  username: " + mysqlUser +
           "\n  password: \"\"\n  charset: utf8mb4\n"
           "  maxIdleConns: 2\n  maxOpenConns: 10\n"
           "redis:\n  host: 127.0.0.1\n  port: " +
           std::to_string(ports_.redis) +
           "\n  database: 0\n  password: \"\"\n"
           "token:\n  header: Authorization\n  secret: blackbox-test-secret\n  expireTime: 30\n"
           "user:\n  password:\n    maxRetryCount: 5\n    lockTime: 10\n";
  }

  // Starts the executable in the folder; `browser` puts the fake xdg-open on PATH.
  void Start(bool browser = true, const std::string& waitMs = "0") {
    std::string path = browser ? dir_ + "/bin" : dir_ + "/temp";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string s = *e;
      if (s.rfind("PATH=", 0) == 0 || s.rfind("KVRSDA_", 0) == 0) continue;
      env.push_back(s);
    }
    env.push_back("PATH=" + path);
    env.push_back("KVRSDA_DEPENDENCY_WAIT_MS=" + waitMs);
    for (const auto& e : extraEnv) env.push_back(e);
    std::vector<char*> envp;
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string exe = dir_ + "/kvrsda";
    std::string err = dir_ + "/stderr.log";
    exited_ = false;
    WriteFile(err, "");  // a restart must not find the lines of the run before
    pid_ = fork();
    if (pid_ == 0) {
      // Ends with the test binary, whatever ends it.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (chdir(dir_.c_str()) != 0) _exit(120);
      int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(fd, 2);
      char* argv[] = {exe.data(), nullptr};
      execve(exe.c_str(), argv, envp.data());
      _exit(121);
    }
  }

  // The exit status as waitpid gives it, once the program ended within `limit`.
  std::optional<int> Wait(std::chrono::milliseconds limit) {
    if (exited_) return status_;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        exited_ = true;
        status_ = st;
        return st;
      }
      std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
  }

  // The console lines without their time prefix; every line must carry one.
  std::vector<std::string> Lines() const {
    static const std::regex prefix(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )");
    std::vector<std::string> out;
    std::string text = ReadFile(dir_ + "/stderr.log");
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      if (std::regex_search(line, prefix)) {
        out.push_back(line.substr(20));
      } else {
        out.push_back("<no time prefix> " + line);
      }
      start = end + 1;
    }
    return out;
  }

  bool HasLine(const std::string& line) const {
    auto lines = Lines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  bool WaitForLine(const std::string& line, std::chrono::milliseconds limit) {
    return Eventually([&] { return HasLine(line) || Wait(0ms).has_value(); }, limit) &&
           HasLine(line);
  }

  std::string Log() const { return ReadFile(dir_ + "/stderr.log"); }
  void SetPorts(const Ports& p) {
    ports_ = p;
    WriteFile(dir_ + "/application.yaml", Yaml());
  }
  const Ports& ports() const { return ports_; }
  void Rewrite() { WriteFile(dir_ + "/application.yaml", Yaml()); }

  std::string mysqlUser = "root";
  std::string mode = "release";
  std::vector<std::string> extraEnv;  // further KVRSDA_ entries for the program
  const std::string& dir() const { return dir_; }
  pid_t pid() const { return pid_; }

 private:
  Ports ports_;
  std::string dir_;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
};

std::optional<Ports> SharedServers() {
  const char* m = std::getenv("KV_TEST_MYSQL_PORT");
  const char* r = std::getenv("KV_TEST_REDIS_PORT");
  if (!m || !r) return std::nullopt;
  return Ports{kvhost::FreePort(), std::atoi(m), std::atoi(r)};
}

int ExitCode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status); }

// Whether every one of `children` has ended (a zombie or gone) within `limit`.
bool AllEndWithin(const std::vector<pid_t>& children, std::chrono::milliseconds limit) {
  return Eventually(
      [&] { return std::all_of(children.begin(), children.end(), PrivateServers::Zombie); }, limit);
}

std::vector<std::string> StartupLines(const std::string& dir, int port) {
  const std::string p = ":" + std::to_string(port);
  return {std::string(50, '='),
          " 澜岫人事档案管理系统启动中 ...",
          std::string(50, '='),
          "【1/3】正在写入 MySQL 配置 ...",
          "读取 my.ini 失败（MySQL 可能无法启动）：open " + dir +
              "/MySql/my.ini: no such file or directory",
          "【2/3】正在启动 MySQL ...",
          "  [MySQL] 未找到 mysqld，已跳过（请确认 MySql 目录完整）",
          "【3/3】正在启动 Redis ...",
          "  [Redis] 未找到 redis-server，已跳过（请确认 Redis 目录完整）",
          std::string(50, '-'),
          "未内置 MySQL / Redis，跳过初始化等待（请确保已自行启动）。",
          std::string(50, '-'),
          "所有服务已就绪：",
          "  • 本机访问地址 : http://localhost" + p,
          "  • 局域网访问   : http://<本机IP>" + p,
          "  • 广域网访问   : http://<公网IP>" + p + "（需公网IP映射到本机）",
          "正在自动打开浏览器 ...",
          "【提示】不支持 IE 浏览器，请使用 Chrome、Edge、Firefox 等现代浏览器",
          "服务启动成功，正在监听 " + p,
          std::string(50, '='),
          "【重要提示】请勿关闭此窗口！",
          "关闭此窗口将自动停止 MySQL / Redis，系统将立即停止服务。",
          "如需停止系统，直接关闭此窗口即可。",
          std::string(50, '=')};
}

TEST(Executable, ServesPrintsItsAddressesAndOpensTheBrowser) {
  auto ports = SharedServers();
  if (!ports) GTEST_SKIP() << "needs scripts/test-env.sh";
  for (bool browser : {true, false}) {
    Runtime rt(*ports);
    rt.Start(browser);
    const std::string local = "http://localhost:" + std::to_string(ports->http);
    const std::string last =
        browser ? "已自动打开浏览器：" + local : "自动打开浏览器失败，请手动访问 " + local;
    ASSERT_TRUE(rt.WaitForLine(last, 20s)) << rt.Log();

    std::vector<std::string> want = StartupLines(rt.dir(), ports->http);
    want.push_back(last);
    EXPECT_EQ(rt.Lines(), want);
    if (browser) {
      // The opener runs on its own, not waited for: give it a moment to write its line.
      EXPECT_TRUE(Eventually([&] { return ReadFile(rt.dir() + "/browser.log") == local + "\n"; }, 5s))
          << ReadFile(rt.dir() + "/browser.log");
    }

    httplib::Client client("127.0.0.1", ports->http);
    auto res = client.Get("/");
    ASSERT_TRUE(res) << "serving goes on";
    EXPECT_EQ(res->status, 200);

    kill(rt.pid(), SIGTERM);
    auto st = rt.Wait(5s);
    ASSERT_TRUE(st.has_value());
    EXPECT_EQ(ExitCode(*st), 0);
  }
}

TEST(Executable, TakenPortEndsWithStatusOneBeforeTheReadyLines) {
  auto ports = SharedServers();
  if (!ports) GTEST_SKIP() << "needs scripts/test-env.sh";
  int holder = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(ports->http));
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(holder, 1), 0);

  Runtime rt(*ports);
  rt.Start();
  auto st = rt.Wait(20s);
  close(holder);
  ASSERT_TRUE(st.has_value()) << rt.Log();
  EXPECT_EQ(ExitCode(*st), 1);
  auto lines = rt.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "端口 :" + std::to_string(ports->http) +
                              " 被占用，无法启动。请关闭占用该端口的程序，或修改 application.yaml "
                              "中的 server.port 后重试。");
  EXPECT_FALSE(rt.HasLine("所有服务已就绪："));
}

TEST(Executable, BootstrapFailuresEndTheProgram) {
  struct Case {
    const char* name;
    bool needsServers;
    bool mysqlUp, redisUp;
    std::string user, mode;
    int want;
    std::vector<std::string> tail;  // the last lines; a final "*" matches any rest of the line
    std::function<std::string(const std::string&)> yaml = nullptr;  // edits application.yaml
  };
  auto replace = [](std::string from, std::string to) {
    return [from, to](const std::string& text) {
      std::string out = text;
      std::size_t at = out.find(from);
      if (at == std::string::npos) throw std::logic_error("not in application.yaml: " + from);
      return out.replace(at, from.size(), to);
    };
  };
  const std::vector<Case> cases = {
      {"MySQL unreachable, no private folder",
       false,
       false,
       false,
       "root",
       "release",
       1,
       {"MySQL 服务缺失", "未找到 MySQL 服务目录。",
        "请确保在程序同级目录下存在 MySql 文件夹，且其中包含 mysqld 和 my.ini 文件。"}},
      {"account refused", true, true, true, "kv_no_such_user", "release", 2, {"*"}},
      {"Redis unreachable, no private folder",
       true,
       true,
       false,
       "root",
       "release",
       1,
       {"Redis 服务缺失", "未找到 Redis 服务目录。",
        "请确保在程序同级目录下存在 Redis 文件夹，且其中包含 redis-server 和 redis.conf 文件。"}},
      {"unknown run mode", true, true, true, "root", "fast", 2, {"*"}},
      {"malformed application.yaml", false, false, false, "root", "release", 2,
       {"解析配置文件失败: *"}, replace("server:\n  port: ", "server:\n  port: [")},
      {"port written as a word", false, false, false, "root", "release", 2,
       {"解析配置文件失败: *"}, replace("server:\n  port: ", "server:\n  port: eighty")},
      {"empty token secret", true, true, true, "root", "release", 2,
       {"配置项 token.secret 为空：请在 application.yaml 中设置令牌签名密钥"},
       replace("secret: blackbox-test-secret", "secret: \"\"")},
  };
  auto shared = SharedServers();
  for (const auto& c : cases) {
    if (c.needsServers && !shared) continue;
    Ports ports{kvhost::FreePort(), kvhost::FreePort(), kvhost::FreePort()};
    if (c.mysqlUp) ports.mysql = shared->mysql;
    if (c.redisUp) ports.redis = shared->redis;
    Runtime rt(ports);
    rt.mysqlUser = c.user;
    rt.mode = c.mode;
    rt.Rewrite();
    if (c.yaml) WriteFile(rt.dir() + "/application.yaml", c.yaml(rt.Yaml()));
    rt.Start();
    auto st = rt.Wait(20s);
    ASSERT_TRUE(st.has_value()) << c.name << rt.Log();
    EXPECT_EQ(ExitCode(*st), c.want) << c.name << rt.Log();
    auto lines = rt.Lines();
    ASSERT_GE(lines.size(), c.tail.size()) << c.name;
    for (std::size_t i = 0; i < c.tail.size(); ++i) {
      const std::string& got = lines[lines.size() - c.tail.size() + i];
      EXPECT_EQ(got.rfind("<no time prefix>", 0), std::string::npos) << c.name << ": " << got;
      const std::string& want = c.tail[i];
      if (!want.empty() && want.back() == '*') {
        EXPECT_EQ(got.rfind(want.substr(0, want.size() - 1), 0), 0u) << c.name << ": " << got;
      } else {
        EXPECT_EQ(got, want) << c.name;
      }
    }
    if (c.user != "root") {
      EXPECT_NE(rt.Log().find(c.user), std::string::npos) << "the driver's error: " << rt.Log();
    }
    EXPECT_FALSE(rt.HasLine("所有服务已就绪：")) << c.name;
  }
}

// The children are the program's own mysqld and redis-server from its runtime folder.
std::vector<pid_t> ChildrenOf(pid_t parent, const std::string& base) {
  std::vector<pid_t> out;
  for (pid_t pid : PrivateServers::ProcessesUnder(base)) {
    std::string status = ReadFile("/proc/" + std::to_string(pid) + "/status");
    if (status.find("\nPPid:\t" + std::to_string(parent) + "\n") != std::string::npos) {
      out.push_back(pid);
    }
  }
  return out;
}

TEST(Executable, ChildrenEndWithTheProgramHoweverItEnds) {
  struct Case {
    const char* name;
    int signal;
    bool duringWait;  // sent while the program waits for its private servers
    int want;         // ExitCode
  };
  const std::vector<Case> cases = {
      {"SIGTERM", SIGTERM, false, 0},
      {"SIGINT", SIGINT, false, 0},
      {"SIGHUP", SIGHUP, false, 0},
      {"SIGKILL", SIGKILL, false, -SIGKILL},
      {"SIGINT while waiting", SIGINT, true, 0},
  };
  struct Run {
    std::unique_ptr<Runtime> rt;
    std::unique_ptr<PrivateServers> servers;  // laid out beside the executable
  };
  // All of them at once: each waits for its own private servers.
  std::vector<Run> runs;
  for (const auto& c : cases) {
    Run r;
    Ports ports{kvhost::FreePort(), kvhost::FreePort(), kvhost::FreePort()};
    r.rt = std::make_unique<Runtime>(ports, "kvbbc");
    r.servers = std::make_unique<PrivateServers>(true, true, "", r.rt->dir());
    // The wait lasts while the servers do not answer: for the case sent during it, the
    // program asks for MySQL on a port where its private server does not listen.
    r.rt->SetPorts({ports.http, c.duringWait ? kvhost::FreePort() : r.servers->mysqlPort,
                    r.servers->redisPort});
    r.rt->Start(true, c.duringWait ? "60000" : "6000");
    runs.push_back(std::move(r));
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Case& c = cases[i];
    Runtime& rt = *runs[i].rt;
    if (c.duringWait) {
      ASSERT_TRUE(rt.WaitForLine("正在等待 MySQL / Redis 完成初始化（约 10 秒）...", 30s))
          << c.name << rt.Log();
    } else {
      ASSERT_TRUE(rt.WaitForLine("服务启动成功，正在监听 :" + std::to_string(rt.ports().http), 30s))
          << c.name << rt.Log();
    }
    std::vector<pid_t> children;
    ASSERT_TRUE(
        Eventually([&] { return (children = ChildrenOf(rt.pid(), rt.dir())).size() == 2; }, 5s))
        << c.name << ": " << ChildrenOf(rt.pid(), rt.dir()).size() << " children\n"
        << rt.Log();
    EXPECT_TRUE(rt.HasLine("  [MySQL] 已启动成功（端口 " + std::to_string(rt.ports().mysql) + "）。"));
    if (c.duringWait) EXPECT_FALSE(rt.HasLine("数据库初始化完成。")) << "still waiting";

    kill(rt.pid(), c.signal);
    auto st = rt.Wait(5s);
    ASSERT_TRUE(st.has_value()) << c.name;
    EXPECT_EQ(ExitCode(*st), c.want) << c.name << rt.Log();
    EXPECT_TRUE(AllEndWithin(children, 1s))
        << c.name << ": children still running";
  }
}

// Runs a program with extra environment entries, its output into `log`; the exit status.
std::optional<int> RunLogged(const std::vector<std::string>& argv,
                             const std::vector<std::string>& extraEnv, const std::string& log,
                             std::chrono::seconds limit) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const auto& e : extraEnv) env.push_back(e);
  std::vector<char*> envp, args;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> a = argv;
  for (auto& x : a) args.push_back(x.data());
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    execve(args[0], args.data(), envp.data());
    _exit(121);
  }
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    int st = 0;
    if (waitpid(pid, &st, WNOHANG) == pid) return st;
    std::this_thread::sleep_for(50ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return std::nullopt;
}

// scripts/setup-runtime.sh laying out `d` for these ports (output in d/setup.log); its status.
std::optional<int> RunSetup(const std::string& d, const Ports& ports) {
  return RunLogged({"/bin/bash", std::string(KV_SOURCE_DIR) + "/scripts/setup-runtime.sh", KVRSDA_EXE},
                   {"RUNTIME=" + d, "HTTP_PORT=" + std::to_string(ports.http),
                    "MYSQL_PORT=" + std::to_string(ports.mysql),
                    "REDIS_PORT=" + std::to_string(ports.redis)},
                   d + "/setup.log", 180s);
}

// The runtime's own database, as application.yaml names it.
kv::dal::ConnOptions RuntimeDb(const kv::config::Config& cfg) {
  kv::dal::ConnOptions co;
  co.host = "127.0.0.1";
  co.port = cfg.mysql.port;
  co.user = cfg.mysql.username;
  co.password = cfg.mysql.password;
  co.database = cfg.mysql.database;
  return co;
}

// What `make run` gives, on free ports: scripts/setup-runtime.sh lays out the runtime's folder
// (SetUp); the configuration it wrote and the first administrator's password it drew.
struct ScriptRuntime {
  explicit ScriptRuntime(const char* name)
      : ports{kvhost::FreePort(), kvhost::FreePort(), kvhost::FreePort()},
        rt(ports, name, false),
        d(rt.dir()) {}
  void SetUp() {
    auto st = RunSetup(d, ports);
    ASSERT_TRUE(st.has_value() && ExitCode(*st) == 0) << ReadFile(d + "/setup.log");
    cfg = kv::config::Parse(ReadFile(d + "/application.yaml"));
    const std::string pwText = ReadFile(d + "/admin-password.txt");
    adminPw = pwText.substr(6, pwText.find('\n', 6) - 6);
  }
  Ports ports;
  Runtime rt;
  std::string d;  // the runtime folder
  kv::config::Config cfg;
  std::string adminPw;
};

unsigned Mode(const std::string& path) {
  return static_cast<unsigned>(fs::status(path).permissions()) & 0777u;
}

// What `make run` does: scripts/setup-runtime.sh lays out a fresh runtime folder, then the
// program starts there with its own private servers, serves, and stops on SIGTERM.
TEST(Executable, MakeRunSetUpServesAndStops) {
  Ports ports{kvhost::FreePort(), kvhost::FreePort(), kvhost::FreePort()};
  Runtime rt(ports, "kvrun", false);
  const std::string d = rt.dir();

  // 1. The set-up script.
  auto st = RunSetup(d, ports);
  ASSERT_TRUE(st.has_value()) << "set-up did not finish\n" << ReadFile(d + "/setup.log");
  ASSERT_EQ(ExitCode(*st), 0) << ReadFile(d + "/setup.log");

  // 2. The layout.
  EXPECT_TRUE(fs::is_regular_file(d + "/kvrsda"));
  EXPECT_EQ(Mode(d + "/kvrsda") & 0100u, 0100u);
  EXPECT_EQ(Mode(d + "/application.yaml"), 0600u);
  kv::config::Config cfg = kv::config::Parse(ReadFile(d + "/application.yaml"));
  EXPECT_FALSE(cfg.token.secret.empty());
  EXPECT_FALSE(cfg.mysql.password.empty());
  EXPECT_EQ(cfg.server.port, ports.http);
  EXPECT_EQ(cfg.mysql.port, ports.mysql);
  EXPECT_EQ(cfg.redis.port, ports.redis);
  EXPECT_TRUE(fs::is_regular_file(d + "/MySql/my.ini"));
  for (const char* link : {"mysqld", "mysqldump", "mysql"}) {
    const std::string p = d + "/MySql/bin/" + link;
    EXPECT_TRUE(fs::is_symlink(p)) << p;
    EXPECT_TRUE(fs::is_regular_file(p)) << p << " leads to no program";
  }
  EXPECT_EQ(fs::read_symlink(d + "/MySql/bin/mysqld"), "/usr/sbin/mariadbd");
  EXPECT_TRUE(fs::is_directory(d + "/MySql/data/mysql")) << "data/ initialised";
  EXPECT_TRUE(fs::is_directory(d + "/MySql/data/" + cfg.mysql.database)) << "database created";
  EXPECT_TRUE(fs::is_symlink(d + "/Redis/redis-server"));
  const std::string redisConf = ReadFile(d + "/Redis/redis.conf");
  EXPECT_NE(("\n" + redisConf).find("\ndaemonize no\n"), std::string::npos) << redisConf;
  EXPECT_NE(redisConf.find("\nport " + std::to_string(ports.redis) + "\n"), std::string::npos);
  for (const char* dir : {"upFiles", "upFiles/person", "upFiles/backup", "tempPic"})
    EXPECT_TRUE(fs::is_directory(d + "/" + dir)) << dir;
  const std::string pwFile = d + "/admin-password.txt";
  ASSERT_TRUE(fs::is_regular_file(pwFile));
  EXPECT_EQ(Mode(pwFile), 0600u);
  const std::string pwText = ReadFile(pwFile);
  ASSERT_EQ(pwText.rfind("admin\n", 0), 0u);
  const std::string password = pwText.substr(6, pwText.find('\n', 6) - 6);
  ASSERT_GE(password.size(), 12u);

  // 3. The program in the folder, with its private servers as children.
  rt.Start(true, "8000");
  const std::string ready = "服务启动成功，正在监听 :" + std::to_string(ports.http);
  ASSERT_TRUE(rt.WaitForLine(ready, 60s)) << rt.Log();
  std::vector<pid_t> children;
  ASSERT_TRUE(Eventually([&] { return (children = ChildrenOf(rt.pid(), d)).size() == 2; }, 5s))
      << rt.Log();

  {
    // Only a bcrypt hash of the printed password is stored.
    kv::dal::ConnOptions co = RuntimeDb(cfg);
    kv::dal::Db db(co, {});
    auto rows = db.Query("SELECT * FROM sys_user WHERE user_id = 1");
    ASSERT_EQ(rows.size(), 1u);
    std::string hash = rows.rows[0][rows.ColumnIndex("password")].value_or("");
    EXPECT_TRUE(std::regex_match(hash, std::regex(R"(\$2[aby]\$10\$[./A-Za-z0-9]{53})"))) << hash;
    EXPECT_TRUE(kv::password::Verify(hash, password));
    for (const auto& cell : rows.rows[0])
      EXPECT_EQ(cell.value_or("").find(password), std::string::npos) << "the password in clear";
  }

  httplib::Client client("127.0.0.1", ports.http);
  client.set_read_timeout(30, 0);
  auto page = client.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
  auto captcha = client.Get("/api/captchaImage");
  ASSERT_TRUE(captcha);
  auto j = nlohmann::json::parse(captcha->body, nullptr, false);
  EXPECT_EQ(j.value("code", 0), 200) << captcha->body;
  // The picture is a PNG ("iVBORw0KGgo" is its signature in base64).
  EXPECT_EQ(j.value("img", std::string()).rfind("iVBORw0KGgo", 0), 0u) << captcha->body.substr(0, 200);
  EXPECT_FALSE(j.value("uuid", std::string()).empty());

  // 4. SIGTERM: status 0, and the private servers end with the program.
  kill(rt.pid(), SIGTERM);
  auto end = rt.Wait(10s);
  ASSERT_TRUE(end.has_value()) << rt.Log();
  EXPECT_EQ(ExitCode(*end), 0) << rt.Log();
  EXPECT_TRUE(AllEndWithin(children, 2s)) << "children still running";
}

// The runtime that `make run` sets up, stopped in each way the program can end and started
// again: a session that was logged out or whose user was disabled, and a captcha answer that
// was used, stay invalid (the private Redis keeps nothing on disk); SIGTERM stops the private
// MariaDB cleanly; and an avatar upload works on the fresh configuration.
TEST(Executable, EndedSessionsStayEndedAcrossRestarts) {
  ScriptRuntime runtime("kvrst");
  ASSERT_NO_FATAL_FAILURE(runtime.SetUp());
  auto& [ports, rt, d, cfg, adminPw] = runtime;
  EXPECT_EQ(cfg.kvsoft.domain, "localhost:" + std::to_string(ports.http));

  // A second user, bob, straight into the database.
  {
    kv::dal::ConnOptions co = RuntimeDb(cfg);
    rt.Start(true, "3000");
    ASSERT_TRUE(rt.WaitForLine("服务启动成功，正在监听 :" + std::to_string(ports.http), 60s))
        << rt.Log();
    kv::dal::Db db(co, {});
    db.Exec("INSERT INTO sys_user (user_id, user_name, nick_name, password, status) "
            "VALUES (50, 'bob', 'bob', ?, '0')",
            kv::dal::Args(kv::password::Generate("bob-password-1")));
  }

  httplib::Client client("127.0.0.1", ports.http);
  client.set_read_timeout(30, 0);
  auto redisGet = [&](const std::string& key) -> std::string {
    redisContext* r = redisConnect("127.0.0.1", cfg.redis.port);
    if (!r || r->err) return "";
    auto* reply = static_cast<redisReply*>(redisCommand(r, "GET %s", key.c_str()));
    std::string v = reply && reply->type == REDIS_REPLY_STRING ? reply->str : "";
    if (reply) freeReplyObject(reply);
    redisFree(r);
    return v;
  };
  // A fresh captcha: its id and the answer the store holds.
  auto captcha = [&] {
    auto j = nlohmann::json::parse(client.Get("/api/captchaImage")->body);
    std::string id = j.value("uuid", "");
    return std::make_pair(id, redisGet(cfg.kvsoft.name + ":captcha:code:" + id));
  };
  auto login = [&](const std::string& user, const std::string& pw,
                   const std::pair<std::string, std::string>& cap) {
    nlohmann::json body = {
        {"username", user}, {"password", pw}, {"code", cap.second}, {"uuid", cap.first}};
    auto res = client.Post("/api/login", body.dump(), "application/json");
    return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
  };
  auto auth = [](const std::string& token) {
    return httplib::Headers{{"Authorization", "Bearer " + token}};
  };
  auto infoCode = [&](const std::string& token) {
    auto res = client.Get("/api/getInfo", auth(token));
    return res ? nlohmann::json::parse(res->body, nullptr, false).value("code", 0) : -1;
  };
  auto ready = [&] {
    return rt.WaitForLine("服务启动成功，正在监听 :" + std::to_string(ports.http), 60s);
  };

  // The avatar upload builds its address from kvsoft.domain.
  {
    std::string admin = login("admin", adminPw, captcha()).value("token", "");
    ASSERT_FALSE(admin.empty());
    httplib::MultipartFormDataItems items = {{"avatarfile", "\x89PNG\r\n\x1a\n", "a.png", "image/png"}};
    auto res = client.Post("/api/system/user/profile/avatar", auth(admin), items);
    ASSERT_TRUE(res);
    auto j = nlohmann::json::parse(res->body, nullptr, false);
    EXPECT_EQ(j.value("code", 0), 200) << res->body;
    EXPECT_EQ(j.value("imgUrl", "").rfind("/upFiles/avatar/admin_", 0), 0u) << res->body;
  }

  struct Stop {
    const char* name;
    std::function<void()> stop;
  };
  const std::vector<Stop> stops = {
      {"SIGTERM of the server", [&] { kill(rt.pid(), SIGTERM); }},
      {"kill -9 of the server", [&] { kill(rt.pid(), SIGKILL); }},
      {"kill -9 of Redis, then SIGTERM",
       [&] {
         for (pid_t p : ChildrenOf(rt.pid(), d)) {
           if (ReadFile("/proc/" + std::to_string(p) + "/cmdline").find("redis") != std::string::npos)
             kill(p, SIGKILL);
         }
         std::this_thread::sleep_for(300ms);
         kill(rt.pid(), SIGTERM);
       }},
  };
  for (const auto& s : stops) {
    SCOPED_TRACE(s.name);
    std::string loggedOut = login("admin", adminPw, captcha()).value("token", "");
    std::string bob = login("bob", "bob-password-1", captcha()).value("token", "");
    std::string admin = login("admin", adminPw, captcha()).value("token", "");
    ASSERT_FALSE(loggedOut.empty() || bob.empty() || admin.empty());
    // loggedOut is ended by the second admin login (one session per user name), admin by its
    // logout, bob's by disabling bob; `used` is a consumed captcha answer.
    auto used = captcha();
    // No automatic snapshots; and a snapshot taken anyway while the sessions and the answer
    // are alive (as the default rules would, sooner or later) must not bring them back.
    redisContext* r = redisConnect("127.0.0.1", cfg.redis.port);
    ASSERT_TRUE(r && !r->err);
    auto* reply = static_cast<redisReply*>(redisCommand(r, "CONFIG GET save"));
    ASSERT_TRUE(reply && reply->type == REDIS_REPLY_ARRAY && reply->elements == 2);
    EXPECT_STREQ(reply->element[1]->str, "") << "snapshots are off";
    freeReplyObject(reply);
    reply = static_cast<redisReply*>(redisCommand(r, "SAVE"));
    EXPECT_TRUE(reply && reply->type == REDIS_REPLY_STATUS) << "a snapshot on disk";
    if (reply) freeReplyObject(reply);
    redisFree(r);
    EXPECT_EQ(login("bob", "wrong", used).value("msg", ""), "密码错误");
    nlohmann::json disable = {{"userId", 50}, {"status", "1"}};
    ASSERT_EQ(nlohmann::json::parse(client.Put("/api/system/user/changeStatus", auth(admin),
                                               disable.dump(), "application/json")
                                        ->body)
                  .value("code", 0),
              200);
    ASSERT_EQ(nlohmann::json::parse(client.Post("/api/logout", auth(admin), "", "text/plain")->body)
                  .value("code", 0),
              200);
    EXPECT_EQ(infoCode(admin), 401);
    EXPECT_EQ(infoCode(bob), 401);
    EXPECT_EQ(infoCode(loggedOut), 401);

    std::vector<pid_t> children = ChildrenOf(rt.pid(), d);
    ASSERT_EQ(children.size(), 2u) << rt.Log();
    const std::size_t logBefore = ReadFile(d + "/MySql/mysqld.err").size();
    s.stop();
    ASSERT_TRUE(rt.Wait(40s).has_value()) << rt.Log();
    EXPECT_TRUE(AllEndWithin(children, 5s)) << "children left";
    const std::string mysqlLog = ReadFile(d + "/MySql/mysqld.err").substr(logBefore);
    if (std::string(s.name).find("SIGTERM") != std::string::npos) {
      EXPECT_NE(mysqlLog.find("Shutdown complete"), std::string::npos) << mysqlLog;
    }

    rt.Start(true, "3000");
    ASSERT_TRUE(ready()) << rt.Log();
    EXPECT_EQ(infoCode(admin), 401);
    EXPECT_EQ(infoCode(bob), 401);
    EXPECT_EQ(infoCode(loggedOut), 401);
    EXPECT_EQ(login("admin", adminPw, used).value("msg", ""), "验证码错误");
    // Bob is enabled again for the next round.
    kv::dal::ConnOptions co = RuntimeDb(cfg);
    kv::dal::Db db(co, {});
    db.Exec("UPDATE sys_user SET status = '0' WHERE user_id = 50");
  }
  kill(rt.pid(), SIGTERM);
  rt.Wait(40s);
}

// The runtime that `make run` sets up: kill -9 of its private Redis, then of its private
// MariaDB, while it serves. Each is started again; meanwhile the captcha says that its store
// cannot be reached (never an empty success), and within 10 s a captcha, a sign-in and a list
// work again on the same server.
TEST(Executable, KilledPrivateServersAreStartedAgain) {
  ScriptRuntime runtime("kvkeep");
  ASSERT_NO_FATAL_FAILURE(runtime.SetUp());
  auto& [ports, rt, d, cfg, adminPw] = runtime;
  rt.Start(true, "8000");
  ASSERT_TRUE(rt.WaitForLine("服务启动成功，正在监听 :" + std::to_string(ports.http), 60s))
      << rt.Log();

  httplib::Client client("127.0.0.1", ports.http);
  client.set_read_timeout(30, 0);
  auto json = [](const httplib::Result& res) {
    return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
  };
  auto answerOf = [&](const std::string& id) -> std::string {
    redisContext* r = redisConnect("127.0.0.1", cfg.redis.port);
    if (!r || r->err) {
      if (r) redisFree(r);
      return "";
    }
    std::string key = cfg.kvsoft.name + ":captcha:code:" + id;
    auto* reply = static_cast<redisReply*>(redisCommand(r, "GET %s", key.c_str()));
    std::string v = reply && reply->type == REDIS_REPLY_STRING ? reply->str : "";
    if (reply) freeReplyObject(reply);
    redisFree(r);
    return v;
  };
  // A sign-in of admin through a fresh captcha; the token, "" when refused.
  auto signIn = [&]() -> std::string {
    auto cap = json(client.Get("/api/captchaImage"));
    if (cap.value("code", 0) != 200 || cap.value("uuid", "").empty()) return "";
    std::string id = cap.value("uuid", "");
    nlohmann::json body = {
        {"username", "admin"}, {"password", adminPw}, {"code", answerOf(id)}, {"uuid", id}};
    return json(client.Post("/api/login", body.dump(), "application/json")).value("token", "");
  };
  auto listCode = [&](const std::string& token) {
    auto res = client.Get("/api/system/user/list?pageNum=1&pageSize=10",
                          httplib::Headers{{"Authorization", "Bearer " + token}});
    return json(res).value("code", 0);
  };
  auto child = [&](const std::string& word) -> pid_t {
    for (pid_t p : ChildrenOf(rt.pid(), d)) {
      if (ReadFile("/proc/" + std::to_string(p) + "/cmdline").find(word) != std::string::npos)
        return p;
    }
    return -1;
  };
  auto killChild = [&](const std::string& word) {
    pid_t p = child(word);
    ASSERT_GT(p, 0) << word << " is a child\n" << rt.Log();
    kill(p, SIGKILL);
    ASSERT_TRUE(Eventually([&] { return PrivateServers::Zombie(p); }, 5s));
  };
  ASSERT_FALSE(signIn().empty()) << rt.Log();

  // Redis.
  killChild("redis-server");
  auto down = json(client.Get("/api/captchaImage"));
  EXPECT_EQ(down.value("code", 0), 500) << down.dump();
  EXPECT_EQ(down.value("msg", ""), "验证码服务暂不可用，请稍后重试");
  EXPECT_FALSE(down.contains("img")) << "no empty picture";
  nlohmann::json blind = {{"username", "admin"}, {"password", adminPw}, {"code", "1234"},
                          {"uuid", "x"}};
  auto refused = json(client.Post("/api/login", blind.dump(), "application/json"));
  EXPECT_EQ(refused.value("msg", ""), "验证码服务暂不可用，请稍后重试") << refused.dump();
  std::string token;
  EXPECT_TRUE(Eventually([&] { return !(token = signIn()).empty(); }, 10s)) << rt.Log();
  EXPECT_NE(rt.Log().find("  [Redis] 已退出（signal: killed），"), std::string::npos) << rt.Log();
  EXPECT_EQ(listCode(token), 200);

  // MariaDB.
  killChild("mysqld");
  EXPECT_TRUE(Eventually([&] { return listCode(token) == 200; }, 10s)) << rt.Log();
  EXPECT_NE(rt.Log().find("  [MySQL] 已退出（signal: killed），"), std::string::npos) << rt.Log();

  // The restarted children still end with the program.
  std::vector<pid_t> children = ChildrenOf(rt.pid(), d);
  kill(rt.pid(), SIGTERM);
  auto end = rt.Wait(40s);
  ASSERT_TRUE(end.has_value()) << rt.Log();
  EXPECT_EQ(ExitCode(*end), 0);
  EXPECT_TRUE(AllEndWithin(children, 5s)) << "children left";
}

// A restore killed (kill -9 of the server, which takes its private MariaDB along) before it
// starts, during the load and between the load and the swap, then a restart: every table is
// there, and the tables are either all as they were or all as the backup has them.
TEST(Executable, ARestoreKilledAnywhereLeavesTheTablesWhollyOldOrWhollyNew) {
  ScriptRuntime runtime("kvrsk");
  ASSERT_NO_FATAL_FAILURE(runtime.SetUp());
  auto& [ports, rt, d, cfg, adminPw] = runtime;
  const std::string staging = cfg.mysql.database + "_restore";
  rt.extraEnv = {"KVRSDA_RESTORE_SWAP_PAUSE_MS=4000"};
  auto ready = [&] {
    return rt.WaitForLine("服务启动成功，正在监听 :" + std::to_string(ports.http), 60s);
  };
  rt.Start(true, "3000");
  ASSERT_TRUE(ready()) << rt.Log();

  // "table=checksum" of every table; the tables that every sign-in writes (the user's last
  // login, the login log) and the operation log are named without their checksum.
  auto checksums = [&] {
    kv::dal::ConnOptions co = RuntimeDb(cfg);
    kv::dal::Db db(co, {});
    std::vector<std::string> out;
    auto names = db.Query(
        "SELECT table_name FROM information_schema.tables WHERE table_schema = ? "
        "ORDER BY table_name",
        kv::dal::Args(cfg.mysql.database));
    for (const auto& row : names.rows) {
      const std::string name = row[0].value_or("");
      if (name == "sys_user" || name == "sys_logininfor" || name == "sys_oper_log") {
        out.push_back(name);
        continue;
      }
      auto rs = db.Query("CHECKSUM TABLE `" + name + "`");
      out.push_back(name + "=" + (rs.empty() ? "?" : rs.rows[0][1].value_or("")));
    }
    return out;
  };
  auto sql = [&](const std::string& text) {
    kv::dal::ConnOptions co = RuntimeDb(cfg);
    kv::dal::Db db(co, {});
    db.Exec(text);
  };
  auto stagingTables = [&] {
    kv::dal::ConnOptions co = RuntimeDb(cfg);
    kv::dal::Db db(co, {});
    return db.Query("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ?",
                    kv::dal::Args(staging))
        .rows[0][0]
        .value_or("0");
  };

  httplib::Client client("127.0.0.1", ports.http);
  client.set_read_timeout(60, 0);
  auto token = [&] {
    redisContext* r = redisConnect("127.0.0.1", cfg.redis.port);
    auto j = nlohmann::json::parse(client.Get("/api/captchaImage")->body);
    std::string id = j.value("uuid", "");
    std::string code;
    if (r && !r->err) {
      std::string key = cfg.kvsoft.name + ":captcha:code:" + id;
      auto* reply = static_cast<redisReply*>(redisCommand(r, "GET %s", key.c_str()));
      if (reply && reply->type == REDIS_REPLY_STRING) code = reply->str;
      if (reply) freeReplyObject(reply);
    }
    if (r) redisFree(r);
    nlohmann::json body = {
        {"username", "admin"}, {"password", adminPw}, {"code", code}, {"uuid", id}};
    auto res = client.Post("/api/login", body.dump(), "application/json");
    return res ? nlohmann::json::parse(res->body, nullptr, false).value("token", "") : "";
  };
  auto auth = [](const std::string& t) { return httplib::Headers{{"Authorization", "Bearer " + t}}; };

  // Enough rows that the load takes a while; the backup is the "new" state.
  sql("INSERT INTO trade_set (trade) SELECT CONCAT('trade ', seq) FROM seq_1_to_200000");
  std::string admin = token();
  ASSERT_FALSE(admin.empty());
  auto made = nlohmann::json::parse(
      client.Post("/api/database/backup/startBackup", auth(admin), "{}", "application/json")->body);
  ASSERT_EQ(made.value("code", 0), 200) << made.dump();
  const std::string file = made["data"]["fileName"];
  // The backup writes its end time into the settings row after the dump: the "new" state is
  // what a whole restore of the file gives.
  auto whole = client.Put("/api/database/restore/databaseRestore", auth(admin),
                          nlohmann::json({{"filename", file}}).dump(), "application/json");
  ASSERT_TRUE(whole);
  ASSERT_EQ(nlohmann::json::parse(whole->body, nullptr, false).value("code", 0), 200) << whole->body;
  const std::vector<std::string> fresh = checksums();
  // The "old" state differs in several tables.
  sql("INSERT INTO nation_set (nation) VALUES ('old one'), ('old two')");
  sql("DELETE FROM trade_set WHERE id % 3 = 0");
  sql("UPDATE baseset SET left_width = left_width + 77");
  std::vector<std::string> old = checksums();
  ASSERT_NE(old, fresh);

  struct Point {
    const char* name;
    std::function<void()> wait;  // after the request went out, until the moment of the kill
  };
  const Point points[] = {
      {"before the load", [] {}},
      {"during the load", [&] { std::this_thread::sleep_for(400ms); }},
      {"between the load and the swap",
       [&] {
         Eventually([&] { return stagingTables() == std::to_string(fresh.size()); }, 60s);
         std::this_thread::sleep_for(1000ms);  // the client has ended; the pause holds the swap
       }},
  };
  for (const auto& p : points) {
    SCOPED_TRACE(p.name);
    std::string t = token();
    ASSERT_FALSE(t.empty());
    nlohmann::json body = {{"filename", file}};
    std::thread request([&] {
      httplib::Client c("127.0.0.1", ports.http);
      c.set_read_timeout(60, 0);
      c.Put("/api/database/restore/databaseRestore", auth(t), body.dump(), "application/json");
    });
    p.wait();
    kill(rt.pid(), SIGKILL);
    ASSERT_TRUE(rt.Wait(40s).has_value());
    request.join();
    rt.Start(true, "3000");
    ASSERT_TRUE(ready()) << rt.Log();
    const std::vector<std::string> now = checksums();
    EXPECT_TRUE(now == old || now == fresh) << "a table missing or a mixture";
    EXPECT_EQ(now.size(), fresh.size());
    EXPECT_EQ(stagingTables(), "0") << "the staging database is dropped at start";
    // Back to the old state for the next point.
    if (now == fresh) {
      sql("INSERT INTO nation_set (nation) VALUES ('old one'), ('old two')");
      sql("DELETE FROM trade_set WHERE id % 3 = 0");
      sql("UPDATE baseset SET left_width = left_width + 77");
      old = checksums();
    }
  }
  // Not killed, the same restore ends with the backup's tables.
  std::string t = token();
  auto done = client.Put("/api/database/restore/databaseRestore", auth(t),
                         nlohmann::json({{"filename", file}}).dump(), "application/json");
  ASSERT_TRUE(done);
  EXPECT_EQ(nlohmann::json::parse(done->body, nullptr, false).value("code", 0), 200) << done->body;
  EXPECT_EQ(checksums(), fresh);
  kill(rt.pid(), SIGTERM);
  rt.Wait(40s);
}

}  // namespace
