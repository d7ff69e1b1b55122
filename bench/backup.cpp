// Backup and restore benchmark: a database of 1,000,000 login-log rows dumped by the backup
// service and restored by the restore service, next to mariadb-dump and mariadb run by hand with
// the same arguments, in the same run.
//
//   ./scripts/test-env.sh build/bench/bench_backup [rows [rounds]]
//
// Each service run happens in a child process of its own (with its own database pool), so its
// peak resident memory (VmHWM) above its resident memory before the call is its own growth.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/service/database/database_backup_service.h"
#include "app/service/database/database_restore_service.h"
#include "bench_support.h"
#include "config/config.h"
#include "framework/dal/db.h"

using namespace kv;
using namespace kv::bench;
namespace fs = std::filesystem;

namespace {

struct Result {
  double seconds = 0;
  long peakKb = 0;  // VmHWM of the child
  long baseKb = 0;  // VmRSS before the call
  char file[64] = {};
  char error[256] = {};
};

int Port() {
  const char* p = std::getenv("KV_TEST_MYSQL_PORT");
  if (!p) {
    std::fprintf(stderr, "run under scripts/test-env.sh\n");
    std::exit(2);
  }
  return std::atoi(p);
}

std::string Client(const std::string& db) {
  return "mariadb --no-defaults --protocol=TCP -h127.0.0.1 -P" + std::to_string(Port()) +
         " -uroot " + db;
}

void Sh(const std::string& cmd) {
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "failed: %s\n", cmd.c_str());
    std::exit(1);
  }
}

// In a child: the shared pool on the bench database.
void OpenPool() {
  dal::ConnOptions co;
  co.host = "127.0.0.1";
  co.port = Port();
  co.user = "root";
  co.database = config::Data.mysql.database;
  dal::PoolOptions po;
  po.maxOpen = 4;
  dal::SetDB(std::make_unique<dal::Db>(co, po));
}

// The hand run: the same program and arguments, an option file without a password.
double ByHand(const std::string& program, const std::string& extra, const std::string& redirect) {
  const auto& m = config::Data.mysql;
  std::string cmd = program + " --defaults-extra-file=" + fs::absolute("hand.cnf").string() +
                    extra + " -h " + m.host + " -P " + std::to_string(m.port) + " -u " +
                    m.username + " --default-character-set=utf8mb4 " + m.database + redirect;
  auto t0 = std::chrono::steady_clock::now();
  Sh(cmd);
  return Since(t0);
}

}  // namespace

int main(int argc, char** argv) {
  const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 2;
  const std::string db = "kvbench_" + std::to_string(getpid());
  const fs::path work = fs::temp_directory_path() / db;
  fs::create_directories(work / "MySql/bin");
  fs::create_directories(work / "upFiles/backup");
  fs::current_path(work);
  std::ofstream("MySql/my.ini") << "[mysqld]\n";
  std::ofstream("hand.cnf") << "[client]\npassword=\"\"\n";
  fs::create_symlink("/usr/bin/mariadb-dump", "MySql/bin/mysqldump");
  fs::create_symlink("/usr/bin/mariadb", "MySql/bin/mysql");

  Sh("echo 'CREATE DATABASE " + db + " CHARACTER SET utf8mb4' | " + Client(""));
  Sh(Client(db) + " < " KV_SOURCE_DIR "/db/schema.sql");
  Sh(Client(db) + " < " KV_SOURCE_DIR "/db/seed.sql");
  auto t0 = std::chrono::steady_clock::now();
  Sh("echo \"INSERT INTO sys_logininfor (user_name, ipaddr, login_location, browser, os, status, "
     "msg, login_time) SELECT CONCAT('user', seq % 1000), CONCAT('192.168.', seq % 256, '.', "
     "seq % 200), '内网IP', 'Chrome 120', 'Windows 10', '0', '登录成功', "
     "'2025-03-07 09:00:00' + INTERVAL seq SECOND FROM seq_1_to_" +
     std::to_string(rows) + "\" | " + Client(db));
  std::printf("filled %ld rows in %.1f s\n", rows, Since(t0));

  config::Data.mysql.host = "127.0.0.1";
  config::Data.mysql.port = Port();
  config::Data.mysql.username = "root";
  config::Data.mysql.database = db;

  for (int round = 1; round <= rounds; ++round) {
    fs::remove_all("upFiles/backup");
    Result b = InChild<Result>([](Result& r) {
      OpenPool();
      r.baseKb = StatusKb("VmRSS:");
      auto t = std::chrono::steady_clock::now();
      auto res = service::database::NewDatabaseBackupService(dal::DB()).CreateBackup();
      r.seconds = Since(t);
      std::snprintf(r.file, sizeof r.file, "%s", res.fileName.c_str());
      std::snprintf(r.error, sizeof r.error, "%s", res.error.c_str());
    });
    if (b.error[0]) {
      std::fprintf(stderr, "backup: %s\n", b.error);
      return 1;
    }
    long dumpBytes = static_cast<long>(fs::file_size(fs::path("upFiles/backup") / b.file));
    double handDump = ByHand("/usr/bin/mariadb-dump", "", " > hand.sql");
    long handBytes = static_cast<long>(fs::file_size("hand.sql"));

    std::string file = b.file;
    Result rs = InChild<Result>([&file](Result& r) {
      OpenPool();
      r.baseKb = StatusKb("VmRSS:");
      auto t = std::chrono::steady_clock::now();
      std::string err = service::database::DatabaseRestoreService().RestoreDatabase(file);
      r.seconds = Since(t);
      std::snprintf(r.error, sizeof r.error, "%s", err.c_str());
    });
    if (rs.error[0]) {
      std::fprintf(stderr, "restore: %s\n", rs.error);
      return 1;
    }
    double handRestore = ByHand("/usr/bin/mariadb", " --sandbox", " < hand.sql");

    std::printf(
        "round %d\n"
        "  backup   service %6.2f s (RSS growth %5ld kB, file %ld bytes)  by hand %6.2f s "
        "(%ld bytes)  ratio %.2f\n"
        "  restore  service %6.2f s (RSS growth %5ld kB)  by hand %6.2f s  ratio %.2f\n",
        round, b.seconds, b.peakKb - b.baseKb, dumpBytes, handDump, handBytes, b.seconds / handDump,
        rs.seconds, rs.peakKb - rs.baseKb, handRestore, rs.seconds / handRestore);
  }
  Sh("echo 'DROP DATABASE " + db + "' | " + Client(""));
  fs::current_path("/");
  fs::remove_all(work);
  return 0;
}
