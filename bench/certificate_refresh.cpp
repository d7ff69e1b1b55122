// The certificate status refresh: POST /api/rsda/certificate/refreshStatus over 10,000
// certificates with 20,000 review rows, 1,000 of them changing, next to one set-based statement
// that writes the same statuses on the same data in the same run (calendar days from today's
// local date, newest review by highest id, changed rows only). Prints the median and best of
// several rounds of each. Not a test: nothing here passes or fails.
//
// Usage: scripts/test-env.sh build/bench/bench_certificate_refresh [rounds, default 7]

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/router/router.h"
#include "app/token/token.h"
#include "config/redis_key.h"
#include "config/config.h"
#include "framework/dal/db.h"
#include "framework/dal/redis.h"
#include "framework/datetime/datetime.h"
#include "framework/web/app_engine.h"
#include "server_support.h"

namespace {

using namespace kv;

constexpr int kCertificates = 10'000;
constexpr int kChanging = 1'000;

double Ms(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The same statuses as the refresh, in one statement: the newest review (highest id) without a
// review date first, then the end date against today and today + 15 days; changed rows only.
const char* kSetBased =
    "UPDATE certificate c LEFT JOIN (SELECT r.c_id, r.review_date FROM certificate_review r "
    "JOIN (SELECT c_id, MAX(id) AS id FROM certificate_review GROUP BY c_id) m ON m.id = r.id) nr "
    "ON nr.c_id = c.id SET c.current_status = CASE "
    "WHEN nr.c_id IS NOT NULL AND nr.review_date IS NULL THEN '待复审' "
    "WHEN c.end_date IS NULL THEN '' WHEN c.end_date <= ? THEN '已过期' "
    "WHEN c.end_date <= ? THEN '即将到期' ELSE '有效' END "
    "WHERE c.current_status <> CASE "
    "WHEN nr.c_id IS NOT NULL AND nr.review_date IS NULL THEN '待复审' "
    "WHEN c.end_date IS NULL THEN '' WHEN c.end_date <= ? THEN '已过期' "
    "WHEN c.end_date <= ? THEN '即将到期' ELSE '有效' END";

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::string db = bench::OpenBenchStores(8, 8);
  auto& cfg = config::Data;

  // Data: end dates spread over two years around today, two review rows each; every tenth
  // certificate's newest review is pending.
  dal::Db& d = dal::DB();
  datetime::TimePoint today = datetime::ClockToday();
  std::mt19937 rng(7);
  {
    auto tx = d.Begin();
    for (int block = 0; block < kCertificates; block += 1000) {
      std::string certs = "INSERT INTO certificate (id, bid, c_name, end_date) VALUES ";
      std::string reviews =
          "INSERT INTO certificate_review (c_id, planned_review_date, review_date) VALUES ";
      for (int i = block; i < block + 1000; ++i) {
        int id = i + 1;
        int offset = static_cast<int>(rng() % 730) - 365;
        std::string end = i % 50 == 0 ? "NULL" : "'" + today.AddDate(0, 0, offset).Format("%Y-%m-%d") + "'";
        certs += (i > block ? "," : "") + std::string("(") + std::to_string(id) + ", 'B" +
                 std::to_string(id) + "', 'C', " + end + ")";
        std::string pending = i % 10 == 0 ? "NULL" : "'2025-01-02'";
        reviews += (i > block ? "," : "") + std::string("(") + std::to_string(id) +
                   ", '2025-01-01', NULL), (" + std::to_string(id) + ", '2025-01-01', " + pending + ")";
      }
      tx.Exec(certs);
      tx.Exec(reviews);
    }
    tx.Commit();
  }
  d.Exec(kSetBased, dal::Args(today.Format("%Y-%m-%d"), today.AddDate(0, 0, 15).Format("%Y-%m-%d"),
                              today.Format("%Y-%m-%d"), today.AddDate(0, 0, 15).Format("%Y-%m-%d")));
  std::vector<int> ids(kCertificates);
  for (int i = 0; i < kCertificates; ++i) ids[i] = i + 1;
  std::shuffle(ids.begin(), ids.end(), rng);
  std::string stale = "UPDATE certificate SET current_status = 'stale' WHERE id IN (";
  for (int i = 0; i < kChanging; ++i) stale += (i ? "," : "") + std::to_string(ids[i]);
  stale += ")";

  const std::string token = bench::AdminSession("kvbench");
  if (token.empty()) return 1;
  auto engine = web::BuildEngine(cfg, [](web::Engine& e) { router::Register(e); });
  int port = engine->BindAnyPort("127.0.0.1");
  if (port <= 0) return 1;
  std::thread server([&] { engine->Serve(); });
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(120, 0);
  httplib::Headers auth = {{"Authorization", "Bearer " + token}};

  std::vector<double> http, setBased;
  std::string t0 = today.Format("%Y-%m-%d"), t15 = today.AddDate(0, 0, 15).Format("%Y-%m-%d");
  for (int r = 0; r < rounds; ++r) {
    d.Exec(stale);
    auto a = std::chrono::steady_clock::now();
    auto res = client.Post("/api/rsda/certificate/refreshStatus", auth, "", "application/json");
    http.push_back(Ms(a));
    if (!res || res->body.find("\"code\":200") == std::string::npos) {
      std::cerr << "refresh failed: " << (res ? res->body : "no answer") << "\n";
      _exit(1);
    }
    std::int64_t left = dal::QueryInt(d, "SELECT COUNT(*) FROM certificate WHERE current_status = 'stale'");
    d.Exec(stale);
    a = std::chrono::steady_clock::now();
    auto written = d.Exec(kSetBased, dal::Args(t0, t15, t0, t15)).affected;
    setBased.push_back(Ms(a));
    if (left != 0 || written != static_cast<std::uint64_t>(kChanging)) {
      std::cerr << "mismatch: " << left << " left stale, set-based wrote " << written << "\n";
      _exit(1);
    }
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("certificates %d, review rows %d, changing %d, rounds %d, %u cores\n", kCertificates,
              2 * kCertificates, kChanging, rounds, std::thread::hardware_concurrency());
  std::printf("%-44s %10s %10s\n", "", "median ms", "best ms");
  std::printf("%-44s %10.1f %10.1f\n", "POST /api/rsda/certificate/refreshStatus", median(http),
              *std::min_element(http.begin(), http.end()));
  std::printf("%-44s %10.1f %10.1f\n", "one set-based UPDATE (same statuses)", median(setBased),
              *std::min_element(setBased.begin(), setBased.end()));
  std::printf("ratio of medians %.2f\n", median(http) / median(setBased));
  bench::Mysql("", "DROP DATABASE " + db, false);
  std::fflush(stdout);
  _exit(0);
}
