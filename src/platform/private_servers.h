#pragma once
// The private MySQL and Redis servers carried in the folders "MySql" and "Redis": their option
// file is pointed at the carried folder, each is started as a child bound to the program unless
// its port already answers, and the start-up then waits a fixed time for them. Nothing here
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

struct DependencySettings {
  int mysqlPort = 0;
  int redisPort = 0;
  std::string base;  // DependencyBase of the running program
  std::chrono::milliseconds wait{8000};
  std::function<void(std::chrono::milliseconds)> sleep;  // default: the thread sleeps
  std::function<bool(int)> portOpen;                     // default: IsPortOpen
  ProcessRunner* runner = nullptr;                       // default: SystemRunner()
};

// The whole step: banner, my.ini, MySQL, Redis, and the fixed wait when either program exists.
void StartDependencies(const DependencySettings& settings);

}  // namespace kv::platform
