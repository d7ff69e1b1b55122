// The server side of bench/records.sh: the whole /api table on a fresh schema of the private
// MariaDB and Redis of scripts/test-env.sh, filled with 20,000 persons (every 20th number also
// on a resigned record) and 100,000 position rows, one signed-in session of the administrator,
// and beside the real list
//   GET /api/bench/plainJoin?pageNum=&pageSize=&name=
// which runs the plain LEFT JOIN count and page statements on the driver and answers their rows
// the same way. Prints "PORT=<port> TOKEN=<token>" once it listens.

#include <cstdlib>
#include <string>

#include "app/dto/rsda/position_details.h"
#include "app/router/router.h"
#include "server_support.h"
#include "framework/dal/db.h"
#include "framework/response/response.h"

namespace {

// The plain join the one-record person join replaces, as a list would run it.
void PlainJoin(kv::web::Context& c) {
  using namespace kv;
  std::int64_t pageNum = std::atoll(c.Query("pageNum").c_str());
  std::int64_t pageSize = std::atoll(c.Query("pageSize").c_str());
  std::string name = c.Query("name");
  const std::string from =
      " FROM position_details LEFT JOIN baseinfo ON position_details.bid = baseinfo.bid";
  std::string where;
  dal::Params ps;
  if (!name.empty()) {
    where = " WHERE baseinfo.name = ?";
    ps.push_back(name);
  }
  std::int64_t total = dal::QueryInt(dal::DB(), "SELECT COUNT(*)" + from + where, ps);
  ps.push_back(pageSize);
  ps.push_back((pageNum - 1) * pageSize);
  auto rows = dal::ReadAll<dto::rsda::PositionDetailsListResponse>(dal::DB().Query(
      "SELECT position_details.*, baseinfo.name, baseinfo.employ_date" + from + where +
          " ORDER BY position_details.id DESC LIMIT ? OFFSET ?",
      ps));
  response::NewSuccess().SetPageData(rows, total).Json(c);
}

}  // namespace

int main() {
  using namespace kv;
  const std::string db = bench::OpenBenchStores(64, 64);
  // 20,000 active persons P00001..P20000, 1,000 of their numbers also on a resigned record
  // (inserted first, so that a plain join on bid doubles those rows), 100,000 position rows,
  // five per person.
  bench::Mysql(db,
               "INSERT INTO baseinfo (bid, name, sflz, employ_date) SELECT CONCAT('P', LPAD(seq * "
               "20, 5, '0')), CONCAT('离', seq), 1, '2001-01-01' FROM seq_1_to_1000;"
               "INSERT INTO baseinfo (bid, name, sflz, employ_date) SELECT CONCAT('P', LPAD(seq, "
               "5, '0')), CONCAT('人', seq), 0, '2010-01-01' + INTERVAL (seq % 3000) DAY FROM "
               "seq_1_to_20000;"
               "INSERT INTO position_details (bid, position_name, position_category, change_type, "
               "position_start_time, is_current) SELECT CONCAT('P', LPAD((seq % 20000) + 1, 5, "
               "'0')), CONCAT('岗位', seq % 50), '技术类', '晋升', '2015-01-01' + INTERVAL (seq % "
               "3000) DAY, seq % 5 = 0 FROM seq_1_to_100000;"
               "ANALYZE TABLE baseinfo, position_details;",
               false);
  return bench::ServeAsAdmin([](web::Engine& e) {
    router::Register(e);
    e.AddRoute("GET", "/api/bench/plainJoin", {&PlainJoin});
  });
}
