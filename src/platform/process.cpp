#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "platform/unique_fd.h"

extern char** environ;

namespace kv::platform {

namespace {

std::string ErrnoText(int err) {
  std::string s = std::strerror(err);
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

std::string WaitStatusText(int ws) {
  if (WIFEXITED(ws)) return "exit status " + std::to_string(WEXITSTATUS(ws));
  if (WIFSIGNALED(ws)) {
    std::string s = strsignal(WTERMSIG(ws));
    if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
    return "signal: " + s;
  }
  return "unknown wait status";
}

// ---- the spawner thread -------------------------------------------------------------------

class Spawner {
 public:
  bool Ensure(std::string* error) {
    std::lock_guard<std::mutex> g(m_);
    if (running_) return true;
    try {
      std::thread([this] { Loop(); }).detach();
      running_ = true;
      return true;
    } catch (const std::system_error& e) {
      if (error) *error = e.what();
      return false;
    }
  }

  // Runs `job` on the spawner thread and waits for it. Without a spawner thread the job runs on
  // the caller's thread, which still starts the child, only with a weaker lifetime binding.
  template <class R>
  R Call(std::function<R()> job) {
    if (!Ensure(nullptr)) return job();
    std::packaged_task<R()> task(std::move(job));
    std::future<R> f = task.get_future();
    {
      std::lock_guard<std::mutex> g(m_);
      queue_.emplace_back([&task] { task(); });
    }
    cv_.notify_one();
    return f.get();
  }

 private:
  void Loop() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lk(m_);
        cv_.wait(lk, [this] { return !queue_.empty(); });
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      job();
    }
  }

  std::mutex m_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  bool running_ = false;
};

Spawner& TheSpawner() {
  static Spawner* s = new Spawner;  // never destroyed: its thread runs until the process ends
  return *s;
}

// ---- recorded children --------------------------------------------------------------------

struct Recorded {
  pid_t pid;
  bool exited;  // ended; its pid is still held until it has been reaped
  bool reaped;
};

std::condition_variable& ChildReaped() {
  static auto* cv = new std::condition_variable;
  return *cv;
}

std::mutex& ChildLock() {
  static std::mutex* m = new std::mutex;
  return *m;
}

std::vector<Recorded>& ChildList() {
  static auto* v = new std::vector<Recorded>;
  return *v;
}

std::atomic<bool> g_stopping{false};

std::string ExitText(const siginfo_t& si) {
  if (si.si_code == CLD_EXITED) return "exit status " + std::to_string(si.si_status);
  std::string s = strsignal(si.si_status);
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return "signal: " + s;
}

// Reaps a child whose end tells nothing (a failed exec, the middle of a double fork, a
// bound child already seen to end).
void ReapQuietly(pid_t pid) {
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

// Waits for a bound child in the background. The child is first waited for without being
// reaped, so that its pid cannot be reused while ShutdownChildren may still signal it.
void Reap(pid_t pid, const std::function<void(const std::string&)>& onExit) {
  siginfo_t si{};
  while (waitid(P_PID, static_cast<id_t>(pid), &si, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  {
    std::lock_guard<std::mutex> g(ChildLock());
    for (auto& c : ChildList()) {
      if (c.pid == pid) c.exited = true;
    }
  }
  ReapQuietly(pid);
  {
    std::lock_guard<std::mutex> g(ChildLock());
    for (auto& c : ChildList()) {
      if (c.pid == pid) c.reaped = true;
    }
  }
  ChildReaped().notify_all();
  if (onExit && !g_stopping.load()) onExit(ExitText(si));
}

// ---- fork and exec ------------------------------------------------------------------------

struct ExecFailure {
  int stage;  // 1 chdir, 2 exec
  int err;
};

void CloseRange(unsigned lo, unsigned hi, long maxFd) {
  if (lo > hi) return;
#ifdef SYS_close_range
  if (syscall(SYS_close_range, lo, hi, 0) == 0) return;
#endif
  for (long fd = lo; fd <= static_cast<long>(hi) && fd < maxFd; ++fd) close(static_cast<int>(fd));
}

// Everything the child needs, prepared before fork: after fork only async-signal-safe calls.
struct Plan {
  std::string path;
  std::vector<std::string> args;
  std::vector<char*> argv;
  std::string workDir;
  UniqueFd devNull;
  int inFd = -1;   // standard input of the child (the caller's); -1: /dev/null
  int outFd = -1;  // standard output and error of the child (the caller's); -1: /dev/null
  bool discardErrors = false;  // standard error to /dev/null whatever `outFd` is
  long maxFd = 1024;
};

[[noreturn]] void ExecChild(const Plan& p, int reportFd) {
  const int devNull = p.devNull.Get();
  int out = p.outFd >= 0 ? p.outFd : devNull;
  dup2(p.inFd >= 0 ? p.inFd : devNull, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(p.discardErrors ? devNull : out, STDERR_FILENO);
  CloseRange(3, static_cast<unsigned>(reportFd) - 1, p.maxFd);
  CloseRange(static_cast<unsigned>(reportFd) + 1, ~0U, p.maxFd);
  if (!p.workDir.empty() && chdir(p.workDir.c_str()) != 0) {
    ExecFailure f{1, errno};
    (void)!write(reportFd, &f, sizeof f);
    _exit(127);
  }
  execve(p.path.c_str(), p.argv.data(), environ);
  ExecFailure f{2, errno};
  (void)!write(reportFd, &f, sizeof f);
  _exit(127);
}

// The signals that the program blocks or handles are given back to the child in their default
// state; a blocked SIGTERM would otherwise survive exec.
void ResetSignals() {
  sigset_t none;
  sigemptyset(&none);
  pthread_sigmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD})
    sigaction(sig, &dfl, nullptr);
}

// Reads the exec report: empty (end of file) means the exec succeeded.
std::string ReadExecReport(int fd, const Plan& p) {
  ExecFailure f{};
  ssize_t n;
  while ((n = read(fd, &f, sizeof f)) < 0 && errno == EINTR) {
  }
  if (n != static_cast<ssize_t>(sizeof f)) return "";
  if (f.stage == 1) return "chdir " + p.workDir + ": " + ErrnoText(f.err);
  return "fork/exec " + p.path + ": " + ErrnoText(f.err);
}

// Waits for a started child of Run or RunWithFiles and writes its end into `r`: the exit
// status when it ended by itself, and why unless that status is 0.
void WaitForResult(pid_t pid, CommandResult& r) {
  int ws = 0;
  while (waitpid(pid, &ws, 0) < 0) {
    if (errno != EINTR) {
      r.error = "wait: " + ErrnoText(errno);
      return;
    }
  }
  if (WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
  if (r.status != 0) r.error = WaitStatusText(ws);
}

// On the spawner thread: starts a child bound to the program's lifetime. Returns its pid or -1
// with `error` set.
pid_t ForkBound(const Plan& p, std::string& error) {
  UniqueFd reportRead, reportWrite;
  if (!MakePipe(reportRead, reportWrite)) {
    error = "fork/exec " + p.path + ": " + ErrnoText(errno);
    return -1;
  }
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    error = "fork/exec " + p.path + ": " + ErrnoText(errno);
    return -1;
  }
  if (pid == 0) {
    reportRead.Reset();
    ResetSignals();
    setpgid(0, 0);  // a terminal's Ctrl-C reaches the program, which then ends its children
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);  // the program died before the binding was in place
    ExecChild(p, reportWrite.Get());
  }
  reportWrite.Reset();  // the child's copy alone keeps the pipe open until its exec
  error = ReadExecReport(reportRead.Get(), p);
  if (!error.empty()) {
    ReapQuietly(pid);
    return -1;
  }
  return pid;
}

// On the spawner thread: starts a child in a session of its own whose parent is not this
// program (double fork), so that it outlives the program.
pid_t ForkDetached(const Plan& p, std::string& error) {
  UniqueFd reportRead, reportWrite, pidRead, pidWrite;
  if (!MakePipe(reportRead, reportWrite) || !MakePipe(pidRead, pidWrite)) {
    error = "fork/exec " + p.path + ": " + ErrnoText(errno);
    return -1;
  }
  pid_t mid = fork();
  if (mid < 0) {
    error = "fork/exec " + p.path + ": " + ErrnoText(errno);
    return -1;
  }
  if (mid == 0) {
    reportRead.Reset();
    pidRead.Reset();
    ResetSignals();
    setsid();
    pid_t pid = fork();
    if (pid == 0) {
      pidWrite.Reset();
      ExecChild(p, reportWrite.Get());
    }
    (void)!write(pidWrite.Get(), &pid, sizeof pid);
    _exit(0);
  }
  reportWrite.Reset();
  pidWrite.Reset();
  pid_t pid = -1;
  ssize_t n;
  while ((n = read(pidRead.Get(), &pid, sizeof pid)) < 0 && errno == EINTR) {
  }
  pidRead.Reset();
  error = ReadExecReport(reportRead.Get(), p);
  reportRead.Reset();
  ReapQuietly(mid);
  if (n != static_cast<ssize_t>(sizeof pid) || pid <= 0) {
    if (error.empty()) error = "fork/exec " + p.path + ": " + ErrnoText(EAGAIN);
    return -1;
  }
  return error.empty() ? pid : -1;
}

bool PreparePlan(const std::vector<std::string>& argv, Plan& p, std::string& error) {
  if (argv.empty() || argv[0].empty()) {
    error = "exec: no command";
    return false;
  }
  p.path = LookPath(argv[0]);
  if (p.path.empty()) {
    error = "exec: \"" + argv[0] + "\": executable file not found in $PATH";
    return false;
  }
  p.args = argv;
  for (auto& a : p.args) p.argv.push_back(a.data());
  p.argv.push_back(nullptr);
  long m = sysconf(_SC_OPEN_MAX);
  p.maxFd = m > 0 ? m : 1024;
  p.devNull.Reset(open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!p.devNull) {
    error = "open /dev/null: " + ErrnoText(errno);
    return false;
  }
  return true;
}

class SystemProcessRunner : public ProcessRunner {
 public:
  CommandResult Run(const std::vector<std::string>& argv) override {
    CommandResult r;
    Plan p;
    if (!PreparePlan(argv, p, r.error)) return r;
    UniqueFd outRead, outWrite;
    if (!MakePipe(outRead, outWrite)) {
      r.error = "pipe: " + ErrnoText(errno);
      return r;
    }
    p.outFd = outWrite.Get();
    std::string error;
    pid_t pid = TheSpawner().Call<pid_t>([&] { return ForkBound(p, error); });
    outWrite.Reset();  // the end of output comes when the child's copy closes
    p.devNull.Reset();
    if (pid < 0) {
      r.error = error;
      return r;
    }
    r.started = true;
    char buf[4096];
    for (;;) {
      ssize_t n = read(outRead.Get(), buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      r.output.append(buf, static_cast<std::size_t>(n));
    }
    outRead.Reset();
    WaitForResult(pid, r);
    return r;
  }

  CommandResult RunWithFiles(const std::vector<std::string>& argv, int inFd,
                             int outFd) override {
    CommandResult r;
    Plan p;
    if (!PreparePlan(argv, p, r.error)) return r;
    p.inFd = inFd;
    p.outFd = outFd;
    p.discardErrors = true;
    std::string error;
    pid_t pid = TheSpawner().Call<pid_t>([&] { return ForkBound(p, error); });
    p.devNull.Reset();
    if (pid < 0) {
      r.error = error;
      return r;
    }
    r.started = true;
    WaitForResult(pid, r);
    return r;
  }

  StartResult Start(const std::vector<std::string>& argv, const StartOptions& opts) override {
    StartResult r;
    Plan p;
    if (!PreparePlan(argv, p, r.error)) return r;
    p.workDir = opts.workDir;
    UniqueFd log;
    if (opts.detached && !opts.logFile.empty()) {
      log.Reset(open(opts.logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
      p.outFd = log.Get();
    }
    r.pid = TheSpawner().Call<pid_t>([&]() -> pid_t {
      if (opts.detached) return ForkDetached(p, r.error);
      pid_t pid = ForkBound(p, r.error);
      if (pid > 0) {
        if (opts.record) {
          std::lock_guard<std::mutex> g(ChildLock());
          ChildList().push_back({pid, false, false});
        }
        try {
          std::thread(Reap, pid, opts.onExit).detach();
        } catch (const std::system_error&) {
          // Without a waiter the child lingers as a zombie once it ends; it still ends.
        }
      }
      return pid;
    });
    return r;
  }
};

}  // namespace

CommandResult ProcessRunner::RunWithFiles(const std::vector<std::string>& argv, int, int) {
  CommandResult r;
  r.error = "fork/exec " + (argv.empty() ? std::string() : argv[0]) +
            ": this runner cannot connect files";
  return r;
}

ProcessRunner& SystemRunner() {
  static SystemProcessRunner runner;
  return runner;
}

bool StartSpawner(std::string* error) { return TheSpawner().Ensure(error); }

void ShutdownChildren() { ShutdownChildrenWithin(std::chrono::seconds(30)); }

bool ShuttingDown() { return g_stopping.load(); }

void ShutdownChildrenWithin(std::chrono::milliseconds grace) {
  std::unique_lock<std::mutex> lk(ChildLock());
  g_stopping = true;
  // The child leads its own process group; signalling the group also reaches what it started.
  auto signalAll = [](int sig) {
    for (const auto& c : ChildList()) {
      if (c.exited) continue;
      if (kill(-c.pid, sig) != 0) kill(c.pid, sig);
    }
  };
  auto allReaped = [] {
    for (const auto& c : ChildList())
      if (!c.reaped) return false;
    return true;
  };
  // A database stopped by SIGTERM writes its buffers and needs no crash recovery at its next
  // start; one that does not end within the grace time is killed.
  signalAll(SIGTERM);
  if (ChildReaped().wait_for(lk, grace, allReaped)) return;
  signalAll(SIGKILL);
  ChildReaped().wait_for(lk, std::chrono::seconds(5), allReaped);
}

std::vector<ChildEntry> RecordedChildren() {
  std::lock_guard<std::mutex> g(ChildLock());
  std::vector<ChildEntry> out;
  for (const auto& c : ChildList()) out.push_back({c.pid, !c.exited});
  return out;
}

std::string LookPath(const std::string& name) {
  auto executable = [](const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
  };
  if (name.find('/') != std::string::npos) return executable(name) ? name : "";
  const char* env = std::getenv("PATH");
  std::string path = env ? env : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    std::string dir = path.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (executable(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

}  // namespace kv::platform
