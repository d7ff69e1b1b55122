#pragma once
// A folder laid out like the runtime folder's server part, built from Debian's binaries:
//   <base>/MySql/bin/mysqld -> /usr/sbin/mariadbd, my.ini, data/ (initialised, root without a
//   password over TCP: test use only)
//   <base>/Redis/redis-server -> redis-server, redis.conf (daemonize no)
// The data folder is initialised once per test binary and copied for every fixture.

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kvhost {

namespace fs = std::filesystem;

// A TCP port on 127.0.0.1 that nothing listens on right now.
inline int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs a shell command line of the test itself; throws when it fails.
inline void Shell(const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("failed: " + cmd);
}

inline std::string MakeTempDir(const char* tag) {
  std::string tmpl = (fs::temp_directory_path() / (std::string(tag) + ".XXXXXX")).string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

// An option file for the private server in `mysqlDir` listening on 127.0.0.1:port.
inline std::string MyIni(const std::string& mysqlDir, int port) {
  std::string s = "[mysqld]\n";
  s += "basedir = " + mysqlDir + "\n";
  s += "datadir = " + mysqlDir + "/data\n";
  // Temporary tables in a folder of the server's own: files in the shared /tmp can vanish under
  // a running server (seen as "Could not remove temporary table" and a failed install).
  fs::create_directories(mysqlDir + "/tmp");
  s += "tmpdir = " + mysqlDir + "/tmp\n";
  s += "port = " + std::to_string(port) + "\n";
  s += "bind-address = 127.0.0.1\n";
  s += "socket = " + mysqlDir + "/s.sock\n";
  s += "pid-file = " + mysqlDir + "/mysqld.pid\n";
  s += "log-error = " + mysqlDir + "/mysqld.err\n";
  if (getuid() == 0) s += "user = root\n";
  s += "lc-messages-dir = /usr/share/mysql\n";
  s += "plugin-dir = /usr/lib/mysql/plugin/\n";
  s += "skip-name-resolve\nskip-log-bin\n";
  s += "innodb-log-file-size = 8M\ninnodb-buffer-pool-size = 16M\n";
  s += "character-set-server = utf8mb4\ncollation-server = utf8mb4_general_ci\n";
  return s;
}

// The initialised data folder shared (by copy) by every fixture of this process.
inline const std::string& TemplateDataDir() {
  static std::once_flag once;
  static std::string dir;
  std::call_once(once, [] {
    std::string root = MakeTempDir("kvtpl");
    std::string ini = root + "/my.ini";
    WriteFile(ini, MyIni(root, 1));
    std::string log = root + "/install.log";
    try {
      Shell("mariadb-install-db --defaults-file=" + ini + " --basedir=/usr --datadir=" + root +
            "/data --auth-root-authentication-method=normal --skip-test-db >" + log + " 2>&1");
    } catch (const std::runtime_error& e) {
      // What the installer said is the only clue to a failure seen once under load.
      std::ifstream in(log);
      std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      throw std::runtime_error(std::string(e.what()) + "\n" + said);
    }
    dir = root + "/data";
    std::atexit([] { fs::remove_all(fs::path(dir).parent_path()); });
  });
  return dir;
}

struct PrivateServers {
  std::string base;  // holds MySql/ and Redis/
  int mysqlPort = 0;
  int redisPort = 0;

  std::string MysqlDir() const { return base + "/MySql"; }
  std::string RedisDir() const { return base + "/Redis"; }

  // mysql, redis: which of the two folders to lay out; in `inDir` when given, else in a
  // temporary folder of its own.
  explicit PrivateServers(bool mysql = true, bool redis = true, const std::string& redisExtra = "",
                          const std::string& inDir = "") {
    base = inDir.empty() ? MakeTempDir("kvsrv") : inDir;
    mysqlPort = FreePort();
    redisPort = FreePort();
    if (mysql) {
      fs::create_directories(MysqlDir() + "/bin");
      fs::create_symlink("/usr/sbin/mariadbd", MysqlDir() + "/bin/mysqld");
      WriteFile(MysqlDir() + "/my.ini", MyIni(MysqlDir(), mysqlPort));
      fs::copy(TemplateDataDir(), MysqlDir() + "/data", fs::copy_options::recursive);
    }
    if (redis) {
      fs::create_directories(RedisDir());
      fs::create_symlink("/usr/bin/redis-server", RedisDir() + "/redis-server");
      WriteFile(RedisDir() + "/redis.conf", "daemonize no\nport " + std::to_string(redisPort) +
                                                "\nbind 127.0.0.1\nsave \"\"\nappendonly no\ndir " +
                                                RedisDir() + "\n" + redisExtra);
    }
  }

  ~PrivateServers() {
    // Whatever still runs from this folder ends with it.
    for (pid_t pid : ProcessesUnder(base)) kill(pid, SIGKILL);
    std::error_code ec;
    fs::remove_all(base, ec);
  }

  // Processes whose command line mentions `path`.
  static std::vector<pid_t> ProcessesUnder(const std::string& path) {
    std::vector<pid_t> out;
    for (const auto& e : fs::directory_iterator("/proc")) {
      std::string name = e.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::string cmd = ReadFile(e.path().string() + "/cmdline");
      if (cmd.find(path) != std::string::npos && !Zombie(std::stoi(name))) {
        out.push_back(std::stoi(name));
      }
    }
    return out;
  }

  // Gone, or a zombie that nobody reaps (a container's first process may not).
  static bool Zombie(pid_t pid) {
    std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return true;
    if (stat[close + 2] != 'Z' && stat[close + 2] != 'X') return false;
    // The leader thread ends first; the process is gone once its other threads are too.
    std::error_code ec;
    int tasks = 0;
    for (auto it = fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
      ++tasks;
    }
    return tasks <= 1;
  }
};

// Polls `cond` every 20 ms until it holds or `limit` passes.
template <class F>
bool Eventually(F cond, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return cond();
}

}  // namespace kvhost
