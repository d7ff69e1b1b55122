// The process runner's form with files: standard input read from one, standard output written
// to another, error output discarded, the exit status or signal reported.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/private_server_fixture.h"
#include "platform/process.h"

namespace {

using kv::platform::SystemRunner;

struct Files {
  std::string dir = kvhost::MakeTempDir("kvfiles");
  std::string in = dir + "/in", out = dir + "/out";
  int inFd = -1, outFd = -1;
  explicit Files(const std::string& input) {
    kvhost::WriteFile(in, input);
    inFd = open(in.c_str(), O_RDONLY | O_CLOEXEC);
    outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  ~Files() {
    close(inFd);
    close(outFd);
    std::filesystem::remove_all(dir);
  }
};

TEST(ProcessRunnerFiles, InputAndOutputAreTheFilesAndErrorsAreDropped) {
  Files f("line one\nline two\n");
  auto r =
      SystemRunner().RunWithFiles({"/bin/sh", "-c", "tr a-z A-Z; echo noise >&2"}, f.inFd, f.outFd);
  EXPECT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(kvhost::ReadFile(f.out), "LINE ONE\nLINE TWO\n");
}

TEST(ProcessRunnerFiles, StatusSignalAndStartFailuresAreReported) {
  Files f("");
  auto bad = SystemRunner().RunWithFiles({"/bin/sh", "-c", "echo part; exit 2"}, f.inFd, f.outFd);
  EXPECT_TRUE(bad.started);
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.error, "exit status 2");
  auto killed = SystemRunner().RunWithFiles({"/bin/sh", "-c", "kill -9 $$"}, -1, f.outFd);
  EXPECT_TRUE(killed.started);
  EXPECT_FALSE(killed.ok());
  EXPECT_EQ(killed.error, "signal: killed");
  auto missing = SystemRunner().RunWithFiles({"/nonexistent/prog"}, -1, -1);
  EXPECT_FALSE(missing.started);
  EXPECT_FALSE(missing.error.empty());
  // Without files both ends are /dev/null: reading finds an immediate end.
  auto none = SystemRunner().RunWithFiles({"/bin/sh", "-c", "cat; echo x"}, -1, -1);
  EXPECT_TRUE(none.ok());
}

}  // namespace
