// The private MariaDB and Redis brought up through the real layer from Debian's binaries.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "framework/dal/bootstrap.h"
#include "platform/console_log.h"
#include "platform/net.h"
#include "platform/private_server_fixture.h"
#include "platform/private_servers.h"
#include "platform/process.h"
#include "platform/service.h"

namespace {

using namespace std::chrono_literals;

// A bootstrap environment that finds the folders under `base` and polls quickly.
kv::dal::BootstrapEnv EnvFor(const kvhost::PrivateServers& s) {
  kv::dal::BootstrapEnv env;
  // workDir names a different path from the folder of exePath, so the server folders are found by
  // way of exePath.
  env.exePath = s.base + "/kvrsda";
  env.workDir = s.base + "/elsewhere";
  // Each wait lasts a tenth of what was asked, 500 ms becoming 50 ms, while the bootstrap's own
  // count of attempts is unchanged.
  env.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d / 10); };
  return env;
}

TEST(RealServers, MysqlComesUpAsAServiceThatOutlivesItsStarter) {
  kvhost::PrivateServers s(true, false);
  auto env = EnvFor(s);
  kv::dal::MysqlConfig cfg{"127.0.0.1", s.mysqlPort};

  ASSERT_NO_THROW(kv::dal::InitMysql(cfg, env));
  EXPECT_TRUE(kv::platform::CanConnect("127.0.0.1", s.mysqlPort, 1s));

  // A manager created separately from the bootstrap sees the service because its state is kept in
  // the folder, not in the object.
  kv::platform::RecordServiceManager sm(s.MysqlDir());
  auto q = sm.Query(kv::platform::kMysqlServiceName);
  ASSERT_EQ(q.status, 0);
  EXPECT_NE(q.output.find("RUNNING"), std::string::npos);
  auto pids = kvhost::PrivateServers::ProcessesUnder(s.MysqlDir());
  ASSERT_EQ(pids.size(), 1u);
  EXPECT_NE(getsid(pids[0]), getsid(0)) << "not bound to this process";

  // A second bootstrap finds it answering and leaves the service alone.
  ASSERT_NO_THROW(kv::dal::InitMysql(cfg, env));

  ASSERT_TRUE(sm.Stop(kv::platform::kMysqlServiceName).ok());
  // Checked once without polling, so Stop must not return before the server has stopped answering.
  EXPECT_FALSE(kv::platform::CanConnect("127.0.0.1", s.mysqlPort, 500ms));
  ASSERT_TRUE(sm.Remove(kv::platform::kMysqlServiceName).ok());
}

TEST(RealServers, RedisComesUpAndTheProbeChecksPasswordAndDatabase) {
  kvhost::PrivateServers s(false, true, "requirepass s3cret\n");
  auto env = EnvFor(s);
  kv::dal::RedisConfig cfg{"127.0.0.1", s.redisPort, 0, "s3cret"};

  // Nothing has been started yet, so this false shows that the later true comes from EnsureRedis.
  EXPECT_FALSE(kv::dal::ProbeRedis(cfg));
  ASSERT_NO_THROW(kv::dal::EnsureRedis(cfg, env));
  EXPECT_TRUE(kv::dal::ProbeRedis(cfg));

  // Each variant below changes one field of a configuration that has just worked, so a refusal can
  // only be due to that field.
  auto wrongPassword = cfg;
  wrongPassword.password = "nope";
  EXPECT_FALSE(kv::dal::ProbeRedis(wrongPassword));
  auto noPassword = cfg;
  noPassword.password = "";
  EXPECT_FALSE(kv::dal::ProbeRedis(noPassword));
  auto badDatabase = cfg;
  // Redis refuses an index at or above its configured number of databases, 16 by default, so 999
  // fails where 3 below succeeds.
  badDatabase.database = 999;
  EXPECT_FALSE(kv::dal::ProbeRedis(badDatabase));
  auto otherDatabase = cfg;
  otherDatabase.database = 3;
  EXPECT_TRUE(kv::dal::ProbeRedis(otherDatabase));

  // Started as this process's child in a group of its own, not recorded for ShutdownChildren.
  auto pids = kvhost::PrivateServers::ProcessesUnder(s.RedisDir());
  ASSERT_EQ(pids.size(), 1u);
  EXPECT_EQ(getpgid(pids[0]), pids[0]);
  for (const auto& c : kv::platform::RecordedChildren()) EXPECT_NE(c.pid, pids[0]);
}

TEST(RealServers, StartDependenciesStartsBothAsChildrenThatShutdownEnds) {
  kvhost::PrivateServers s;
  kv::platform::DependencySettings st;
  st.mysqlPort = s.mysqlPort;
  st.redisPort = s.redisPort;
  st.base = s.base;
  // In place of the fixed wait: until both answer.
  st.sleep = [&](std::chrono::milliseconds) {
    // The requested duration is ignored and the wait ends as soon as both ports are open, or after
    // 20 seconds. The result is dropped because the port assertions further down report a server
    // that did not come up.
    kvhost::Eventually(
        [&] {
          return kv::platform::IsPortOpen(s.mysqlPort) && kv::platform::IsPortOpen(s.redisPort);
        },
        20s);
  };
  std::string log;
  kv::console::SetSink([&](const std::string& l) { log += l; });
  kv::platform::StartDependencies(st);
  // The sink refers to the local log, so it has to be taken out before that string goes out of
  // scope.
  kv::console::SetSink({});
  // The port is part of the expected text, which ties each success line to its own server.
  EXPECT_NE(log.find("  [MySQL] 已启动成功（端口 " + std::to_string(s.mysqlPort) + "）。"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("  [Redis] 已启动成功（端口 " + std::to_string(s.redisPort) + "）。"),
            std::string::npos)
      << log;
  ASSERT_TRUE(kv::platform::IsPortOpen(s.mysqlPort));
  ASSERT_TRUE(kv::platform::IsPortOpen(s.redisPort));

  auto mine = kvhost::PrivateServers::ProcessesUnder(s.base);
  // One process for each server. Counting them first keeps the empty list after the shutdown from
  // passing merely because nothing ran.
  ASSERT_EQ(mine.size(), 2u);
  // This ends only recorded children, so it also shows that StartDependencies records both, unlike
  // the Redis started by EnsureRedis.
  kv::platform::ShutdownChildren();
  EXPECT_TRUE(kvhost::Eventually(
      [&] { return kvhost::PrivateServers::ProcessesUnder(s.base).empty(); }, 2s));
  EXPECT_TRUE(kvhost::Eventually([&] { return !kv::platform::IsPortOpen(s.mysqlPort); }, 1s));
}

}  // namespace
