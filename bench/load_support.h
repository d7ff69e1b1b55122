/*
 * Drives a callable from many threads at once and sums its calls up as a count, elapsed time, p99
 * and failures. RunLoad asks a factory for one worker per thread; a RawStatements object can be
 * such a worker, since calling it runs its statements and returns a bool, which gives every thread
 * a connection of its own. StartApiServer supplies the HTTP side: it prepares schema, stores,
 * session and configuration in that order, then serves on a thread inside the same process. The
 * caller sends its requests to the returned port with the returned headers.
 */
#pragma once
// Shared by the list benchmarks: a timed load on N threads (count, p99, failures) and a raw
// client-library connection that runs prepared statements with bound text and integer values,
// the baseline the server's figures are set against.

#include <mysql.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include <httplib.h>
#include <unistd.h>

#include <memory>

#include "app/router/router.h"
#include "app/token/token.h"
#include "bench_support.h"
#include "server_support.h"
#include "config/redis_key.h"
#include "config/config.h"
#include "framework/dal/db.h"
#include "framework/dal/redis.h"
#include "framework/web/app_engine.h"

namespace kv::bench {

inline double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // The index is p times the size, rounded down: 250 samples at 0.99 give 247 of 0..249. The min
  // keeps p = 1 on the last element instead of one past it.
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

struct Load {
  long count = 0;
  double seconds = 0, p99ms = 0;
  long failures = 0;
  double Rate() const { return seconds > 0 ? static_cast<double>(count) / seconds : 0; }
};

// Runs the worker that makeWorker() gives each thread (it returns false on a failure) on
// `threads` threads for `secs` seconds.
template <typename MakeWorker>
Load RunLoad(int threads, int secs, MakeWorker makeWorker) {
  std::atomic<bool> stop{false};
  // Sized before any thread starts and not resized afterwards, so each thread can append to its
  // own slot without a lock. The slots are read only after the joins.
  std::vector<std::vector<double>> lat(static_cast<std::size_t>(threads));
  std::vector<long> fails(static_cast<std::size_t>(threads), 0);
  std::vector<std::thread> pool;
  auto t0 = std::chrono::steady_clock::now();
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      // Made inside the thread, so makeWorker is called from several threads at the same time and
      // must allow that. Its setup time falls into the load's seconds but into no latency sample.
      auto one = makeWorker();
      while (!stop.load(std::memory_order_relaxed)) {
        auto s = std::chrono::steady_clock::now();
        bool ok = one();
        // A failed call is still a sample: it adds to count and to the percentile as well as to
        // failures.
        lat[static_cast<std::size_t>(t)].push_back(Since(s) * 1000);
        if (!ok) ++fails[static_cast<std::size_t>(t)];
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::seconds(secs));
  stop = true;
  for (auto& th : pool) th.join();
  Load l;
  // Taken after the joins, because calls under way when stop is set still finish and are counted.
  // With secs = 10 and a last call that runs 0.3 s longer, the rate is divided by about 10.3.
  l.seconds = Since(t0);
  std::vector<double> all;
  for (int t = 0; t < threads; ++t) {
    all.insert(all.end(), lat[static_cast<std::size_t>(t)].begin(),
               lat[static_cast<std::size_t>(t)].end());
    l.failures += fails[static_cast<std::size_t>(t)];
  }
  l.count = static_cast<long>(all.size());
  l.p99ms = Percentile(all, 0.99);
  return l;
}

using RawValue = std::variant<std::string, long long>;

// One connection of the client library with statements prepared; a call runs each with its
// values and reads every row as text.
class RawStatements {
 public:
  // Prepares the statements in the given order and takes over their values. Any failure aborts the
  // process, so a constructed object has all its statements ready.
  RawStatements(int port, const std::string& db,
                std::vector<std::pair<std::string, std::vector<RawValue>>> statements) {
    conn_ = mysql_init(nullptr);
    unsigned proto = MYSQL_PROTOCOL_TCP;
    mysql_options(conn_, MYSQL_OPT_PROTOCOL, &proto);
    mysql_options(conn_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(conn_, "127.0.0.1", "root", "", db.c_str(), port, nullptr, 0))
      std::abort();
    for (auto& [sql, values] : statements) {
      MYSQL_STMT* s = mysql_stmt_init(conn_);
      if (mysql_stmt_prepare(s, sql.c_str(), sql.size()) != 0) std::abort();
      stmts_.push_back({s, std::move(values)});
    }
  }
  ~RawStatements() {
    // Statements are closed first, while the connection they belong to is still open.
    for (auto& s : stmts_) mysql_stmt_close(s.stmt);
    mysql_close(conn_);
  }
  // The handles are raw pointers, and a copy would close them twice. This rules out moving too, so
  // a factory must return a freshly built object directly or hold it through a pointer.
  RawStatements(const RawStatements&) = delete;
  RawStatements& operator=(const RawStatements&) = delete;

  // Stops at the first statement that fails. As a worker, one call is one latency sample covering
  // all statements together.
  bool operator()() {
    for (auto& s : stmts_)
      if (!Exec(s)) return false;
    return true;
  }

 private:
  struct Stmt {
    MYSQL_STMT* stmt;
    std::vector<RawValue> values;
  };
  // Needs as many values as the SQL has placeholders, because the library reads one bind for each
  // placeholder.
  static bool Exec(Stmt& s) {
    std::vector<MYSQL_BIND> in(s.values.size());
    std::vector<unsigned long> lens(s.values.size());
    for (std::size_t i = 0; i < s.values.size(); ++i) {
      std::memset(&in[i], 0, sizeof in[i]);
      if (auto* text = std::get_if<std::string>(&s.values[i])) {
        lens[i] = text->size();
        in[i].buffer_type = MYSQL_TYPE_STRING;
        // The bind only points at the value and its length, so both must stay in place until the
        // statement has executed.
        in[i].buffer = text->data();
        in[i].length = &lens[i];
      } else {
        in[i].buffer_type = MYSQL_TYPE_LONGLONG;
        in[i].buffer = &std::get<long long>(s.values[i]);
      }
    }
    if ((!in.empty() && mysql_stmt_bind_param(s.stmt, in.data()) != 0) ||
        mysql_stmt_execute(s.stmt) != 0)
      return false;
    MYSQL_RES* meta = mysql_stmt_result_metadata(s.stmt);
    unsigned n = mysql_num_fields(meta);
    std::vector<MYSQL_BIND> out(n);
    std::vector<std::string> bufs(n, std::string(1024, '\0'));
    std::vector<unsigned long> outLens(n);
    std::vector<my_bool> nulls(n);
    for (unsigned i = 0; i < n; ++i) {
      std::memset(&out[i], 0, sizeof out[i]);
      // Asking for text makes the library convert numbers and dates as well, so the baseline pays
      // for that conversion.
      out[i].buffer_type = MYSQL_TYPE_STRING;
      out[i].buffer = bufs[i].data();
      out[i].buffer_length = bufs[i].size();
      out[i].length = &outLens[i];
      out[i].is_null = &nulls[i];
    }
    mysql_stmt_bind_result(s.stmt, out.data());
    // Fetches the whole result to the client first; the loop below then converts row after row
    // into the same buffers.
    mysql_stmt_store_result(s.stmt);
    while (mysql_stmt_fetch(s.stmt) == 0) {
    }
    mysql_stmt_free_result(s.stmt);
    mysql_free_result(meta);
    return true;
  }

  MYSQL* conn_ = nullptr;
  std::vector<Stmt> stmts_;
};

// The whole /api table on a free loopback port over a fresh schema of the private MariaDB and
// Redis of scripts/test-env.sh, with the administrator's session header.
struct ApiServer {
  int mysqlPort = 0;
  std::string db;
  int port = 0;
  httplib::Headers auth;
  std::unique_ptr<web::Engine> engine;
  // Has to be joined before the struct is destroyed, since destroying a joinable std::thread
  // terminates the program.
  std::thread thread;
};

inline std::unique_ptr<ApiServer> StartApiServer() {
  auto s = std::make_unique<ApiServer>();
  s->mysqlPort = EnvPort("KV_TEST_MYSQL_PORT");
  s->db = CreateDatabase("kvbench");
  OpenStores(s->db, 100, 128);
  const std::string token = AdminSession("kvbench");
  if (token.empty()) std::exit(1);
  auto& cfg = config::Data;
  cfg.kvsoft.tempPath = "/tmp/";
  cfg.kvsoft.upFilesPath = "/tmp/kvbench_up/";
  cfg.kvsoft.tempPicPath = "/tmp/kvbench_pic/";
  s->auth = {{"Authorization", "Bearer " + token}};
  s->engine = web::BuildEngine(cfg, router::Register);
  // Binding before the thread starts makes the port known to the caller on return.
  s->port = s->engine->BindAnyPort("127.0.0.1");
  if (s->port <= 0) std::exit(1);
  // Captures the engine's address rather than the owning pointer, so passing the ApiServer's
  // unique_ptr on does not disturb the thread.
  s->thread = std::thread([e = s->engine.get()] { e->Serve(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  return s;
}

// The load average over the last minute, or -1 when the system gives none.
inline double LoadAverage() {
  double l[1];
  return getloadavg(l, 1) == 1 ? l[0] : -1;
}

}  // namespace kv::bench
