// The process runner: argument vectors, collected output, children bound to the program,
// reaping, and ending the recorded children.

#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <cerrno>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/private_server_fixture.h"

namespace {

using namespace std::chrono_literals;
using kv::platform::SystemRunner;

// Finds the first "key:" in /proc/<pid>/status and returns the rest of that line without its
// leading blanks, or an empty string when the key does not occur. The values come back as text, so
// callers compare them with strings.
std::string StatusField(pid_t pid, const std::string& key) {
  std::string text = kvhost::ReadFile("/proc/" + std::to_string(pid) + "/status");
  auto at = text.find(key + ":");
  if (at == std::string::npos) return "";
  auto end = text.find('\n', at);
  // The substring starts just past the colon and stops before the newline. With "PPid:\t42\n" at
  // offset 0 the newline is at 8, so 3 characters from offset 5 give "\t42", and the next line
  // strips the tab.
  std::string v = text.substr(at + key.size() + 1, end - at - key.size() - 1);
  return v.substr(v.find_first_not_of(" \t"));
}

kv::platform::StartOptions WorkIn(const std::string& dir) {
  kv::platform::StartOptions o;
  o.workDir = dir;
  return o;
}

kv::platform::StartOptions Recorded() {
  kv::platform::StartOptions o;
  o.record = true;
  return o;
}

// A child that has ended but was not waited for keeps its /proc entry, so true means both ended
// and reaped.
bool Gone(pid_t pid) { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }

TEST(ProcessRunner, RunCollectsBothStreamsInOrderWithTheStatus) {
  // The three writes alternate between the streams, so the expected text comes out only if both
  // streams are collected in the order written. Status 3 also separates started from ok(): the
  // program ran, yet the result is not a success.
  auto r = SystemRunner().Run({"/bin/sh", "-c", "echo out; echo err >&2; echo out2; exit 3"});
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.error, "exit status 3");
  EXPECT_EQ(r.output, "out\nerr\nout2\n");
  EXPECT_FALSE(r.ok());

  auto ok = SystemRunner().Run({"true"});  // found on PATH
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.error, "");
}

TEST(ProcessRunner, ArgumentsReachTheProgramUnchangedWithoutAShell) {
  // A shell would collapse, expand or split on each of these. echo joins its arguments with single
  // spaces, so the double space in the output can only come from inside the first argument.
  auto r = SystemRunner().Run({"/bin/echo", "a  b", "'$HOME'", ";", "`id`", "\"q\""});
  EXPECT_EQ(r.output, "a  b '$HOME' ; `id` \"q\"\n");
}

TEST(ProcessRunner, MissingProgramIsAStartFailure) {
  auto r = SystemRunner().Run({"kv-no-such-program"});
  EXPECT_FALSE(r.started);
  EXPECT_EQ(r.error, "exec: \"kv-no-such-program\": executable file not found in $PATH");

  // A path with a slash is not looked up on PATH, so this reaches a different failure from the
  // bare name above.
  auto s = SystemRunner().Start({"/nonexistent/prog"});
  EXPECT_FALSE(s.ok());
  EXPECT_FALSE(s.error.empty());

  // The program itself exists here, so the error has to come from changing the folder.
  auto dir = SystemRunner().Start({"/bin/true"}, WorkIn("/nonexistent-dir"));
  EXPECT_FALSE(dir.ok());
  EXPECT_NE(dir.error.find("chdir /nonexistent-dir"), std::string::npos) << dir.error;
}

TEST(ProcessRunner, StartedChildIsBoundLeadsItsGroupAndGetsTheStopSignalsBack) {
  // The program blocks the stop signals; a child must not inherit that.
  sigset_t set, old;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  // A blocked mask is inherited through fork and exec, so without a reset in the child SIGTERM
  // would stay pending there.
  pthread_sigmask(SIG_BLOCK, &set, &old);
  auto s = SystemRunner().Start({"/bin/sleep", "30"});
  // Restored before the assertion, which may leave the test early and would otherwise keep SIGTERM
  // blocked for the tests that follow.
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ASSERT_TRUE(s.ok()) << s.error;

  EXPECT_EQ(getpgid(s.pid), s.pid) << "own process group";
  EXPECT_EQ(StatusField(s.pid, "PPid"), std::to_string(getpid()));
  // SigBlk is a hexadecimal mask in which signal n is bit n-1. SIGTERM is 15, so an inherited
  // block would read 0000000000004000.
  EXPECT_EQ(StatusField(s.pid, "SigBlk"), "0000000000000000");
  kill(s.pid, SIGTERM);
  // Reaped in the background: no zombie is left.
  EXPECT_TRUE(kvhost::Eventually([&] { return Gone(s.pid); }, 2s));
}

TEST(ProcessRunner, StartUsesTheWorkingFolder) {
  std::string dir = kvhost::MakeTempDir("kvwd");
  auto s = SystemRunner().Start({"/bin/sh", "-c", "pwd > here"}, WorkIn(dir));
  ASSERT_TRUE(s.ok()) << s.error;
  // Start does not wait for the program to finish, so the file is polled until the shell has
  // written it.
  EXPECT_TRUE(
      kvhost::Eventually([&] { return kvhost::ReadFile(dir + "/here") == dir + "\n"; }, 2s));
  std::filesystem::remove_all(dir);
}

TEST(ProcessRunner, ShutdownChildrenEndsRecordedChildrenAndSkipsEndedOnes) {
  auto quick = SystemRunner().Start({"/bin/true"}, Recorded());
  ASSERT_TRUE(quick.ok());
  // Waiting here makes sure the child has ended before the list is taken, so its entry must say
  // not running.
  ASSERT_TRUE(kvhost::Eventually([&] { return Gone(quick.pid); }, 2s));

  auto a = SystemRunner().Start({"/bin/sleep", "30"}, Recorded());
  auto b = SystemRunner().Start({"/bin/sleep", "31"}, Recorded());
  auto unrecorded = SystemRunner().Start({"/bin/sleep", "32"});
  ASSERT_TRUE(a.ok() && b.ok() && unrecorded.ok());

  auto list = kv::platform::RecordedChildren();
  // A lower bound, because the list belongs to the whole process and may hold children of other
  // tests; the three are quick, a and b.
  ASSERT_GE(list.size(), 3u);
  // An empty optional means the pid is not listed at all, which differs from false, a listed child
  // that has ended.
  auto entry = [&](pid_t pid) {
    for (const auto& c : list) {
      if (c.pid == pid) return std::optional<bool>(c.running);
    }
    return std::optional<bool>();
  };
  EXPECT_EQ(entry(quick.pid), std::optional<bool>(false));
  EXPECT_EQ(entry(a.pid), std::optional<bool>(true));
  EXPECT_FALSE(entry(unrecorded.pid).has_value());

  kv::platform::ShutdownChildren();
  EXPECT_TRUE(kvhost::Eventually([&] { return Gone(a.pid) && Gone(b.pid); }, 2s));
  EXPECT_FALSE(Gone(unrecorded.pid));
  // The shutdown left this child alone, so the test has to end it itself.
  kill(unrecorded.pid, SIGKILL);
  EXPECT_TRUE(kvhost::Eventually([&] { return Gone(unrecorded.pid); }, 2s));
}

// A child is asked to stop first (a database then shuts down cleanly), killed only when it
// outlives the grace time, and in both cases reaped before the call returns.
TEST(ProcessRunner, ShutdownChildrenAsksFirstKillsLateOnesAndReapsBeforeReturning) {
  std::string dir = kvhost::MakeTempDir("kvterm");
  // A shell runs its trap only once the current foreground command ends, so the short sleeps let
  // it react well within the 400 ms grace time.
  auto polite = SystemRunner().Start(
      {"/bin/sh", "-c", "trap 'echo stopped > " + dir + "/polite; exit 0' TERM; "
                        "while :; do sleep 0.05; done"},
      Recorded());
  auto stubborn = SystemRunner().Start(
      {"/bin/sh", "-c", "trap '' TERM; echo ready > " + dir + "/stubborn; "
                        "while :; do sleep 0.05; done"},
      Recorded());
  ASSERT_TRUE(polite.ok() && stubborn.ok());
  // "ready" is written after the trap is set. A SIGTERM arriving earlier would end this child at
  // once and the elapsed time would fall short of 400 ms.
  ASSERT_TRUE(kvhost::Eventually(
      [&] { return kvhost::ReadFile(dir + "/stubborn") == "ready\n"; }, 2s));
  auto t0 = std::chrono::steady_clock::now();
  kv::platform::ShutdownChildrenWithin(400ms);
  auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_EQ(kvhost::ReadFile(dir + "/polite"), "stopped\n") << "SIGTERM came first";
  EXPECT_GE(took, 400ms) << "the stubborn child was given its grace time";
  EXPECT_LT(took, 5s);
  for (pid_t pid : {polite.pid, stubborn.pid}) {
    errno = 0;
    // Signal 0 only tests for existence and still succeeds on a zombie. ESRCH without any polling
    // therefore shows that the child was reaped before the call returned.
    EXPECT_EQ(kill(pid, 0), -1) << pid << " still exists (running or unreaped)";
    EXPECT_EQ(errno, ESRCH);
  }
  std::filesystem::remove_all(dir);
}

TEST(ProcessRunner, DetachedChildRunsInItsOwnSessionOutsideTheProgram) {
  std::string dir = kvhost::MakeTempDir("kvdet");
  kv::platform::StartOptions opts;
  opts.detached = true;
  opts.logFile = dir + "/out.log";
  // exec replaces the shell with sleep under the same pid, so the later SIGKILL leaves no separate
  // sleep process behind.
  auto s = SystemRunner().Start({"/bin/sh", "-c", "echo started; exec sleep 30"}, opts);
  ASSERT_TRUE(s.ok()) << s.error;
  EXPECT_NE(StatusField(s.pid, "PPid"), std::to_string(getpid()));
  EXPECT_NE(getsid(s.pid), getsid(0)) << "a session of its own";
  EXPECT_TRUE(
      kvhost::Eventually([&] { return kvhost::ReadFile(dir + "/out.log") == "started\n"; }, 2s));
  kill(s.pid, SIGKILL);
  // Only a parent can reap a child, and this process is not the parent, so the check is not the
  // Gone used for bound children.
  EXPECT_TRUE(kvhost::Eventually([&] { return kvhost::PrivateServers::Zombie(s.pid); }, 2s));
  std::filesystem::remove_all(dir);
}

}  // namespace
