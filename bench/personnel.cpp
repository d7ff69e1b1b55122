// Personnel benchmarks against the private MariaDB of scripts/test-env.sh (bench/personnel.sh
// runs them). Not a test: nothing here passes or fails.
//
//   bench_personnel serve    10,000 master records; the whole /api table with an administrator's
//                            session; prints "PORT=<port> TOKEN=<token>". GET /api/bench/raw
//                            runs the list's COUNT and page statements straight on the pool at
//                            64 connections for a few seconds and answers requests/s and p99.
//   bench_personnel sheets   10,000 records with every column filled and shown: the export
//                            through the handler's path, bare libxlsxwriter writing the same cells
//                            in constant-memory mode, then the import of the export into an empty
//                            table; wall time and peak RSS of each in a child process of its own.

#include <sys/mman.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "app/router/router.h"
#include "app/service/rsda/baseinfo_service.h"
#include "app/service/system/column_display.h"
#include "bench_support.h"
#include "common/excel/importer.h"
#include "framework/response/response.h"
#include "framework/web/app_engine.h"
#include "server_support.h"

using namespace kv;

namespace {

constexpr int kRecords = 10000;

// 10,000 records: every column filled; a quarter in 技术部, half of them men.
void Seed(const std::string& db) {
  // MariaDB's sequence table seq_1_to_10000 yields the numbers, so one statement fills the table.
  // ELT picks the department by seq % 4: 4, 8, 12 and so on land in 技术部/开发组, 2,500 rows. Sex goes
  // by seq % 3, which makes 1,667 of those men.
  bench::Mysql(bench::EnvPort("KV_TEST_MYSQL_PORT"), db,
               "INSERT INTO baseinfo (bid, name, cym, sex, nation, birth_date, native_place, political, "
               "political_date, marriage, address, hukou, educational, major, school, bysj, code_id, mobile, "
               "interest, jiankang, job_date, gl, employ_date, bdwgl, hksfgk, hkgksj, hkqcsj, trade, department, "
               "professional, professional_date, position, position_date, jobtitle, zzdjqk, ndkhqk, gongzi, grjl, "
               "jtcy, xljy, jckh, gzjl, dah, create_by, create_time) SELECT LPAD(seq, 6, '0'), "
               "CONCAT('人员', seq), '曾用名', IF(seq % 3, '男', '女'), '汉', '1980-04-27', '湖北省武汉市', "
               "'群众', '1999.12', '已婚', '武汉市洪山区', '湖北省武汉市', '大学', '工商管理', '某大学', '2000.8', "
               "CONCAT('42030019800427', LPAD(seq, 4, '0')), '13800000000', '阅读', '健康', '2000-08-01', 25, "
               "'2011-04-01', 14, seq % 2, '2020-01-01', '', '正式工', "
               "ELT(1 + seq % 4, '技术部/开发组', '财务部', '销售部', '行政部'), '工程师', '2005.6', '经理', "
               "'2010.1', '软件开发工程师', '2015年经过选举转正', '2020年优秀', '五千', "
               "'2000年毕业于某大学，同年参加工作。', '妻子、儿子', '某大学 工商管理 本科', '2010年获优秀员工称号', "
               "'2000-2010 技术员；2010-至今 经理', CONCAT('DA', seq), 'admin', '2024-01-01' "
               "FROM seq_1_to_10000",
               false);
}

// Page 10 at 10 rows a page skips (10 - 1) * 10 = 90 rows. Raw binds that limit and offset as
// literal numbers, so a change of page here has to be made there too.
dto::rsda::BaseInfoListRequest BenchQuery() {
  dto::rsda::BaseInfoListRequest req;
  req.SearchMode = "1";
  req.Department = "技术";
  req.Sex = "男";
  req.PageNum = 10;
  req.PageSize = 10;
  return req;
}

// The list's two statements straight on the pool, `conns` threads for `seconds`.
nlohmann::json Raw(int conns, double seconds) {
  // The filter comes from the service's own query builder, so the raw statements carry the
  // condition it builds for this request.
  dal::Where w = service::rsda::BaseInfoService::BuildQuery(BenchQuery());
  std::string count = "SELECT COUNT(*) FROM `baseinfo` " + w.Sql();
  std::string page = "SELECT " + dal::Meta<model::rsda::BaseInfo>::ColumnList() + " FROM `baseinfo` " +
                     w.Sql() + " ORDER BY id LIMIT ? OFFSET ?";
  dal::Params pageParams = w.Params();
  // Values bind by position: the filter's come first, then LIMIT, then OFFSET, as the placeholders
  // stand in the page statement.
  pageParams.push_back(std::int64_t{10});
  pageParams.push_back(std::int64_t{90});
  std::mutex mu;
  std::vector<double> latencies;
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < conns; ++i) {
    threads.emplace_back([&] {
      // Each thread gathers its own samples and takes the lock once, after its loop, so the
      // threads do not wait for each other on the mutex while being measured.
      std::vector<double> mine;
      while (!stop) {
        auto s = std::chrono::steady_clock::now();
        // One sample spans the count and the page statement together, so a "request" in the answer
        // means this pair.
        dal::QueryInt(dal::DB(), count, w.Params());
        dal::DB().Query(page, pageParams);
        mine.push_back(bench::Since(s) * 1000);
      }
      std::lock_guard<std::mutex> l(mu);
      latencies.insert(latencies.end(), mine.begin(), mine.end());
    });
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (auto& t : threads) t.join();
  // Measured after the joins, so the pairs that finish after stop is set have their time counted
  // as well.
  double elapsed = bench::Since(t0);
  std::sort(latencies.begin(), latencies.end());
  // Integer arithmetic keeps the index below the size for any non-empty list: 250 samples give
  // 247, a single one gives 0.
  double p99 = latencies.empty() ? 0 : latencies[latencies.size() * 99 / 100];
  return {{"requestsPerSecond", latencies.size() / elapsed}, {"p99ms", p99}, {"requests", latencies.size()}};
}

// Seeds the schema before the stores are opened on it, then blocks in the engine's Serve for as
// long as it runs.
int Serve() {
  std::string db = bench::CreateDatabase("kvbench_person");
  Seed(db);
  bench::OpenStores(db, 100);
  std::string token = bench::AdminSession("kvbench_person");
  if (token.empty()) return 1;
  auto engine = web::BuildEngine(config::Data, [](web::Engine& e) {
    router::Register(e);
    e.AddRoute("GET", "/api/bench/raw", {[](web::Context& c) {
                 double secs = std::atof(c.Query("secs").c_str());
                 // atof yields 0 for a missing or unreadable secs, which selects 10 seconds;
                 // secs=5 runs for five. The request is answered only when the whole load is over.
                 c.JSON(200, Raw(64, secs > 0 ? secs : 10));
               }});
  });
  int port = engine->BindAnyPort("127.0.0.1");
  if (port <= 0) return 1;
  // Printed after the bind, so the port is the real one. std::endl flushes, so a script reading
  // the output through a pipe gets the line before Serve blocks.
  std::cout << "PORT=" << port << " TOKEN=" << token << std::endl;
  return engine->Serve() ? 0 : 1;
}

// Holds numbers and a fixed character array but no pointers, so its contents keep their meaning
// outside the child process that filled them.
struct SheetResult {
  double seconds = 0;
  long peakKb = 0;
  long bytes = 0;
  long rows = 0;
  char error[256] = {};
};

void Print(const char* name, const SheetResult& r) {
  std::printf("%-8s %7.2f s  peak RSS %7.1f MB  %8.1f kB  rows %ld%s%s\n", name, r.seconds,
              r.peakKb / 1024.0, r.bytes / 1024.0, r.rows, r.error[0] ? "  ERROR: " : "", r.error);
}

// Both the export and the bare variant load their rows through this inside their timed part, so
// the two carry the same query cost and differ in how the workbook is written.
std::vector<model::rsda::BaseInfo> AllRecords() {
  dto::rsda::BaseInfoListRequest req;
  req.Selections = "all";
  return service::rsda::NewBaseInfoService().GetBaseInfoList(req, false).rows;
}

// The order of the three children matters: the export leaves the file that the import reads, and
// the import empties the table that the other two read, so it must come last.
int Sheets() {
  namespace fs = std::filesystem;
  std::string db = bench::CreateDatabase("kvbench_sheet");
  Seed(db);
  // Has to precede the children, as the export and bare variants both take their columns from
  // LoadExportColumns.
  bench::Mysql(bench::EnvPort("KV_TEST_MYSQL_PORT"), db,
               "UPDATE fieldshow SET is_show = 1 WHERE t_name = 'baseinfo'", false);
  // The process id in the name keeps two runs at the same time out of each other's files.
  fs::path dir = fs::temp_directory_path() / ("kv-bench-person-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string file = (dir / "export.xlsx").string();

  // Each child opens its own connections.
  SheetResult exported = bench::InChild<SheetResult>([&](SheetResult& r) {
    bench::OpenStores(db, 4);
    // The clock starts once the connections are open, and covers loading the records and columns
    // as well as writing the workbook.
    auto t0 = std::chrono::steady_clock::now();
    auto rows = AllRecords();
    r.rows = static_cast<long>(rows.size());
    auto cols = service::system::LoadExportColumns("baseinfo", false, {});
    auto ex = service::system::ColumnDisplayExporter(cols, std::move(rows), "baseinfo",
                                                     excel::StandardExportStyle());
    std::string bytes;
    std::string e = ex.ExportToBytes(bytes);
    r.seconds = bench::Since(t0);
    r.bytes = static_cast<long>(bytes.size());
    std::snprintf(r.error, sizeof r.error, "%s", e.c_str());
    // Written after the time is taken, so the disk does not count; the import child reads this
    // file later.
    std::ofstream(file, std::ios::binary) << bytes;
  });
  Print("export", exported);

  SheetResult bare = bench::InChild<SheetResult>([&](SheetResult& r) {
    bench::OpenStores(db, 4);
    auto t0 = std::chrono::steady_clock::now();
    auto rows = AllRecords();
    r.rows = static_cast<long>(rows.size());
    auto cols = service::system::LoadExportColumns("baseinfo", false, {});
    std::vector<int> fields;
    // Looks up each column's field once instead of once per cell. A negative index marks a column
    // without a matching field, whose cells stay blank below.
    for (const auto& c : cols) fields.push_back(utils::FindFieldIndex(utils::FieldNames<model::rsda::BaseInfo>(), c.field));
    // libxlsxwriter wants a path, so the anonymous memory file is handed over by its /proc name.
    // The finished workbook thus stays in memory.
    int fd = memfd_create("bench-bare", MFD_CLOEXEC);
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    lxw_workbook_options opts{};
    // In this mode the library keeps only the current row and writes it out when a later one
    // begins, so cells must be written row by row from the top.
    opts.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path.c_str(), &opts);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    lxw_format* f = workbook_add_format(wb);
    format_set_font_size(f, 12);
    format_set_align(f, LXW_ALIGN_CENTER);
    for (std::size_t c = 0; c < cols.size(); ++c) worksheet_write_string(ws, 0, c, cols[c].title.c_str(), f);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      for (std::size_t c = 0; c < cols.size(); ++c) {
        if (fields[c] < 0) continue;
        // Starts afresh for each cell. Strings and numbers are written by their type; an empty
        // string or any other kind of value writes nothing.
        utils::CellValue cell;
        dal::Meta<model::rsda::BaseInfo>::Visit(static_cast<std::size_t>(fields[c]), [&](const auto& fd) {
          cell = utils::FormatExportValue(rows[i].*(fd.member));
        });
        if (const auto* s = std::get_if<std::string>(&cell)) {
          if (!s->empty()) worksheet_write_string(ws, i + 1, c, s->c_str(), f);
        } else if (const auto* d = std::get_if<double>(&cell)) {
          worksheet_write_number(ws, i + 1, c, *d, f);
        } else if (const auto* n = std::get_if<std::int64_t>(&cell)) {
          worksheet_write_number(ws, i + 1, c, static_cast<double>(*n), f);
        }
      }
    }
    // Closing assembles the finished workbook, so it belongs inside the measured time and must
    // come before the size is read.
    lxw_error err = workbook_close(wb);
    r.seconds = bench::Since(t0);
    r.bytes = lseek(fd, 0, SEEK_END);
    if (err) std::snprintf(r.error, sizeof r.error, "%s", lxw_strerror(err));
  });
  Print("bare", bare);

  SheetResult imported = bench::InChild<SheetResult>([&](SheetResult& r) {
    bench::OpenStores(db, 4);
    // Emptying the table and reading the file happen before the clock starts, so only the import
    // itself is timed.
    dal::DB().Exec("DELETE FROM baseinfo");
    std::ifstream in(file, std::ios::binary);
    std::string upload((std::istreambuf_iterator<char>(in)), {});
    auto t0 = std::chrono::steady_clock::now();
    // Joining an empty name ends the folder's path with a separator.
    excel::ImportFile f((dir / "").string(), upload);
    excel::Sheet sheet;
    std::string e = f.Read(sheet);
    std::int64_t stored = 0;
    // Runs only if the sheet could be read; otherwise stored remains 0. The rows reported are thus
    // those the service counts as stored, not those in the sheet.
    if (e.empty()) e = service::rsda::NewBaseInfoService().ImportBaseInfo(sheet, "admin", &stored);
    r.seconds = bench::Since(t0);
    r.rows = static_cast<long>(stored);
    r.bytes = static_cast<long>(upload.size());
    std::snprintf(r.error, sizeof r.error, "%s", e.c_str());
  });
  Print("import", imported);
  // Skipped when the bare run reported no time, which would make the division meaningless. A ratio
  // of 1.50 means the export took half as long again.
  if (bare.seconds > 0) std::printf("export / bare: %.2f\n", exported.seconds / bare.seconds);
  fs::remove_all(dir);
  return exported.error[0] || bare.error[0] || imported.error[0] ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "serve") return Serve();
  if (mode == "sheets") return Sheets();
  std::fprintf(stderr, "usage: bench_personnel serve|sheets (through bench/personnel.sh)\n");
  return 2;
}
