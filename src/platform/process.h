#pragma once
// Child processes. Every child is started with an argument vector (never through a shell) by
// one long-lived spawner thread, so that a child bound to the program's lifetime gets SIGKILL
// when the program ends, however it ends (Linux delivers the parent-death signal when the
// thread that forked exits, and the spawner thread lives as long as the process).

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace kv::platform {

// The outcome of a command that was run and waited for.
struct CommandResult {
  bool started = false;  // the program could be started at all
  int status = -1;       // exit status when it ended by itself, else -1
  std::string error;     // empty on status 0; else why, e.g. "exit status 2"
  std::string output;    // standard output and standard error together, in order of writing

  bool ok() const { return started && status == 0; }
};

struct StartOptions {
  std::string workDir;  // working folder of the child; empty: the program's own
  // Appends the child to the list that ShutdownChildren ends.
  bool record = false;
  // Detached: the child runs in a session of its own, is not bound to the program's lifetime and
  // is not the program's child (as a system service would be). Its output goes to `logFile`
  // (appended) or nowhere.
  bool detached = false;
  std::string logFile;
  // A bound child's end, once it has been reaped: called on the waiter thread with how it
  // ended ("exit status 1", "signal: killed"); never once ShutdownChildren has begun.
  std::function<void(const std::string& how)> onExit;
};

struct StartResult {
  pid_t pid = -1;
  std::string error;  // why it could not be started

  bool ok() const { return pid > 0; }
};

// Running and starting programs; an interface so that tests can put a fake behind it.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Runs the program with its arguments, collects both output streams and waits for it.
  virtual CommandResult Run(const std::vector<std::string>& argv) = 0;
  // Starts the program without a console and without waiting; a bound child is reaped by the
  // program in the background, so it never lingers as a zombie.
  virtual StartResult Start(const std::vector<std::string>& argv,
                            const StartOptions& opts = {}) = 0;
  // Runs the program with its standard input read from `inFd` and its standard output written
  // to `outFd` (-1: /dev/null for either), its error output discarded, and waits for it. The
  // descriptors stay the caller's; nothing is collected in memory (`output` stays empty), so
  // it suits output of any size. A runner without this form answers "not started".
  virtual CommandResult RunWithFiles(const std::vector<std::string>& argv, int inFd, int outFd);
};

// The operating system's runner.
ProcessRunner& SystemRunner();

// Starts the spawner thread now if it is not running yet; returns false (with the reason in
// `error`) when the thread cannot be created.
bool StartSpawner(std::string* error = nullptr);

// Ends every recorded child (and its process group): SIGTERM, then SIGKILL to those still
// running after `grace` (30 seconds without an argument). Children that have already ended are
// skipped and every failure is ignored. Returns once every child has been reaped (or, after the
// SIGKILL, at most 5 seconds later).
void ShutdownChildren();
void ShutdownChildrenWithin(std::chrono::milliseconds grace);
// True once ShutdownChildren has begun (for good): ended children are not started again.
bool ShuttingDown();

// The recorded children in start order, with whether each is still running.
struct ChildEntry {
  pid_t pid;
  bool running;
};
std::vector<ChildEntry> RecordedChildren();

// Finds a program the way a shell would (a name with "/" is taken as is); empty when none.
std::string LookPath(const std::string& name);

}  // namespace kv::platform
