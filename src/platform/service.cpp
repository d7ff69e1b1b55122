/*
 * Keeps services as record files and steers their processes through signals and /proc. Install
 * writes a record without a pid, Start launches its command and saves the pid, Stop ends that
 * process and sets the pid back to 0, and Remove deletes the file. No state is held in memory
 * between calls: each operation reads the record or checks for its file anew, so a later run of
 * the program can manage a service that an earlier one started. Load decides whether a service
 * counts as installed, Running whether the saved pid is still that service.
 */
#include "platform/service.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

namespace kv::platform {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// `started` is true even for refusals, so ok() depends on the status alone; status 2 also sets the
// error "exit status 2".
CommandResult Outcome(int status, std::string output) {
  CommandResult r;
  r.started = true;
  r.status = status;
  if (status != 0) r.error = "exit status " + std::to_string(status);
  r.output = std::move(output);
  return r;
}

// Reads to the end of the stream instead of asking for a size, since files under /proc report size
// 0. A file that cannot be opened gives the same empty text as an empty one.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Alive and not a zombie waiting for a parent that does not reap it.
bool Alive(long pid) {
  // Signal 0 delivers nothing and only probes the pid. Values of 0 or below are refused first
  // because kill would address process groups with them; a stopped record holds 0.
  if (pid <= 0 || kill(static_cast<pid_t>(pid), 0) != 0) return false;
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  // The program name stands in parentheses and may itself contain ")" or spaces, so the last ")"
  // is the reliable mark. In "812 (a) b) S 1" the state "S" is two characters after it.
  auto close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return false;
  char state = stat[close + 2];
  if (state != 'Z' && state != 'X') return true;
  // A dead leader thread while other threads still wind down (and hold the sockets open).
  std::error_code ec;
  int tasks = 0;
  for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    ++tasks;
  }
  // The dead leader is still listed as a task itself, so only a count above 1 means that others
  // remain.
  return tasks > 1;
}

const char* kMissing = "The specified service does not exist as an installed service.";

}  // namespace

RecordServiceManager::RecordServiceManager(std::string folder, ProcessRunner& runner)
    : folder_(std::move(folder)), runner_(runner) {}

std::string RecordServiceManager::RecordPath(const std::string& name) const {
  return (fs::path(folder_) / (name + ".service")).string();
}

// A missing, empty or unparsable record and one without a command all give false, which callers
// treat as not installed. A missing "pid" reads as 0.
bool RecordServiceManager::Load(const std::string& name, Record& rec) const {
  std::string text = ReadFile(RecordPath(name));
  if (text.empty()) return false;
  try {
    auto j = nlohmann::json::parse(text);
    rec.command = j.at("command").get<std::vector<std::string>>();
    rec.pid = j.value("pid", 0L);
    return !rec.command.empty();
  } catch (const std::exception&) {
    return false;
  }
}

// Writes a temporary file beside the record and renames it over the old one, so a reader finds
// either the old record or the new one, not a half-written mix.
bool RecordServiceManager::Save(const std::string& name, const Record& rec,
                                std::string& error) const {
  nlohmann::json j = {{"name", name}, {"command", rec.command}, {"pid", rec.pid}};
  std::string path = RecordPath(name);
  std::string tmp = path + ".tmp";
  {
    // The inner block closes the stream, and so flushes it, before the rename.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << j.dump(2) << "\n";
    if (!out) {
      error = "open " + tmp + ": cannot write";
      return false;
    }
  }
  std::error_code ec;
  fs::rename(tmp, path, ec);
  if (ec) {
    // The message is built before the clean-up, which overwrites `ec`.
    error = "rename " + path + ": " + ec.message();
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

// The recorded pid counts only while it still runs the recorded command, so that a pid reused
// by another process after a crash is not mistaken for the service.
bool RecordServiceManager::Running(const Record& rec) {
  if (!Alive(rec.pid)) return false;
  std::string cmdline = ReadFile("/proc/" + std::to_string(rec.pid) + "/cmdline");
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < cmdline.size()) {
    // Each argument ends with a NUL: "a\0b\0" gives {"a", "b"}, and an empty argument is kept, as
    // the comparison with the record is exact.
    std::size_t end = cmdline.find('\0', start);
    if (end == std::string::npos) end = cmdline.size();
    args.push_back(cmdline.substr(start, end - start));
    start = end + 1;
  }
  return args == rec.command;
}

CommandResult RecordServiceManager::Query(const std::string& name) {
  Record rec;
  if (!Load(name, rec)) return Outcome(1, kMissing);
  bool running = Running(rec);
  return Outcome(0, "SERVICE_NAME: " + name + "\n        STATE              : " +
                        (running ? "4  RUNNING" : "1  STOPPED") + "\n");
}

CommandResult RecordServiceManager::Start(const std::string& name) {
  Record rec;
  if (!Load(name, rec)) return Outcome(2, "The service name is invalid.");
  if (Running(rec)) return Outcome(2, "The requested service has already been started.");
  StartOptions opts;
  // A detached process is not this program's child, so its end is watched through Alive instead of
  // being waited for.
  opts.detached = true;
  opts.workDir = folder_;
  opts.logFile = (fs::path(folder_) / (name + ".log")).string();
  StartResult started = runner_.Start(rec.command, opts);
  if (!started.ok()) {
    return Outcome(2, "The " + name + " service could not be started.\n" + started.error);
  }
  rec.pid = started.pid;
  std::string error;
  if (!Save(name, rec, error)) {
    // Without a saved pid, Stop could not find the process later, so it is not left running.
    kill(started.pid, SIGTERM);
    return Outcome(2, "The " + name + " service could not be started.\n" + error);
  }
  // A server that cannot run (a bad option file, say) ends at once; report that as the service
  // manager would instead of leaving the caller to wait for a port that never opens.
  for (int i = 0; i < 10; ++i) {
    // Ten rounds of 50 ms: success is reported after about half a second of survival.
    std::this_thread::sleep_for(50ms);
    if (!Alive(started.pid)) {
      return Outcome(2, "The " + name + " service could not be started.\nSee " + opts.logFile);
    }
  }
  return Outcome(0, "The " + name + " service was started successfully.");
}

CommandResult RecordServiceManager::Stop(const std::string& name) {
  Record rec;
  if (!Load(name, rec)) return Outcome(2, "The service name is invalid.");
  if (!Running(rec)) return Outcome(2, "The " + name + " service is not started.");
  pid_t pid = static_cast<pid_t>(rec.pid);
  kill(pid, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + 60s;
  // Polls Alive, not Running: the command line of a dead leader reads as empty, so Running would
  // report the end while other threads still hold the sockets.
  while (Alive(pid) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  if (Alive(pid)) {
    // SIGKILL follows only after the 60 seconds, and the wait after it has no time limit.
    kill(pid, SIGKILL);
    while (Alive(pid)) std::this_thread::sleep_for(20ms);
  }
  rec.pid = 0;
  std::string error;
  Save(name, rec, error);
  return Outcome(0, "The " + name + " service was stopped successfully.");
}

CommandResult RecordServiceManager::Install(const std::string& name,
                                            const std::vector<std::string>& command) {
  Record existing;
  // Since Load decides, a record it cannot read does not block the installation and is replaced.
  if (Load(name, existing)) return Outcome(1, "The service already exists!");
  if (command.empty()) return Outcome(1, "No command line given.");
  Record rec;
  rec.command = command;
  std::string error;
  if (!Save(name, rec, error)) return Outcome(1, "Failed to install the service: " + error);
  return Outcome(0, "Service successfully installed.");
}

CommandResult RecordServiceManager::Remove(const std::string& name) {
  std::error_code ec;
  // Tests for the file instead of using Load, so that an unreadable record can be removed too. A
  // running process is left alone, and Stop cannot find it once the record is gone; stop the
  // service first.
  if (!fs::exists(RecordPath(name), ec)) return Outcome(1, kMissing);
  if (!fs::remove(RecordPath(name), ec)) {
    return Outcome(1, "Failed to remove the service: " + ec.message());
  }
  return Outcome(0, "Service successfully removed.");
}

}  // namespace kv::platform
