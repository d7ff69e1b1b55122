// Contract benchmark, on a fresh schema of the private MariaDB and Redis of scripts/test-env.sh:
// 10,000 persons with 10,000 contracts (plus 5,000 persons without one for the import).
//
//   scripts/test-env.sh build/bench/bench_contracts [seconds per phase, default 10]
//
//   list   GET /api/rsda/labor/list with two filters (department and status, substring), page
//          10 of 10 rows, at 64 keep-alive connections: requests/s and p99
//   raw    the same count and page statements through the bare client library, prepared, at
//          64 connections of its own: pairs/s and p99 of a pair
//   import POST /api/rsda/labor/importData with 5,000 valid rows: seconds
// Not a test: nothing here passes or fails.

#include <httplib.h>
#include <mysql.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/router/router.h"
#include "app/token/token.h"
#include "bench_support.h"
#include "common/types/redis-key/redis_key.h"
#include "config/config.h"
#include "framework/dal/db.h"
#include "framework/dal/redis.h"
#include "framework/dal/where.h"
#include "framework/web/app_engine.h"

using namespace kv;

namespace {

constexpr int kConnections = 64;
constexpr int kPersons = 10000;
constexpr int kImportRows = 5000;

// The list's statements as the contract service sends them for these two filters.
const std::string kJoin =
    "LEFT JOIN baseinfo bi ON bi.bid = c.bid AND NOT EXISTS (SELECT 1 FROM baseinfo pj WHERE "
    "pj.bid = "
    "bi.bid AND (pj.sflz < bi.sflz OR (pj.sflz = bi.sflz AND pj.id > bi.id)))";
const std::string kWhere = " WHERE (bi.department LIKE ?) AND (c.status LIKE ?)";
const std::string kCountSql = "SELECT COUNT(*) FROM contracts c " + kJoin + " " + kWhere;
const std::string kPageSql =
    "SELECT c.*, bi.name, bi.employ_date, bi.department FROM contracts c " + kJoin + " " + kWhere +
    " ORDER BY CASE WHEN c.status = '履行中' THEN 0 ELSE 1 END, c.expiry_date ASC, c.id LIMIT ? "
    "OFFSET ?";

const char* kDepartments[] = {"技术部/开发一组", "技术部/测试组", "财务部", "销售部/华东",
                              "行政部"};

void Seed() {
  auto& db = dal::DB();
  for (int start = 0; start < kPersons + kImportRows; start += 1000) {
    std::string persons = "INSERT INTO baseinfo (bid, name, sflz, department, employ_date) VALUES ";
    std::string contracts =
        "INSERT INTO contracts (bid, contract_number, contract_type, sign_date, effective_date, "
        "expiry_date, salary, status) VALUES ";
    bool anyContract = false;
    for (int i = start; i < start + 1000; ++i) {
      char bid[16];
      std::snprintf(bid, sizeof bid, "P%05d", i);
      persons += std::string(i > start ? "," : "") + "('" + bid + "', '人员" + std::to_string(i) +
                 "', 0, '" + kDepartments[i % 5] + "', '2020-01-01')";
      if (i >= kPersons) continue;
      int month = 1 + i % 12, day = 1 + i % 28;
      char expiry[16];
      std::snprintf(expiry, sizeof expiry, "20%02d-%02d-%02d", 25 + i % 4, month, day);
      contracts += std::string(anyContract ? "," : "") + "('" + bid + "', 'HT-" + bid +
                   "', '固定期限', '2024-01-01', '2024-01-02', '" + expiry + "', " +
                   std::to_string(3000 + i % 5000) + ", '" + (i % 10 < 7 ? "履行中" : "已到期") +
                   "')";
      anyContract = true;
    }
    db.ExecScript(persons);
    if (anyContract) db.ExecScript(contracts);
  }
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

struct Load {
  long count = 0;
  double seconds = 0, p99ms = 0;
  long failures = 0;
};

// Runs `one` (returns false on a failure) on kConnections threads for `secs` seconds.
template <typename MakeWorker>
Load Run(int secs, MakeWorker makeWorker) {
  std::atomic<bool> stop{false};
  std::vector<std::vector<double>> lat(kConnections);
  std::vector<long> fails(kConnections, 0);
  std::vector<std::thread> threads;
  auto t0 = std::chrono::steady_clock::now();
  for (int t = 0; t < kConnections; ++t) {
    threads.emplace_back([&, t] {
      auto one = makeWorker();
      while (!stop.load(std::memory_order_relaxed)) {
        auto s = std::chrono::steady_clock::now();
        bool ok = one();
        lat[t].push_back(bench::Since(s) * 1000);
        if (!ok) ++fails[t];
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::seconds(secs));
  stop = true;
  for (auto& th : threads) th.join();
  Load l;
  l.seconds = bench::Since(t0);
  std::vector<double> all;
  for (int t = 0; t < kConnections; ++t) {
    all.insert(all.end(), lat[t].begin(), lat[t].end());
    l.failures += fails[t];
  }
  l.count = static_cast<long>(all.size());
  l.p99ms = Percentile(all, 0.99);
  return l;
}

// One raw connection with the two statements prepared; each call runs count and page.
class RawPair {
 public:
  RawPair(int port, const std::string& db) {
    conn_ = mysql_init(nullptr);
    unsigned proto = MYSQL_PROTOCOL_TCP;
    mysql_options(conn_, MYSQL_OPT_PROTOCOL, &proto);
    mysql_options(conn_, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(conn_, "127.0.0.1", "root", "", db.c_str(), port, nullptr, 0))
      std::abort();
    count_ = Prepare(kCountSql);
    page_ = Prepare(kPageSql);
  }
  ~RawPair() {
    mysql_stmt_close(count_);
    mysql_stmt_close(page_);
    mysql_close(conn_);
  }
  bool operator()() { return Exec(count_, false) && Exec(page_, true); }

 private:
  MYSQL_STMT* Prepare(const std::string& sql) {
    MYSQL_STMT* s = mysql_stmt_init(conn_);
    if (mysql_stmt_prepare(s, sql.c_str(), sql.size()) != 0) std::abort();
    return s;
  }
  bool Exec(MYSQL_STMT* s, bool paged) {
    MYSQL_BIND in[4];
    std::memset(in, 0, sizeof in);
    std::string dept = "%技术%", status = "%履行中%";
    long long limit = 10, offset = 90;
    unsigned long dl = dept.size(), sl = status.size();
    in[0].buffer_type = MYSQL_TYPE_STRING;
    in[0].buffer = dept.data();
    in[0].length = &dl;
    in[1].buffer_type = MYSQL_TYPE_STRING;
    in[1].buffer = status.data();
    in[1].length = &sl;
    in[2].buffer_type = MYSQL_TYPE_LONGLONG;
    in[2].buffer = &limit;
    in[3].buffer_type = MYSQL_TYPE_LONGLONG;
    in[3].buffer = &offset;
    (void)paged;
    if (mysql_stmt_bind_param(s, in) != 0 || mysql_stmt_execute(s) != 0) return false;
    MYSQL_RES* meta = mysql_stmt_result_metadata(s);
    unsigned n = mysql_num_fields(meta);
    std::vector<MYSQL_BIND> out(n);
    std::vector<std::string> bufs(n, std::string(1024, '\0'));
    std::vector<unsigned long> lens(n);
    std::vector<my_bool> nulls(n);
    for (unsigned i = 0; i < n; ++i) {
      std::memset(&out[i], 0, sizeof out[i]);
      out[i].buffer_type = MYSQL_TYPE_STRING;
      out[i].buffer = bufs[i].data();
      out[i].buffer_length = bufs[i].size();
      out[i].length = &lens[i];
      out[i].is_null = &nulls[i];
    }
    mysql_stmt_bind_result(s, out.data());
    mysql_stmt_store_result(s);
    while (mysql_stmt_fetch(s) == 0) {
    }
    mysql_stmt_free_result(s);
    mysql_free_result(meta);
    return true;
  }
  MYSQL* conn_ = nullptr;
  MYSQL_STMT* count_ = nullptr;
  MYSQL_STMT* page_ = nullptr;
};

std::string ImportWorkbook() {
  std::vector<std::string> titles = {"编号",     "合同编号", "签订日期",
                                     "生效日期", "到期日期", "基本工资"};
  std::vector<nlohmann::json> rows;
  for (int i = kPersons; i < kPersons + kImportRows; ++i) {
    char bid[16];
    std::snprintf(bid, sizeof bid, "P%05d", i);
    rows.push_back({{"编号", bid},
                    {"合同编号", std::string("IM-") + bid},
                    {"签订日期", "2026-01-01"},
                    {"生效日期", "2026-01-02"},
                    {"到期日期", "2028-12-31"},
                    {"基本工资", "6500.50"}});
  }
  auto ex = excel::NewExcelExporter();
  ex.SetOptions(excel::StandardExportStyle()).SetHeadersAndFields(titles, titles);
  ex.SetData(std::move(rows));
  std::string bytes;
  if (std::string e = ex.ExportToBytes(bytes); !e.empty()) {
    std::cerr << "workbook: " << e << "\n";
    std::exit(1);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // the process ends with _exit
  const int secs = argc > 1 ? std::atoi(argv[1]) : 10;
  const int mysqlPort = bench::EnvPort("KV_TEST_MYSQL_PORT");
  const int redisPort = bench::EnvPort("KV_TEST_REDIS_PORT");
  const std::string db = bench::FreshSchema(mysqlPort);

  auto& cfg = config::Data;
  cfg.kvsoft.name = "kvbench" + std::to_string(getpid());
  cfg.kvsoft.tempPath = "/tmp/";
  cfg.kvsoft.upFilesPath = "/tmp/kvbench_up/";
  cfg.kvsoft.tempPicPath = "/tmp/kvbench_pic/";
  cfg.server.mode = "release";
  cfg.token.header = "Authorization";
  cfg.token.secret = "bench-secret-" + std::to_string(getpid());
  cfg.token.expireTime = 120;
  rediskey::Build(cfg.kvsoft.name);
  dal::ConnOptions co;
  co.host = "127.0.0.1";
  co.port = mysqlPort;
  co.user = "root";
  co.database = db;
  dal::PoolOptions po;
  po.maxOpen = 100;
  po.maxIdle = 100;
  dal::SetDB(std::make_unique<dal::Db>(co, po));
  dal::RedisOptions ro;
  ro.port = redisPort;
  ro.poolSize = 128;
  dal::SetRedis(std::make_unique<dal::RedisClient>(ro));

  auto t0 = std::chrono::steady_clock::now();
  Seed();
  std::printf("seeded %d persons and %d contracts in %.2f s\n", kPersons + kImportRows, kPersons,
              bench::Since(t0));

  dto::system::UserTokenResponse admin;
  admin.UserId = 1;
  admin.UserName = "admin";
  admin.Status = "0";
  auto claims = token::GetClaims();
  auto tok = claims ? token::GenerateToken(*claims.value, admin) : token::Result<std::string>{};
  if (!tok) return 1;
  const httplib::Headers auth = {{"Authorization", "Bearer " + *tok.value}};

  auto engine = web::BuildEngine(cfg, router::Register);
  int port = engine->BindAnyPort("127.0.0.1");
  if (port <= 0) return 1;
  std::thread server([&] { engine->Serve(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));

  const std::string path =
      "/api/rsda/labor/list?pageNum=10&pageSize=10&seachModle=1&department=%E6%8A%80%E6%9C%AF"
      "&status=%E5%B1%A5%E8%A1%8C%E4%B8%AD";
  {
    httplib::Client probe("127.0.0.1", port);
    auto r = probe.Get(path, auth);
    auto j = nlohmann::json::parse(r ? r->body : "{}", nullptr, false);
    std::printf("list probe: code %s, total %s, rows %zu\n",
                j.value("code", nlohmann::json(0)).dump().c_str(),
                j.value("total", nlohmann::json(0)).dump().c_str(),
                j.value("rows", nlohmann::json::array()).size());
  }

  {
    RawPair one(mysqlPort, db);
    auto t = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) one();
    std::printf("one connection, count + page in sequence: %.2f ms a pair\n", bench::Since(t) * 50);
  }
  std::printf(
      "load average before %.2f; %d connections, %d s per phase, %u cores\n",
      [] {
        double l[1];
        return getloadavg(l, 1) == 1 ? l[0] : -1;
      }(),
      kConnections, secs, std::thread::hardware_concurrency());
  Load list = Run(secs, [&] {
    auto cli = std::make_shared<httplib::Client>("127.0.0.1", port);
    cli->set_keep_alive(true);
    return [cli, &path, &auth] {
      auto r = cli->Get(path, auth);
      return r && r->status == 200 && r->body.find("\"code\":200") != std::string::npos;
    };
  });
  Load raw = Run(secs, [&] {
    auto pair = std::make_shared<RawPair>(mysqlPort, db);
    return [pair] { return (*pair)(); };
  });
  double listRate = list.count / list.seconds, rawRate = raw.count / raw.seconds;
  std::printf("%-44s %10s %9s %8s\n", "phase", "per s", "p99 ms", "failed");
  std::printf("%-44s %10.0f %9.2f %8ld\n", "GET /api/rsda/labor/list (2 filters, page 10)",
              listRate, list.p99ms, list.failures);
  std::printf("%-44s %10.0f %9.2f %8ld\n", "raw driver: count + page, prepared", rawRate, raw.p99ms,
              raw.failures);
  std::printf("list / raw: %.0f %%\n", 100.0 * listRate / rawRate);

  std::string book = ImportWorkbook();
  httplib::Client cli("127.0.0.1", port);
  cli.set_read_timeout(120, 0);
  httplib::MultipartFormDataItems items = {
      {"file", book, "contracts.xlsx",
       "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}};
  auto t1 = std::chrono::steady_clock::now();
  auto r = cli.Post("/api/rsda/labor/importData", auth, items);
  double importSecs = bench::Since(t1);
  std::printf("import of %d rows: %.2f s, answer %s\n", kImportRows, importSecs,
              r ? r->body.c_str() : "none");
  std::printf("load average afterwards %.2f\n", [] {
    double l[1];
    return getloadavg(l, 1) == 1 ? l[0] : -1;
  }());
  _exit(0);
}
