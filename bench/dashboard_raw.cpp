// The raw-driver side of bench/dashboard.sh: one GROUP BY that gives the major chart's counts,
// run through the database layer (prepared statement, rows fetched and summed) by N threads for
// S seconds against the benchmark's schema. Prints queries/s and the p99 latency.
//
//   bench_dashboard_raw <mysql port> <database> [threads [seconds]]

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "framework/dal/db.h"

int main(int argc, char** argv) {
  using namespace kv;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s port database [threads [seconds]]\n", argv[0]);
    return 2;
  }
  const int threads = argc > 3 ? std::atoi(argv[3]) : 16;
  const int seconds = argc > 4 ? std::atoi(argv[4]) : 20;
  dal::ConnOptions co;
  co.host = "127.0.0.1";
  co.port = std::atoi(argv[1]);
  co.user = "root";
  co.database = argv[2];
  dal::PoolOptions po;
  po.maxOpen = threads;
  po.maxIdle = threads;
  dal::Db db(co, po);

  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  std::vector<std::vector<double>> latencies(threads);
  std::atomic<long> checksum{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      while (std::chrono::steady_clock::now() < end) {
        auto t0 = std::chrono::steady_clock::now();
        dal::ResultSet rs = db.Query(
            "SELECT major, COUNT(*) FROM baseinfo WHERE sflz = ? GROUP BY major", dal::Args(false));
        std::map<std::string, long> counts;
        for (const auto& row : rs.rows) counts[row[0].value_or("")] += std::atol(row[1]->c_str());
        checksum += static_cast<long>(counts.size());
        latencies[t].push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      }
    });
  }
  for (auto& th : pool) th.join();
  std::vector<double> all;
  for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  const double p99 = all.empty() ? 0 : all[std::min(all.size() - 1, all.size() * 99 / 100)];
  std::printf("%-44s %12.0f %8.2fms\n", "raw GROUP BY major (driver, no HTTP)",
              static_cast<double>(all.size()) / seconds, p99);
  return checksum > 0 ? 0 : 1;
}
