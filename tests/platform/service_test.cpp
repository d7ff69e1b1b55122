// The service layer's Linux form, driven with a harmless program as the service.

#include "platform/service.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/private_server_fixture.h"

namespace {

using namespace std::chrono_literals;
using kv::platform::RecordServiceManager;

// Gives each test a fresh folder, where the manager keeps the record svc.service and the output
// svc.log. Teardown also runs after a failed assertion.
class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = kvhost::MakeTempDir("kvsvc"); }
  void TearDown() override {
    // Services run in their own session and would outlive the test, so leftovers are killed before
    // their folder is removed.
    for (pid_t p : kvhost::PrivateServers::ProcessesUnder(dir_)) kill(p, SIGKILL);
    std::filesystem::remove_all(dir_);
  }
  // Reads the pid from the service's record; a record without one gives 0, which the caller's
  // check for a positive pid rejects.
  long RecordedPid() {
    return nlohmann::json::parse(kvhost::ReadFile(dir_ + "/svc.service")).value("pid", 0L);
  }
  std::string dir_;
};

TEST_F(ServiceTest, LifecycleFromInstallToRemove) {
  RecordServiceManager sm(dir_);
  // The program lies in the folder so that the test can find what runs from it.
  std::filesystem::create_symlink("/bin/sleep", dir_ + "/prog");
  const std::vector<std::string> cmd = {dir_ + "/prog", "30"};

  auto q = sm.Query("svc");
  EXPECT_NE(q.status, 0) << "not installed";
  EXPECT_NE(sm.Start("svc").status, 0);

  ASSERT_TRUE(sm.Install("svc", cmd).ok());
  EXPECT_FALSE(sm.Install("svc", cmd).ok()) << "installed twice";
  q = sm.Query("svc");
  EXPECT_EQ(q.status, 0);
  // Status 0 says only that the service is installed; whether it runs is told by RUNNING in the
  // output.
  EXPECT_EQ(q.output.find("RUNNING"), std::string::npos);

  auto started = sm.Start("svc");
  ASSERT_TRUE(started.ok()) << started.output;
  EXPECT_NE(sm.Query("svc").output.find("RUNNING"), std::string::npos);
  long pid = RecordedPid();
  ASSERT_GT(pid, 0);
  EXPECT_NE(getsid(static_cast<pid_t>(pid)), getsid(0)) << "runs in a session of its own";

  auto again = sm.Start("svc");
  EXPECT_NE(again.status, 0);
  EXPECT_NE(again.output.find("already been started"), std::string::npos);

  ASSERT_TRUE(sm.Stop("svc").ok());
  // There is no polling here, so Stop must wait for the process to end before it returns.
  EXPECT_TRUE(kvhost::PrivateServers::Zombie(static_cast<pid_t>(pid))) << "stopped and waited for";
  EXPECT_EQ(sm.Query("svc").output.find("RUNNING"), std::string::npos);
  EXPECT_NE(sm.Stop("svc").status, 0) << "not started";

  ASSERT_TRUE(sm.Remove("svc").ok());
  EXPECT_NE(sm.Query("svc").status, 0);
  EXPECT_NE(sm.Remove("svc").status, 0);
}

TEST_F(ServiceTest, AReusedPidIsNotTheService) {
  RecordServiceManager sm(dir_);
  ASSERT_TRUE(sm.Install("svc", {"/bin/sleep", "30"}).ok());
  // The record names a live process that runs something else (this test).
  kvhost::WriteFile(dir_ + "/svc.service",
                    nlohmann::json{{"command", {"/bin/sleep", "30"}}, {"pid", getpid()}}.dump());
  // The pid is alive, so the manager has to compare what that process runs with the recorded
  // command.
  EXPECT_EQ(sm.Query("svc").output.find("RUNNING"), std::string::npos);
  // Going by the pid alone, Stop would signal the test program itself.
  EXPECT_NE(sm.Stop("svc").status, 0) << "must not signal the unrelated process";
}

TEST_F(ServiceTest, AServerThatEndsAtOnceIsAFailedStart) {
  RecordServiceManager sm(dir_);
  ASSERT_TRUE(sm.Install("svc", {"/bin/sh", "-c", "echo bad option >&2; exit 1"}).ok());
  // The shell launches without trouble and then exits with 1, so Start has to notice the early end
  // instead of reporting success once the process exists.
  auto r = sm.Start("svc");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("could not be started"), std::string::npos) << r.output;
  // The service's error output goes to its log, where the reason for the failed start can be read.
  EXPECT_EQ(kvhost::ReadFile(dir_ + "/svc.log"), "bad option\n");
}

}  // namespace
