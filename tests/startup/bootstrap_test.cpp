// The data-store bootstrap with fake services, runners, probes and sleeps: the service state
// machine, the boxes and the polls.

#include "framework/dal/bootstrap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/private_server_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using kv::dal::FatalError;
using kv::platform::CommandResult;

// Builds the answer of a command that did run. A non-zero status also fills error, so Done(2,
// "boom") carries "exit status 2", the wording the failure texts below expect.
CommandResult Done(int status, std::string output = "") {
  CommandResult r;
  r.started = true;
  r.status = status;
  if (status != 0) r.error = "exit status " + std::to_string(status);
  r.output = std::move(output);
  return r;
}

// A service manager with scripted answers that records every call.
class FakeServices : public kv::platform::ServiceManager {
 public:
  bool installed = false;
  bool running = false;
  // An empty list makes Start succeed. With {Done(2), Done(0)} the first call fails and later ones
  // succeed; a single failing answer makes every Start fail.
  std::vector<CommandResult> starts;  // answers of successive Start calls (last one repeats)
  CommandResult install = Done(0, "Service successfully installed.");
  std::vector<std::string> calls;
  // Stays empty until Install is called, which is how a test tells that no command was registered.
  std::vector<std::string> installedCommand;

  // Running and stopped both come back with status 0 and differ only in the output text; status 1
  // stands for a service that is not installed.
  CommandResult Query(const std::string& name) override {
    calls.push_back("query " + name);
    if (!installed) return Done(1, "The specified service does not exist as an installed service.");
    return Done(0, running ? "STATE : 4  RUNNING" : "STATE : 1  STOPPED");
  }
  // Takes answers from the front but keeps the last one for further calls. An answer that is not
  // ok leaves running as it was, even when its text says the service has already been started.
  CommandResult Start(const std::string& name) override {
    calls.push_back("start " + name);
    CommandResult r = starts.empty() ? Done(0) : starts.front();
    if (starts.size() > 1) starts.erase(starts.begin());
    if (r.ok()) running = true;
    return r;
  }
  CommandResult Stop(const std::string& name) override {
    calls.push_back("stop " + name);
    running = false;
    return Done(0);
  }
  // The command is recorded even when the scripted answer is a failure, but installed changes only
  // on success, so a later Query agrees with the answer given here.
  CommandResult Install(const std::string& name, const std::vector<std::string>& command) override {
    calls.push_back("install " + name);
    installedCommand = command;
    if (install.ok()) installed = true;
    return install;
  }
  CommandResult Remove(const std::string& name) override {
    calls.push_back("remove " + name);
    installed = false;
    return Done(0);
  }
};

// Checks the returned text and the exact order of service calls, so an extra, missing or reordered
// command fails a case.
TEST(StartMysqlService, StateMachine) {
  struct Case {
    const char* name;
    bool installed, running;
    std::vector<CommandResult> starts;
    std::vector<std::string> calls;
  };
  // In the third case Done(2) answers the first start, and stop, remove and install follow before
  // the second start takes Done(0). The two "already started" cases also return status 2, but
  // their output must count as success, so no stop or remove may follow.
  const std::vector<Case> cases = {
      {"installed and running", true, true, {}, {"query kvrsSql"}},
      {"installed, stopped, starts", true, false, {Done(0)}, {"query kvrsSql", "start kvrsSql"}},
      {"installed, will not start: set up afresh",
       true,
       false,
       {Done(2, "error 1067"), Done(0)},
       {"query kvrsSql", "start kvrsSql", "stop kvrsSql", "remove kvrsSql", "install kvrsSql",
        "start kvrsSql"}},
      {"start says already started (English)",
       true,
       false,
       {Done(2, "  The requested service has already been started.\r\n")},
       {"query kvrsSql", "start kvrsSql"}},
      {"start says already started (Chinese)",
       true,
       false,
       {Done(2, "请求的服务已经启动。")},
       {"query kvrsSql", "start kvrsSql"}},
      {"not installed",
       false,
       false,
       {Done(0)},
       {"query kvrsSql", "install kvrsSql", "start kvrsSql"}},
  };
  for (const auto& c : cases) {
    // A new fake for each case, because calls accumulate and the flags change as the commands run.
    FakeServices fake;
    fake.installed = c.installed;
    fake.running = c.running;
    fake.starts = c.starts;
    // An empty text means success; a failure returns the message to show.
    EXPECT_EQ(kv::dal::StartMysqlService(fake, "/rt/MySql/bin/mysqld", "/rt/MySql/my.ini"), "")
        << c.name;
    EXPECT_EQ(fake.calls, c.calls) << c.name;
    // Cases that never install have no command to compare.
    if (!fake.installedCommand.empty()) {
      EXPECT_EQ(
          fake.installedCommand,
          (std::vector<std::string>{"/rt/MySql/bin/mysqld", "--defaults-file=/rt/MySql/my.ini"}))
          << c.name;
    }
  }
}

// The outer blanks and line breaks of the command's output must go, while the status and the text
// in between stay.
TEST(StartMysqlService, FailuresNameTheServiceTheStatusAndTheTrimmedOutput) {
  FakeServices noInstall;
  noInstall.install = Done(1, "\n  Install/Remove of the Service Denied!  \n");
  EXPECT_EQ(kv::dal::StartMysqlService(noInstall, "m", "i"),
            "安装 MySQL 服务（kvrsSql）失败：exit status 1\nInstall/Remove of the Service "
            "Denied!\n\n请以管理员身份运行程序。");

  FakeServices noStart;
  // This service was installed in the same run, so a failing start is reported at once: the calls
  // end there, with no second round of stop, remove and install.
  noStart.starts = {Done(2, " The service did not respond. \n")};
  EXPECT_EQ(kv::dal::StartMysqlService(noStart, "m", "i"),
            "启动 MySQL 服务（kvrsSql）失败：exit status 2\nThe service did not "
            "respond.\n\n请以管理员身份运行程序。");
  EXPECT_EQ(noStart.calls,
            (std::vector<std::string>{"query kvrsSql", "install kvrsSql", "start kvrsSql"}));
}

// A temporary layout with an executable folder and a working folder.
class BootstrapTest : public ::testing::Test {
 protected:
  // The environment points at members of the fixture, so a test scripts the answers by changing
  // members before the call and reads the records afterwards. The program file itself is never
  // created; its path only gives the folder to search.
  void SetUp() override {
    root_ = kvhost::MakeTempDir("kvboot");
    fs::create_directories(root_ + "/exe");
    fs::create_directories(root_ + "/work");
    env_.exePath = root_ + "/exe/kvrsda";
    env_.workDir = root_ + "/work";
    env_.services = &services_;
    env_.runner = &runner_;
    // Records the wait instead of sleeping, so a test of sixty polls costs no real time.
    env_.sleep = [this](std::chrono::milliseconds d) { slept_.push_back(d); };
    // Counts down on each call and succeeds once the counter drops below zero. With answerAfter_ =
    // 3 the calls leave 2, 1, 0 and -1, so the fourth is the first to succeed, and later ones
    // succeed too.
    env_.connect = [this](const std::string& host, int port, std::chrono::milliseconds limit) {
      connects_.push_back(host + " " + std::to_string(port) + " " + std::to_string(limit.count()));
      return --answerAfter_ < 0;
    };
    // Uses the same countdown as connect, with its own counter, and also counts the probes.
    env_.redisProbe = [this](const kv::dal::RedisConfig&) {
      ++probes_;
      return --redisAnswerAfter_ < 0;
    };
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string MysqlDir() { return root_ + "/exe/MySql"; }
  // The ini starts with foreign paths, one key with blanks around the equals sign and one without,
  // so a test can see both that the values are replaced and that the spacing is kept.
  void AddMysql(bool withServer = true) {
    fs::create_directories(MysqlDir() + "/bin");
    if (withServer) kvhost::WriteFile(MysqlDir() + "/bin/mysqld", "");
    kvhost::WriteFile(MysqlDir() + "/my.ini",
                      "[mysqld]\nbasedir = C:\\old\ndatadir=C:\\old\\data\n");
  }
  std::string RedisDir() { return root_ + "/exe/Redis"; }
  // May be called again on the same folder: a second call with the defaults adds whichever file
  // the first one left out.
  void AddRedis(bool program = true, bool conf = true) {
    fs::create_directories(RedisDir());
    if (program) kvhost::WriteFile(RedisDir() + "/redis-server", "");
    if (conf) kvhost::WriteFile(RedisDir() + "/redis.conf", "");
  }
  // Returns a copy of the caught error so that its fields can be checked outside the try block. If
  // nothing is thrown, the failure is recorded and an empty error returned, so the test goes on.
  // Other exception types pass through.
  template <class F>
  FatalError Fails(F f) {
    try {
      f();
    } catch (const FatalError& e) {
      return e;
    }
    ADD_FAILURE() << "no fatal error";
    return FatalError("", "");
  }
  static constexpr int kNever = 1000000;  // no answer within any test

  // Records the arguments and options of each Start under the same index, also when fail is set. A
  // non-empty fail turns the result into an error with that text.
  struct Runner : kv::platform::ProcessRunner {
    CommandResult Run(const std::vector<std::string>&) override { return {}; }
    kv::platform::StartResult Start(const std::vector<std::string>& argv,
                                    const kv::platform::StartOptions& opts) override {
      started.push_back(argv);
      options.push_back(opts);
      return fail.empty() ? kv::platform::StartResult{777, ""}
                          : kv::platform::StartResult{-1, fail};
    }
    std::vector<std::vector<std::string>> started;
    std::vector<kv::platform::StartOptions> options;
    std::string fail;
  };

  std::string root_;
  kv::dal::BootstrapEnv env_;
  FakeServices services_;
  Runner runner_;
  std::vector<std::chrono::milliseconds> slept_;
  std::vector<std::string> connects_;
  int answerAfter_ = 0;  // number of failed connection tests before one succeeds
  int redisAnswerAfter_ = 0;
  int probes_ = 0;
};

TEST_F(BootstrapTest, AnsweringMysqlRunsNoServiceCommandButStillRewritesMyIni) {
  AddMysql();
  ASSERT_NO_THROW(kv::dal::InitMysql({"127.0.0.1", 3307}, env_));
  EXPECT_TRUE(services_.calls.empty());
  // One connection test with a limit of 2000 ms is enough when the server answers.
  EXPECT_EQ(connects_, (std::vector<std::string>{"127.0.0.1 3307 2000"}));
  // Only the two values change: basedir becomes the MySql folder and datadir its data subfolder,
  // while the section line and the spacing around each equals sign stay.
  EXPECT_EQ(kvhost::ReadFile(MysqlDir() + "/my.ini"),
            "[mysqld]\nbasedir = " + MysqlDir() + "\ndatadir=" + MysqlDir() + "/data\n");
}

TEST_F(BootstrapTest, MysqlFolderOnlyInTheWorkingFolderIsRewrittenWithItsAbsolutePath) {
  std::string work = root_ + "/work";
  fs::create_directories(work + "/MySql");
  kvhost::WriteFile(work + "/MySql/my.ini", "basedir=x\n");
  std::string old = fs::current_path();
  // The relative workDir "." means something only from this folder. The ini must still receive the
  // full path, since a path of "./MySql" would depend on where the server is started.
  fs::current_path(work);
  env_.workDir = ".";
  kv::dal::InitMysql({"127.0.0.1", 3307}, env_);
  // The current folder belongs to the whole process, so it is put back before TearDown deletes
  // this one.
  fs::current_path(old);
  EXPECT_EQ(kvhost::ReadFile(work + "/MySql/my.ini"), "basedir=" + work + "/MySql\n");
}

TEST_F(BootstrapTest, MysqlServiceIsBroughtUpAndPolledUntilItAnswers) {
  AddMysql();
  answerAfter_ = 3;  // the first test and two polls fail
  ASSERT_NO_THROW(kv::dal::InitMysql({"127.0.0.1", 3307}, env_));
  EXPECT_EQ(services_.calls,
            (std::vector<std::string>{"query kvrsSql", "install kvrsSql", "start kvrsSql"}));
  EXPECT_EQ(services_.installedCommand,
            (std::vector<std::string>{MysqlDir() + "/bin/mysqld",
                                      "--defaults-file=" + MysqlDir() + "/my.ini"}));
  // Each poll is preceded by a one-second wait: one test, then three rounds of wait and poll, make
  // three sleeps and four connections.
  EXPECT_EQ(slept_, (std::vector<std::chrono::milliseconds>{1s, 1s, 1s}));
  EXPECT_EQ(connects_.size(), 4u);
}

// Walks through the failures in the order a start can meet them: no folder, an incomplete folder,
// then a service that will not start. Each stage builds on the files the previous one left.
TEST_F(BootstrapTest, MysqlBoxes) {
  answerAfter_ = kNever;
  {
    FatalError e = Fails([&] { kv::dal::InitMysql({"127.0.0.1", 3307}, env_); });
    EXPECT_EQ(e.title, "MySQL 服务缺失");
    EXPECT_EQ(e.text,
              "未找到 MySQL 服务目录。\n\n请确保在程序同级目录下存在 MySql 文件夹，且其中包含 "
              "mysqld 和 my.ini 文件。");
    EXPECT_EQ(e.status, 1);
    EXPECT_TRUE(e.box);
  }
  AddMysql(false);
  fs::create_directories(MysqlDir() + "/bin/mysqld");  // a folder is no server program
  {
    FatalError e = Fails([&] { kv::dal::InitMysql({"127.0.0.1", 3307}, env_); });
    EXPECT_EQ(e.title, "MySQL 文件缺失");
    EXPECT_EQ(e.text, "MySQL 服务缺少以下必要文件：\n\n  - bin/mysqld\n\n请检查 MySQL 目录（" +
                          MysqlDir() + "）是否完整。");
  }
  // The folder has to go first, because a file cannot be written under the same name.
  fs::remove(MysqlDir() + "/bin/mysqld");
  kvhost::WriteFile(MysqlDir() + "/bin/mysqld", "");
  // The only answer repeats, so the start cannot succeed. The box then wraps the whole message of
  // StartMysqlService, including its advice to run as administrator.
  services_.starts = {Done(2, "boom")};
  {
    FatalError e = Fails([&] { kv::dal::InitMysql({"127.0.0.1", 3307}, env_); });
    EXPECT_EQ(e.title, "MySQL 启动失败");
    EXPECT_EQ(e.text,
              "MySQL 服务启动失败：\n\n启动 MySQL 服务（kvrsSql）失败：exit status "
              "2\nboom\n\n请以管理员身份运行程序。");
  }
}

TEST_F(BootstrapTest, MysqlThatNeverAnswersTimesOutAfterSixtyPolls) {
  AddMysql();
  answerAfter_ = kNever;
  // The IPv6 host reaches the connection test bare, but the box puts it in brackets to keep the
  // address apart from the port.
  FatalError e = Fails([&] { kv::dal::InitMysql({"::1", 3306}, env_); });
  EXPECT_EQ(e.title, "MySQL 启动超时");
  EXPECT_EQ(e.text,
            "MySQL 服务已启动但无法在规定时间内响应。\n\n地址：[::1]:3306\n\n请检查 my.ini "
            "配置或端口是否被占用。");
  EXPECT_EQ(slept_.size(), 60u);
  // One test before the service is started plus one after each of the sixty waits.
  EXPECT_EQ(connects_.size(), 61u);
  EXPECT_EQ(connects_.back(), "::1 3306 2000");
}

TEST_F(BootstrapTest, AnsweringRedisStartsNothing) {
  ASSERT_NO_THROW(kv::dal::EnsureRedis({"127.0.0.1", 6380, 0, ""}, env_));
  EXPECT_TRUE(runner_.started.empty());
  EXPECT_EQ(probes_, 1);
}

TEST_F(BootstrapTest, RedisIsStartedFromItsFolderUnrecordedAndProbedUntilItAnswers) {
  AddRedis();
  redisAnswerAfter_ = 3;
  ASSERT_NO_THROW(kv::dal::EnsureRedis({"127.0.0.1", 6380, 0, ""}, env_));
  ASSERT_EQ(runner_.started.size(), 1u);
  // Arguments after the configuration file override it in Redis: an empty --save turns snapshots
  // off and --appendonly no turns the append-only log off, so nothing is persisted whatever
  // redis.conf says.
  EXPECT_EQ(runner_.started[0],
            (std::vector<std::string>{RedisDir() + "/redis-server", RedisDir() + "/redis.conf",
                                      "--save", "", "--appendonly", "no"}));
  // The server runs in its own folder, not in that of the program.
  EXPECT_EQ(runner_.options[0].workDir, RedisDir());
  EXPECT_FALSE(runner_.options[0].record);
  EXPECT_FALSE(runner_.options[0].detached);
  EXPECT_EQ(slept_, (std::vector<std::chrono::milliseconds>{500ms, 500ms, 500ms}));
}

TEST_F(BootstrapTest, RedisBoxes) {
  redisAnswerAfter_ = kNever;
  const kv::dal::RedisConfig cfg{"127.0.0.1", 6380, 0, "pw"};
  {
    FatalError e = Fails([&] { kv::dal::EnsureRedis(cfg, env_); });
    EXPECT_EQ(e.title, "Redis 服务缺失");
    EXPECT_EQ(e.text,
              "未找到 Redis 服务目录。\n\n请确保在程序同级目录下存在 Redis 文件夹，且其中包含 "
              "redis-server 和 redis.conf 文件。");
  }
  // With the program present and the configuration absent, the box must list only the absent file.
  AddRedis(true, false);
  {
    FatalError e = Fails([&] { kv::dal::EnsureRedis(cfg, env_); });
    EXPECT_EQ(e.title, "Redis 文件缺失");
    EXPECT_EQ(e.text, "Redis 服务缺少以下必要文件：\n\n  - redis.conf\n\n请检查 Redis 目录（" +
                          RedisDir() + "）是否完整。");
  }
  AddRedis();
  // With both files in place the check passes, and the runner's own error text must reach the box
  // unchanged.
  runner_.fail = "fork/exec x: exec format error";
  {
    FatalError e = Fails([&] { kv::dal::EnsureRedis(cfg, env_); });
    EXPECT_EQ(e.title, "Redis 启动失败");
    EXPECT_EQ(e.text, "Redis 服务启动失败：\n\nfork/exec x: exec format error\n\n请检查 " +
                          RedisDir() + "/redis-server 是否可以正常运行。");
  }
  // The earlier stages already probed and share these members, so the records are cleared before
  // the counts below. The probe countdown needs no reset, as it is still far above zero.
  runner_.fail.clear();
  slept_.clear();
  probes_ = 0;
  {
    // A refused password keeps every probe failing: the private server is started and times out.
    FatalError e = Fails([&] { kv::dal::EnsureRedis(cfg, env_); });
    EXPECT_EQ(e.title, "Redis 启动超时");
    EXPECT_EQ(e.text,
              "Redis 服务已启动但无法在规定时间内响应。\n\n地址：127.0.0.1:6380\n\n请检查 "
              "redis.conf 配置或端口是否被占用。");
    EXPECT_EQ(slept_.size(), 10u);
    // The probe before the start plus one after each of the ten waits.
    EXPECT_EQ(probes_, 11);
  }
}

TEST_F(BootstrapTest, FindMysqlClientPath) {
  auto none = kv::dal::FindMysqlClientPath("mysqldump", env_);
  EXPECT_EQ(none.error, "未找到 MySQL 目录，无法定位 mysqldump");
  // Creates bin with only the server program, so the folder is now found and the error moves on to
  // the absent client, with its full path.
  AddMysql();
  auto missing = kv::dal::FindMysqlClientPath("mysqldump", env_);
  EXPECT_EQ(missing.error, "MySQL 客户端可执行文件不存在：" + MysqlDir() + "/bin/mysqldump");
  // An empty file will do, since the lookup does not run the client.
  kvhost::WriteFile(MysqlDir() + "/bin/mysql", "");
  auto found = kv::dal::FindMysqlClientPath("mysql", env_);
  EXPECT_TRUE(found.ok());
  EXPECT_EQ(found.path, MysqlDir() + "/bin/mysql");
}

TEST_F(BootstrapTest, RedisThatAnswersTheProbeButNotTheClientIsABox) {
  int port = kvhost::FreePort();  // nothing listens: the shared client's PING fails
  kv::dal::Config cfg;
  cfg.redis = kv::dal::RedisConfig{"127.0.0.1", port, 0, ""};
  // The fake probe succeeds at once, so no private server is started and the failure comes from
  // the real client that connects afterwards.
  FatalError e = Fails([&] { kv::dal::SetUpDal(cfg, env_); });
  EXPECT_EQ(e.title, "Redis 连接失败");
  std::string want =
      "无法连接到 Redis 服务（127.0.0.1:" + std::to_string(port) + "）。\n\n错误信息：";
  // Only the fixed beginning is compared, as the client's wording follows it; the size check then
  // makes sure that some error text is there.
  EXPECT_EQ(e.text.substr(0, want.size()), want) << e.text;
  EXPECT_GT(e.text.size(), want.size()) << "names the error";
}

TEST_F(BootstrapTest, RefusedDatabaseAccountEndsWithTheDriversErrorAndStatusTwo) {
  const char* port = std::getenv("KV_TEST_MYSQL_PORT");
  if (!port) GTEST_SKIP() << "needs scripts/test-env.sh";
  kv::dal::Config cfg;
  cfg.mysql = kv::dal::MysqlConfig{"127.0.0.1", std::atoi(port)};
  kv::dal::MapperConfig m;
  m.conn.host = "127.0.0.1";
  m.conn.port = std::atoi(port);
  m.conn.user = "kv_no_such_user";
  m.conn.password = "x";
  m.conn.database = "mysql";
  cfg.mapper = m;
  // An emptied function lets WithDefaults put the real one in. The service manager remains the
  // fake, so the last check can still see whether a command was sent.
  env_.connect = {};  // the real connection test: the server answers
  env_.WithDefaults();
  FatalError e = Fails([&] { kv::dal::SetUpDal(cfg, env_); });
  EXPECT_EQ(e.status, 2);
  // This failure ends with status 2 and no box, unlike the missing MySQL folder, which gives
  // status 1 and a box.
  EXPECT_FALSE(e.box);
  EXPECT_NE(e.text.find("kv_no_such_user"), std::string::npos) << e.text;
  EXPECT_TRUE(services_.calls.empty()) << "reachable: no service command";
}

}  // namespace
