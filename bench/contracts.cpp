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
//   100k   the table grown to 100,000 contracts (and persons): one list request (the median of
//          five, nothing else running) beside the statements of the list before its order had an
//          index (sorted by a CASE over the status), then the list at 64 connections again with
//          its failed requests (httplib's timeout, 5 s, counts as one)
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

#include "load_support.h"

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
    " ORDER BY c.status_rank, c.expiry_date ASC, c.id LIMIT ? OFFSET ?";
// The page as it was sorted before: every matching contract, by a CASE over its status.
const std::string kSortedPageSql =
    "SELECT c.*, bi.name, bi.employ_date, bi.department FROM contracts c " + kJoin + " " + kWhere +
    " ORDER BY CASE WHEN c.status = '履行中' THEN 0 ELSE 1 END, c.expiry_date ASC, c.id LIMIT ? "
    "OFFSET ?";
constexpr int kLargeRows = 100000;

const char* kDepartments[] = {"技术部/开发一组", "技术部/测试组", "财务部", "销售部/华东",
                              "行政部"};

void Seed(int from = 0, int to = kPersons + kImportRows, int withContract = kPersons) {
  auto& db = dal::DB();
  for (int start = from; start < to; start += 1000) {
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
      if (i >= withContract && i < kPersons + kImportRows) continue;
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

// One raw connection with the two statements prepared; each call runs count and page.
std::shared_ptr<bench::RawStatements> RawPair(int port, const std::string& db,
                                              const std::string& pageSql = kPageSql) {
  std::vector<bench::RawValue> where = {std::string("%技术%"), std::string("%履行中%")};
  std::vector<bench::RawValue> page = where;
  page.push_back(10LL);
  page.push_back(90LL);
  return std::make_shared<bench::RawStatements>(
      port, db,
      std::vector<std::pair<std::string, std::vector<bench::RawValue>>>{{kCountSql, where},
                                                                         {pageSql, page}});
}

// The median of five calls in ms.
template <typename F>
double MedianMs(F call) {
  std::vector<double> ms;
  for (int i = 0; i < 5; ++i) {
    auto t = std::chrono::steady_clock::now();
    call();
    ms.push_back(bench::Since(t) * 1000);
  }
  std::sort(ms.begin(), ms.end());
  return ms[2];
}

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
  auto server = bench::StartApiServer();
  auto t0 = std::chrono::steady_clock::now();
  Seed();
  std::printf("seeded %d persons and %d contracts in %.2f s\n", kPersons + kImportRows, kPersons,
              bench::Since(t0));

  const int port = server->port;
  const httplib::Headers& auth = server->auth;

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
    auto one = RawPair(server->mysqlPort, server->db);
    auto t = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) (*one)();
    std::printf("one connection, count + page in sequence: %.2f ms a pair\n", bench::Since(t) * 50);
  }
  std::printf("load average before %.2f; %d connections, %d s per phase, %u cores\n",
              bench::LoadAverage(), kConnections, secs, std::thread::hardware_concurrency());
  bench::Load list = bench::RunLoad(kConnections, secs, [&] {
    auto cli = std::make_shared<httplib::Client>("127.0.0.1", port);
    cli->set_keep_alive(true);
    return [cli, &path, &auth] {
      auto r = cli->Get(path, auth);
      return r && r->status == 200 && r->body.find("\"code\":200") != std::string::npos;
    };
  });
  bench::Load raw = bench::RunLoad(kConnections, secs, [&] {
    auto pair = RawPair(server->mysqlPort, server->db);
    return [pair] { return (*pair)(); };
  });
  double listRate = list.Rate(), rawRate = raw.Rate();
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

  // The 100,000-row case: the persons after the imported ones, each with a contract.
  auto t2 = std::chrono::steady_clock::now();
  Seed(kPersons + kImportRows, kLargeRows, kLargeRows);  // with the imported ones: 100,000
  dal::DB().ExecScript("ANALYZE TABLE baseinfo, contracts");
  std::printf("grown to %d contracts in %.2f s\n", kLargeRows, bench::Since(t2));
  {
    httplib::Client one("127.0.0.1", port);
    double listMs = MedianMs([&] { one.Get(path, auth); });
    auto sorted = RawPair(server->mysqlPort, server->db, kSortedPageSql);
    auto indexed = RawPair(server->mysqlPort, server->db);
    double sortedMs = MedianMs([&] { (*sorted)(); });
    double indexedMs = MedianMs([&] { (*indexed)(); });
    std::printf("100k, one request: list %.1f ms; count + page statements %.1f ms, sorted by the "
                "CASE as before %.1f ms\n",
                listMs, indexedMs, sortedMs);
  }
  bench::Load large = bench::RunLoad(kConnections, secs, [&] {
    auto cli = std::make_shared<httplib::Client>("127.0.0.1", port);
    cli->set_keep_alive(true);
    cli->set_read_timeout(5, 0);
    return [cli, &path, &auth] {
      auto r = cli->Get(path, auth);
      return r && r->status == 200 && r->body.find("\"code\":200") != std::string::npos;
    };
  });
  std::printf("%-44s %10.0f %9.2f %8ld\n", "100k: GET /api/rsda/labor/list, 64 conns", large.Rate(),
              large.p99ms, large.failures);
  std::printf("load average afterwards %.2f\n", bench::LoadAverage());
  _exit(0);
}
