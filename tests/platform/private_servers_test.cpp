// The base folder of the private servers and the start-up step that starts them.

#include "platform/private_servers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_log.h"
#include "platform/private_server_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gives each test an executable folder and a working folder side by side under one temporary root,
// so either can be made to hold the servers without touching the real working folder.
class DependencyBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = kvhost::MakeTempDir("kvbase");
    exeDir_ = root_ + "/exe";
    work_ = root_ + "/work";
    fs::create_directories(exeDir_);
    fs::create_directories(work_);
  }
  void TearDown() override { fs::remove_all(root_); }
  std::string root_, exeDir_, work_;
};

TEST_F(DependencyBaseTest, PrefersTheExecutablesFolderThenTheWorkingFolder) {
  using kv::platform::DependencyBase;
  // No file of this name is created. The function works from the path, and what it looks for is
  // MySql or Redis in the folder around it.
  const std::string exe = exeDir_ + "/kvrsda";

  // Without an executable path the answer is ".", even though a working folder was passed in.
  EXPECT_EQ(DependencyBase(std::nullopt, work_), ".");
  EXPECT_EQ(DependencyBase(exe, work_), exeDir_) << "neither holds one";
  EXPECT_EQ(DependencyBase(exe, std::nullopt), exeDir_);

  // The steps build on each other: first the working folder alone holds something, then both do,
  // and the executable's folder takes precedence.
  fs::create_directories(work_ + "/MySql");
  EXPECT_EQ(DependencyBase(exe, work_), work_) << "only the working folder holds MySql";

  // A file, not a folder, named Redis beside the executable still makes it the base.
  kvhost::WriteFile(exeDir_ + "/Redis", "");
  EXPECT_EQ(DependencyBase(exe, work_), exeDir_);
}

// Records what would be started instead of starting it.
class RecordingRunner : public kv::platform::ProcessRunner {
 public:
  kv::platform::CommandResult Run(const std::vector<std::string>&) override { return {}; }
  kv::platform::StartResult Start(const std::vector<std::string>& argv,
                                  const kv::platform::StartOptions& opts) override {
    // Recorded before the failure check, so started counts attempts and includes those that
    // failed. The same index in options belongs to the same attempt.
    started.push_back(argv);
    options.push_back(opts);
    if (!failWith.empty()) return {-1, failWith};
    return {4242, ""};
  }
  std::vector<std::vector<std::string>> started;
  std::vector<kv::platform::StartOptions> options;
  std::string failWith;
};

// Replaces everything the start-up step would take from the system: processes, clock, sleep, port
// probes and delayed calls. A wait of 8 seconds therefore takes no real time, and a restart
// happens when the test calls it. Console lines are collected without their time prefix so that
// they can be compared whole.
class StartDependenciesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = kvhost::MakeTempDir("kvdeps");
    kv::console::SetSink([this](const std::string& l) {
      // Drop the time prefix ("2024/05/01 08:30:00 ", 20 bytes) and the line feed.
      lines_.push_back(l.substr(20, l.size() - 21));
    });
  }
  void TearDown() override {
    // The sink captures this fixture, so it has to be removed before the fixture is destroyed.
    kv::console::SetSink({});
    fs::remove_all(base_);
  }
  // An empty mysqld file is enough, since the step looks for its presence and the recording runner
  // does not execute it.
  void AddMysql() {
    fs::create_directories(base_ + "/MySql/bin");
    kvhost::WriteFile(base_ + "/MySql/bin/mysqld", "");
    kvhost::WriteFile(base_ + "/MySql/my.ini", "basedir=x\n");
  }
  void AddRedis() {
    fs::create_directories(base_ + "/Redis");
    kvhost::WriteFile(base_ + "/Redis/redis-server", "");
  }
  // open maps a port to whether something answers on it, and a port that is not in the map counts
  // as closed. Set ready_ and runner_.failWith before calling this.
  void Run(std::map<int, bool> open = {}) {
    kv::platform::DependencySettings s;
    s.mysqlPort = 3307;
    s.redisPort = 6380;
    s.base = base_;
    s.runner = &runner_;
    // The clock moves only by what the step sleeps.
    s.sleep = [this](std::chrono::milliseconds d) {
      slept_.push_back(d);
      elapsed_ += d;
    };
    // Time starts at zero and equals the sum of the sleeps, plus whatever a test adds to elapsed_
    // to pretend that a child has been running.
    s.now = [this] { return std::chrono::steady_clock::time_point{} + elapsed_; };
    // The map is a const copy inside the lambda, so operator[] is not available. The count check
    // keeps at() from throwing for an unlisted port.
    s.portOpen = [open](int port) { return open.count(port) && open.at(port); };
    // Left alone when a test sets nothing, so the step's own way of judging readiness stays in
    // use.
    if (ready_) s.ready = ready_;
    // Keeps the call instead of running it. The pause and the call at the same index belong
    // together, and the test decides when the pause is over.
    s.later = [this](std::chrono::milliseconds pause, std::function<void()> run) {
      pauses_.push_back(pause);
      restarts_.push_back(std::move(run));
    };
    kv::platform::StartDependencies(s);
  }
  // The sleeps of a wait that lasted the whole 8 seconds: polls 100 ms apart.
  static std::vector<std::chrono::milliseconds> WholeWait() {
    return std::vector<std::chrono::milliseconds>(80, 100ms);
  }
  std::vector<std::string> Banner() {
    return {std::string(50, '='), " 澜岫人事档案管理系统启动中 ...", std::string(50, '=')};
  }
  std::string base_;
  RecordingRunner runner_;
  std::vector<std::string> lines_;
  std::vector<std::chrono::milliseconds> slept_;
  std::chrono::milliseconds elapsed_{0};
  std::function<bool()> ready_;
  std::vector<std::chrono::milliseconds> pauses_;
  std::vector<std::function<void()>> restarts_;
};

TEST_F(StartDependenciesTest, NothingCarriedSkipsTheWait) {
  Run();
  std::vector<std::string> want = Banner();
  // The whole output is compared, in order. A missing my.ini and a missing mysqld are each
  // reported, and the step carries on to Redis.
  want.insert(
      want.end(),
      {"【1/3】正在写入 MySQL 配置 ...",
       "读取 my.ini 失败（MySQL 可能无法启动）：open " + base_ +
           "/MySql/my.ini: no such file or directory",
       "【2/3】正在启动 MySQL ...", "  [MySQL] 未找到 mysqld，已跳过（请确认 MySql 目录完整）",
       "【3/3】正在启动 Redis ...",
       "  [Redis] 未找到 redis-server，已跳过（请确认 Redis 目录完整）", std::string(50, '-'),
       "未内置 MySQL / Redis，跳过初始化等待（请确保已自行启动）。"});
  EXPECT_EQ(lines_, want);
  EXPECT_TRUE(slept_.empty());
  EXPECT_TRUE(runner_.started.empty());
}

TEST_F(StartDependenciesTest, OnlyRedisCarriedStartsItAndStillWaits) {
  AddRedis();
  Run();
  ASSERT_EQ(runner_.started.size(), 1u);
  // redis.conf is passed although AddRedis did not write one. The empty --save and "--appendonly
  // no" turn off both kinds of persistence, whatever the file says.
  EXPECT_EQ(runner_.started[0],
            (std::vector<std::string>{base_ + "/Redis/redis-server", base_ + "/Redis/redis.conf",
                                      "--save", "", "--appendonly", "no"}));
  EXPECT_TRUE(runner_.options[0].record);
  EXPECT_TRUE(runner_.options[0].workDir.empty()) << "inherits the program's working folder";
  EXPECT_EQ(slept_, WholeWait()) << "nothing answers: polled up to the longest wait";
  // The closing line is the same whether the servers answered or the wait ran out, so it does not
  // show that they are up.
  std::vector<std::string> tail(lines_.end() - 6, lines_.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "  [MySQL] 未找到 mysqld，已跳过（请确认 MySql 目录完整）",
                      "【3/3】正在启动 Redis ...", "  [Redis] 已启动成功（端口 6380）。",
                      std::string(50, '-'), "正在等待 MySQL / Redis 完成初始化（约 10 秒）...",
                      "数据库初始化完成。"}));
}

TEST_F(StartDependenciesTest, AnsweringPortsAreNotStartedButTheWaitHappens) {
  AddMysql();
  AddRedis();
  // The executables are present too, so the open ports alone are what prevents the start.
  Run({{3307, true}, {6380, true}});
  EXPECT_TRUE(runner_.started.empty());
  EXPECT_TRUE(slept_.empty()) << "both answer at once: no wait";
  EXPECT_EQ(lines_.back(), "数据库初始化完成。");
  EXPECT_NE(std::find(lines_.begin(), lines_.end(),
                      "  [MySQL] 端口 3307 已被占用，视为已在运行，跳过启动。"),
            lines_.end());
  EXPECT_NE(std::find(lines_.begin(), lines_.end(),
                      "  [Redis] 端口 6380 已被占用，视为已在运行，跳过启动。"),
            lines_.end());
  // my.ini was prepared on the way.
  EXPECT_EQ(kvhost::ReadFile(base_ + "/MySql/my.ini"), "basedir = " + base_ + "/MySql\n");
}

TEST_F(StartDependenciesTest, MysqlGetsItsOptionFileAndAFailedStartIsOneLine) {
  AddMysql();
  AddRedis();
  runner_.failWith = "fork/exec x: permission denied";
  // Redis already answers, which leaves mysqld as the one process to start.
  Run({{6380, true}});
  // The failed attempt is recorded too, so a size of one means that it was not tried again during
  // the step.
  ASSERT_EQ(runner_.started.size(), 1u);
  EXPECT_EQ(runner_.started[0],
            (std::vector<std::string>{base_ + "/MySql/bin/mysqld",
                                      "--defaults-file=" + base_ + "/MySql/my.ini"}));
  EXPECT_NE(std::find(lines_.begin(), lines_.end(),
                      "  [MySQL] 启动失败：fork/exec x: permission denied（若已运行可忽略）"),
            lines_.end());
  // The wait needs both servers. Redis answering is not enough, and the failed start of MySQL does
  // not cut it short.
  EXPECT_EQ(slept_, WholeWait()) << "MySQL never answers";
}

// The wait ends at the first poll that finds both servers answering, with the same lines.
TEST_F(StartDependenciesTest, TheWaitEndsWhenBothAnswer) {
  AddMysql();
  AddRedis();
  int asked = 0;
  // False for the first three questions and true for the fourth, which gives three sleeps of 100
  // ms. The question comes before the sleep, so servers that answer at once cost no wait.
  ready_ = [&] { return ++asked > 3; };
  Run();
  EXPECT_EQ(slept_, (std::vector<std::chrono::milliseconds>{100ms, 100ms, 100ms}));
  std::vector<std::string> tail(lines_.end() - 3, lines_.end());
  EXPECT_EQ(tail, (std::vector<std::string>{std::string(50, '-'),
                                            "正在等待 MySQL / Redis 完成初始化（约 10 秒）...",
                                            "数据库初始化完成。"}));
}

// A started child that ends is started again with the same command after a growing pause,
// one line per end; a child that ran a minute before it ended starts the pauses afresh.
TEST_F(StartDependenciesTest, AnEndedChildIsStartedAgainWithGrowingPauses) {
  AddRedis();
  kvhost::WriteFile(base_ + "/Redis/redis.conf", "dir " + base_ + "/Redis\n");
  // Ready at once, so the start-up wait does not sleep and the clock is still at zero when the
  // first child ends.
  ready_ = [] { return true; };
  Run();
  ASSERT_EQ(runner_.started.size(), 1u);
  // A copy, because started grows with every restart and a reference into it could dangle.
  const auto command = runner_.started[0];
  const std::string dump = base_ + "/Redis/dump.rdb";
  // Reports the end of the newest child through the callback that the step handed to the runner.
  // The callback must be set on restarts as well, or a second end would go unnoticed.
  auto endLast = [&](const std::string& how) {
    ASSERT_TRUE(runner_.options.back().onExit) << "the child is watched";
    runner_.options.back().onExit(how);
  };
  std::vector<std::chrono::milliseconds> want;
  // The pause grows from 1 to 5 to 15 to 30 seconds and then stays at 30. The clock stands still
  // in this loop, so no child seems to have run long enough to reset it.
  for (auto pause : {1000ms, 5000ms, 15000ms, 30000ms, 30000ms}) {
    const std::size_t before = lines_.size();
    endLast("signal: killed");
    want.push_back(pause);
    // Compares the whole history, so an end that scheduled two restarts would fail here.
    EXPECT_EQ(pauses_, want);
    ASSERT_EQ(lines_.size(), before + 1) << "one line per end";
    EXPECT_EQ(lines_.back(), "  [Redis] 已退出（signal: killed），" +
                                 std::to_string(pause.count()) + " 毫秒后重新启动（第 " +
                                 std::to_string(want.size()) + " 次）。");
    // Put in place before the restart, so that its absence afterwards shows that the restart
    // removed it. Redis would otherwise load it when it starts.
    kvhost::WriteFile(dump, "snapshot taken while it ran");
    restarts_.back()();
    EXPECT_FALSE(fs::exists(dump)) << "a restart loads no snapshot";
    // The first start plus one for each restart so far.
    ASSERT_EQ(runner_.started.size(), want.size() + 1);
    EXPECT_EQ(runner_.started.back(), command);
    EXPECT_TRUE(runner_.options.back().record);
  }
  // The last restart was at time zero, so this child has run a full minute. The pause falls back
  // to 1000 ms and the count in the message to 1.
  elapsed_ += 60s;
  endLast("exit status 1");
  EXPECT_EQ(pauses_.back(), 1000ms) << "after a minute of running";
  EXPECT_EQ(lines_.back(), "  [Redis] 已退出（exit status 1），1000 毫秒后重新启动（第 1 次）。");

  // A start again that fails is one line and is tried again after the next pause.
  runner_.failWith = "fork/exec x: no such file";
  // No child exists after a failed start, so no exit callback can come. The restart has to
  // schedule the next attempt itself, with the second pause of the series, 5000 ms.
  restarts_.back()();
  EXPECT_EQ(lines_.back(), "  [Redis] 重新启动失败：fork/exec x: no such file");
  EXPECT_EQ(pauses_.back(), 5000ms);
}

}  // namespace
