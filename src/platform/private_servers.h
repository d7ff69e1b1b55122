#pragma once
// The private MySQL and Redis servers carried in the folders "MySql" and "Redis": their option
// file is pointed at the carried folder, each is started as a child bound to the program unless
// its port already answers, and the start-up then waits until both answer (at most a fixed
// time). A started child that ends while the program runs is started again. Nothing here
// stops the program; every problem is one console line.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace kv::platform {

// The folder under which "MySql" and "Redis" are looked for: the executable's folder when either
// entry exists there, else the working folder when it holds one, else the executable's folder;
// "." when the executable's path is unknown.
std::string DependencyBase(const std::optional<std::string>& exePath,
                           const std::optional<std::string>& workDir);

// Rewrites the basedir and datadir lines of <base>/MySql/my.ini (lines with the key at the very
// start) to the carried folder and its "data" subfolder, and writes the file back. Failures are
// console lines.
void PrepareMyIni(const std::string& base);

// The command line of a private Redis: the program, its configuration file, then settings that
// keep nothing on disk whatever the file says. Redis holds only passing state here (sessions,
// captcha answers, lock-out counters), so a snapshot reloaded at the next start would bring back
// ended sessions and used answers. The snapshot file the configuration names (its `dir`, taken
// from `workDir` when relative, and `dbfilename`) is removed, so a dump left by an earlier run
// is never loaded.
std::vector<std::string> PrivateRedisCommand(const std::string& program, const std::string& conf,
                                             const std::string& workDir);

// True when a TCP connection to 127.0.0.1:port succeeds within 500 milliseconds.
bool IsPortOpen(int port);

// The pause before the n-th start again (n from 1) of a child that ended: growing, and from
// the fourth on one start every 30 seconds.
std::chrono::milliseconds RestartPause(int n);

// A child that has run this long before it ended counts as a fresh failure (the pauses start
// again from the first).
inline constexpr std::chrono::seconds kRestartStableAfter{60};

struct DependencySettings {
  int mysqlPort = 0;
  int redisPort = 0;
  std::string base;  // DependencyBase of the running program
  // The longest wait for the servers after they were started.
  std::chrono::milliseconds wait{8000};
  // The wait ends as soon as this is true (both servers answer); asked every `pollEvery`.
  // Default: both ports accept a connection.
  std::function<bool()> ready;
  std::chrono::milliseconds pollEvery{100};
  std::function<void(std::chrono::milliseconds)> sleep;  // default: the thread sleeps
  std::function<std::chrono::steady_clock::time_point()> now;  // default: the steady clock
  std::function<bool(int)> portOpen;                     // default: IsPortOpen
  ProcessRunner* runner = nullptr;                       // default: SystemRunner()
  // Runs `restart` after `pause` without holding the caller (default: a thread of its own).
  std::function<void(std::chrono::milliseconds pause, std::function<void()> restart)> later;
};

// The whole step: banner, my.ini, MySQL, Redis, and the wait when either program exists.
// Children started here are watched: when one ends while the program runs, one console line
// names it and it is started again after RestartPause.
void StartDependencies(const DependencySettings& settings);

}  // namespace kv::platform
