#pragma once
// Shared by the workbook benchmarks: the export benchmark's sheet (titles "列00".."列29", cells
// "行<row>列<col>文本") as a row source and as a declared record, the memory figures of
// /proc/self/status, and runs in a child process of its own, so that each variant's peak resident
// memory (VmHWM) is its own.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/excel/exporter.h"

namespace kv::bench {

// A port that scripts/test-env.sh exported (KV_TEST_MYSQL_PORT, KV_TEST_REDIS_PORT); exits
// when it is missing.
inline int EnvPort(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) {
    std::fprintf(stderr, "%s is not set: run through scripts/test-env.sh\n", name);
    std::exit(2);
  }
  return std::atoi(v);
}

// Runs SQL text (or a file of it) through the mariadb client on the private server; exits on
// a failure.
inline void Mysql(int port, const std::string& db, const std::string& input, bool isFile) {
  std::string cmd = "mariadb --no-defaults --protocol=TCP -h127.0.0.1 -P" + std::to_string(port) +
                    " -uroot --default-character-set=utf8mb4 " + db;
  cmd += isFile ? " < '" + input + "'" : " -e \"" + input + "\"";
  if (std::system(cmd.c_str()) != 0) {
    std::fprintf(stderr, "mariadb failed: %s\n", cmd.c_str());
    std::exit(1);
  }
}

// A new schema "kvbench_<pid>" loaded from db/schema.sql and db/seed.sql; returns its name.
inline std::string FreshSchema(int port) {
  const std::string db = "kvbench_" + std::to_string(getpid());
  Mysql(port, "", "CREATE DATABASE " + db + " CHARACTER SET utf8mb4", false);
  Mysql(port, db, std::string(KV_SOURCE_DIR) + "/db/schema.sql", true);
  Mysql(port, db, std::string(KV_SOURCE_DIR) + "/db/seed.sql", true);
  return db;
}

constexpr int kColumns = 30;

// The text of a cell, as every variant writes it.
inline int CellText(char* buf, std::size_t n, std::size_t row, int col) {
  return std::snprintf(buf, n, "行%zu列%d文本", row, col);
}

// A "VmHWM:" / "VmRSS:" figure of this process in kB; -1 when not found.
inline long StatusKb(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  }
  return -1;
}

inline double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs fn in a child, which fills its result but `peakKb` (the child's VmHWM afterwards) and
// hands it back through a pipe. A result that does not come back says "child failed" in `error`.
template <typename Result>
Result InChild(const std::function<void(Result&)>& fn) {
  static_assert(std::is_trivially_copyable_v<Result>, "the result travels as bytes");
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Result r;
    fn(r);
    r.peakKb = StatusKb("VmHWM:");
    if (write(fds[1], &r, sizeof r) != sizeof r) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  Result r;
  if (read(fds[0], &r, sizeof r) != sizeof r)
    std::snprintf(r.error, sizeof r.error, "child failed");
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return r;
}

// The sheet's rows, their texts made on the fly.
class GeneratedRows : public excel::RowSource {
 public:
  explicit GeneratedRows(std::size_t rows) : rows_(rows) {}
  std::size_t Size() const override { return rows_; }
  void Bind(const std::vector<std::string>&) override {}
  void Write(std::size_t row, excel::CellSink& sink) const override {
    char buf[64];
    for (int c = 0; c < kColumns; ++c) {
      int n = CellText(buf, sizeof buf, row, c);
      sink.Text(static_cast<std::size_t>(c), std::string_view(buf, static_cast<std::size_t>(n)));
    }
  }

 private:
  std::size_t rows_;
};

// One row of the sheet as a declared record: title "列NN", width 15.
struct BenchRow {
  std::string C00, C01, C02, C03, C04, C05, C06, C07, C08, C09, C10, C11, C12, C13, C14, C15, C16,
      C17, C18, C19, C20, C21, C22, C23, C24, C25, C26, C27, C28, C29;
#define KV_BENCH_FIELD(n) \
  dal::Field { &BenchRow::C##n, "", "c" #n, 0, "列" #n, 15 }
  static constexpr auto kFields = std::make_tuple(
      KV_BENCH_FIELD(00), KV_BENCH_FIELD(01), KV_BENCH_FIELD(02), KV_BENCH_FIELD(03),
      KV_BENCH_FIELD(04), KV_BENCH_FIELD(05), KV_BENCH_FIELD(06), KV_BENCH_FIELD(07),
      KV_BENCH_FIELD(08), KV_BENCH_FIELD(09), KV_BENCH_FIELD(10), KV_BENCH_FIELD(11),
      KV_BENCH_FIELD(12), KV_BENCH_FIELD(13), KV_BENCH_FIELD(14), KV_BENCH_FIELD(15),
      KV_BENCH_FIELD(16), KV_BENCH_FIELD(17), KV_BENCH_FIELD(18), KV_BENCH_FIELD(19),
      KV_BENCH_FIELD(20), KV_BENCH_FIELD(21), KV_BENCH_FIELD(22), KV_BENCH_FIELD(23),
      KV_BENCH_FIELD(24), KV_BENCH_FIELD(25), KV_BENCH_FIELD(26), KV_BENCH_FIELD(27),
      KV_BENCH_FIELD(28), KV_BENCH_FIELD(29));
#undef KV_BENCH_FIELD
};

}  // namespace kv::bench
