// Renewal list benchmark, on a fresh schema of the private MariaDB and Redis of
// scripts/test-env.sh: 10,000 contracts expiring over the coming year, 8,000 renewal applications.
//
//   scripts/test-env.sh build/bench/bench_renewals [seconds per phase, default 10]
//
//   list   GET /api/rsda/labor/listLaborsRenewal, window "expiring-medium" and a name filter,
//          page 5 of 10 rows, at 64 keep-alive connections: requests/s and p99
//   raw    the same count and page statements through the bare client library, prepared, at
//          64 connections of its own: pairs/s and p99 of a pair
// Not a test: nothing here passes or fails.

#include <cstdio>
#include <nlohmann/json.hpp>

#include "app/dto/list_frame.h"
#include "framework/datetime/datetime.h"
#include "load_support.h"

using namespace kv;

namespace {

constexpr int kConnections = 64;
// Seed always inserts whole batches of 1,000, so keep this a multiple of 1,000: with 10,500 the
// last batch would still run to 11,000 rows.
constexpr int kContracts = 10000;
// Only printed. The real number comes from the `i % 5` rule in Seed (10,000 less every fifth is
// 8,000), so the two have to change together.
constexpr int kApplications = 8000;

const char* kResults[] = {"待审核", "协商中", "不通过", "通过"};

// Sends each batch as three multi-row INSERTs, which keeps seeding to 30 statements. The values
// are pasted into the SQL unescaped, which works only because all of them are generated here and
// contain no quotes.
void Seed() {
  auto& db = dal::DB();
  datetime::TimePoint today = datetime::ClockToday();
  for (int start = 0; start < kContracts; start += 1000) {
    std::string persons = "INSERT INTO baseinfo (bid, name, sflz, department, employ_date) VALUES ";
    std::string contracts =
        "INSERT INTO contracts (id, bid, contract_number, contract_type, sign_date, "
        "effective_date, expiry_date, salary, status) VALUES ";
    std::string renewals =
        "INSERT INTO contract_renewals (contract_id, start_date, end_date, new_salary, comments, "
        "result, approved_by, approved_comments) VALUES ";
    bool anyRenewal = false;
    for (int i = start; i < start + 1000; ++i) {
      char bid[16];
      std::snprintf(bid, sizeof bid, "P%05d", i);
      std::string sep = i > start ? "," : "";
      // Offsets run from 0 to 364 days and then start again, so contract 365 expires today like
      // contract 0, and each day of the year gets 27 or 28 contracts.
      std::string expiry = today.AddDate(0, 0, i % 365).DateString();
      persons += sep + "('" + bid + "', '人员" + std::to_string(i) + "', 0, '技术部', '2020-01-01')";
      // The id is set explicitly to i + 1 so that the application row below can name its contract
      // without reading back a generated key.
      contracts += sep + "(" + std::to_string(i + 1) + ", '" + bid + "', 'HT-" + bid +
                   "', '固定期限', '2024-01-01', '2024-01-02', '" + expiry + "', " +
                   std::to_string(3000 + i % 5000) + ", '履行中')";
      // Since 5 and 4 share no factor, the skipped rows take evenly from all four results: i = 4
      // is skipped, i = 5 gets kResults[1], i = 9 is skipped again.
      if (i % 5 == 4) continue;  // 8,000 of 10,000 have an application
      renewals += std::string(anyRenewal ? "," : "") + "(" + std::to_string(i + 1) +
                  ", '2026-01-01', '2028-12-31', 6500.50, '续签', '" + kResults[i % 4] +
                  "', '', '')";
      anyRenewal = true;
    }
    db.ExecScript(persons);
    db.ExecScript(contracts);
    db.ExecScript(renewals);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // _exit does not flush stdio, so output to a pipe or file would be lost under full buffering.
  // Line buffering writes at each newline, so every message here has to end with one.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // the process ends with _exit
  const int secs = argc > 1 ? std::atoi(argv[1]) : 10;
  auto server = bench::StartApiServer();
  auto t0 = std::chrono::steady_clock::now();
  Seed();
  std::printf("seeded %d contracts and %d applications in %.2f s\n", kContracts, kApplications,
              bench::Since(t0));

  // The list's statements as the renewal service sends them for this window and name.
  datetime::TimePoint today = datetime::ClockToday();
  // Shared by the count and the page statement so that both see the same rows. The four
  // placeholders are filled in order from `where`, and the alias bi comes from PersonJoin.
  const std::string from = " FROM contracts c LEFT JOIN contract_renewals cr ON cr.contract_id = c.id " +
                           dto::PersonJoin("c") +
                           " WHERE (c.status <> ?) AND (c.expiry_date BETWEEN ? AND ?) AND "
                           "(bi.name LIKE ?)";
  const std::string select =
      "SELECT c.id AS contract_id, c.bid, bi.name, c.contract_number, "
      "DATE_FORMAT(c.sign_date, '%Y-%m-%d') AS sign_date, "
      "DATE_FORMAT(c.expiry_date, '%Y-%m-%d') AS expiry_date, CAST(c.salary AS DOUBLE) AS salary, "
      "c.status, DATE_FORMAT(cr.start_date, '%Y-%m-%d') AS start_date, "
      "DATE_FORMAT(cr.end_date, '%Y-%m-%d') AS end_date, "
      "CAST(cr.new_salary AS DOUBLE) AS new_salary, cr.comments, cr.result, "
      "DATE_FORMAT(cr.renewal_date, '%Y-%m-%d') AS renewal_date, cr.approved_by, "
      "cr.approved_comments";
  // Ranks contracts without a result first, then 待审核, then 协商中 and 不通过, and 通过 last; the ids at
  // the end make the order total, so pages do not overlap. In the seeded data 36 matching
  // contracts have no application, so offset 40 skips those and four 待审核 ones.
  const std::string order =
      " ORDER BY CASE WHEN cr.result IS NULL OR cr.result = '' THEN 0 WHEN cr.result = '待审核' "
      "THEN 1 WHEN cr.result = '通过' THEN 3 ELSE 2 END, c.expiry_date ASC, c.id, cr.id";
  // BETWEEN includes both ends, so days 31 to 90 are 60 expiry days. The pattern matches names
  // whose number begins with 1; within the window those are 180 seeded contracts, all numbered
  // between 1126 and 1915.
  std::vector<bench::RawValue> where = {std::string("已终止"), today.AddDate(0, 0, 31).DateString(),
                                        today.AddDate(0, 0, 90).DateString(),
                                        std::string("%人员1%")};
  std::vector<bench::RawValue> page = where;
  // Appended in placeholder order, LIMIT then OFFSET: page 5 of 10 rows skips (5 - 1) * 10 = 40.
  page.push_back(10LL);
  page.push_back(40LL);
  auto raw = [&] {
    return std::make_shared<bench::RawStatements>(
        server->mysqlPort, server->db,
        std::vector<std::pair<std::string, std::vector<bench::RawValue>>>{
            {"SELECT COUNT(*)" + from, where},
            {select + from + order + " LIMIT ? OFFSET ?", page}});
  };

  // Has to ask for the same window, name and page as the raw statements above, or the final ratio
  // compares different work.
  const std::string path =
      "/api/rsda/labor/listLaborsRenewal?pageNum=5&pageSize=10&filterTimeRange=expiring-medium"
      "&name=%E4%BA%BA%E5%91%981";  // 人员1
  {
    // One request before the load shows whether the filter finds rows at all. A request without a
    // response is parsed as {} and prints code 0, total 0, rows 0.
    httplib::Client probe("127.0.0.1", server->port);
    auto r = probe.Get(path, server->auth);
    auto j = nlohmann::json::parse(r ? r->body : "{}", nullptr, false);
    std::printf("list probe: code %s, total %s, rows %zu\n",
                j.value("code", nlohmann::json(0)).dump().c_str(),
                j.value("total", nlohmann::json(0)).dump().c_str(),
                j.value("rows", nlohmann::json::array()).size());
  }
  std::printf("load average before %.2f; %d connections, %d s per phase, %u cores\n",
              bench::LoadAverage(), kConnections, secs, std::thread::hardware_concurrency());
  bench::Load list = bench::RunLoad(kConnections, secs, [&] {
    auto cli = std::make_shared<httplib::Client>("127.0.0.1", server->port);
    cli->set_keep_alive(true);
    return [cli, &path, &server] {
      auto r = cli->Get(path, server->auth);
      // HTTP status 200 is not enough to count as a success: the JSON body must carry code 200
      // too.
      return r && r->status == 200 && r->body.find("\"code\":200") != std::string::npos;
    };
  });
  // Starts only after the list phase has returned, so the two loads do not compete for the
  // database.
  bench::Load direct = bench::RunLoad(kConnections, secs, [&] {
    auto pair = raw();
    return [pair] { return (*pair)(); };
  });
  std::printf("%-52s %10s %9s %8s\n", "phase", "per s", "p99 ms", "failed");
  std::printf("%-52s %10.0f %9.2f %8ld\n", "GET listLaborsRenewal (medium window, name, page 5)",
              list.Rate(), list.p99ms, list.failures);
  std::printf("%-52s %10.0f %9.2f %8ld\n", "raw driver: count + page, prepared", direct.Rate(),
              direct.p99ms, direct.failures);
  // The route's throughput as a share of the bare driver's: 1,500 requests/s against 2,000 pairs/s
  // prints 75 %.
  std::printf("list / raw: %.0f %%\n", 100.0 * list.Rate() / direct.Rate());
  std::printf("load average afterwards %.2f\n", bench::LoadAverage());
  _exit(0);
}
