// Import benchmark: reads back the workbook of the export benchmark (100,000 rows x 30 text
// columns, written by the export engine).
//
//   bench_import [rows | file.xlsx]
//
// Each variant runs in a child process of its own, so its peak resident memory is its own:
//   stream   ForEachRowOfFirstSheet, rows visited and dropped
//   sheet    ReadFirstSheet, the whole sheet kept
//   frame    the import frame: ImportFile under a temporary folder, ReadFirstSheet,
//            ImportColumns by the declared titles, ReadImportRows into declared records

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/excel/exporter.h"
#include "common/excel/importer.h"

using namespace kv;

namespace {

constexpr int kColumns = 30;

long StatusKb(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line)) {
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::strlen(key));
  }
  return -1;
}

struct Result {
  double seconds = 0;
  long peakKb = 0;
  long rows = 0, cells = 0;
  char error[256] = {};
};

Result InChild(const std::function<void(Result&)>& fn) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Result r;
    auto t0 = std::chrono::steady_clock::now();
    fn(r);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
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

// The export benchmark's workbook: titles "列00".."列29", cells "行<row>列<col>文本".
class GeneratedRows : public excel::RowSource {
 public:
  explicit GeneratedRows(std::size_t rows) : rows_(rows) {}
  std::size_t Size() const override { return rows_; }
  void Bind(const std::vector<std::string>&) override {}
  void Write(std::size_t row, excel::CellSink& sink) const override {
    char buf[64];
    for (int c = 0; c < kColumns; ++c) {
      int n = std::snprintf(buf, sizeof buf, "行%zu列%d文本", row, c);
      sink.Text(static_cast<std::size_t>(c), std::string_view(buf, static_cast<std::size_t>(n)));
    }
  }

 private:
  std::size_t rows_;
};

std::string MakeWorkbook(std::size_t rows, const std::string& path) {
  std::vector<std::string> titles;
  for (const auto& f : dal::Meta<BenchRow>::Fields()) titles.emplace_back(f.title);
  auto ex = excel::NewExcelExporter();
  ex.SetOptions(excel::StandardExportStyle()).SetHeadersAndFields(titles, titles);
  ex.SetData(std::make_unique<GeneratedRows>(rows));
  std::string bytes;
  if (std::string e = ex.ExportToBytes(bytes); !e.empty()) return e;
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return {};
}

void Print(const char* name, const Result& r) {
  std::printf("%-7s %7.2f s  peak RSS %7.1f MB  rows %ld  cells %ld%s%s\n", name, r.seconds,
              r.peakKb / 1024.0, r.rows, r.cells, r.error[0] ? "  ERROR: " : "", r.error);
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::string arg = argc > 1 ? argv[1] : "100000";
  fs::path dir = fs::temp_directory_path() / ("kv-bench-import-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::string path = arg;
  if (arg.find(".xlsx") == std::string::npos) {
    path = (dir / "bench.xlsx").string();
    if (std::string e = MakeWorkbook(std::strtoul(arg.c_str(), nullptr, 10), path); !e.empty()) {
      std::fprintf(stderr, "cannot write the workbook: %s\n", e.c_str());
      return 1;
    }
  }
  std::printf("reading %s (%.1f MB)\n", path.c_str(), fs::file_size(path) / 1048576.0);

  Result stream = InChild([&](Result& r) {
    std::string e =
        excel::ForEachRowOfFirstSheet(excel::XlsxSource::File(path), [&](excel::SheetRow&& row) {
          ++r.rows;
          r.cells += static_cast<long>(row.cells.size());
          return true;
        });
    std::snprintf(r.error, sizeof r.error, "%s", e.c_str());
  });
  Print("stream", stream);

  Result sheet = InChild([&](Result& r) {
    excel::Sheet s;
    std::string e = excel::ReadFirstSheet(excel::XlsxSource::File(path), s);
    std::snprintf(r.error, sizeof r.error, "%s", e.c_str());
    r.rows = static_cast<long>(s.rows.size());
    for (const auto& row : s.rows) r.cells += static_cast<long>(row.cells.size());
  });
  Print("sheet", sheet);

  Result frame = InChild([&](Result& r) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    std::string upload = ss.str();  // as the multipart body holds it
    excel::ImportFile file((dir / "").string(), upload);
    excel::Sheet s;
    std::string e = file.Read(s);
    if (e.empty()) {
      excel::ImportColumns<BenchRow> cols(s.Row(1));
      auto rows = excel::ReadImportRows(s, cols, false);
      r.rows = static_cast<long>(rows.size());
      r.cells = rows.empty() ? 0 : static_cast<long>(rows.size()) * kColumns;
      if (!rows.empty() && rows.back().record.C29.empty()) e = "last column not mapped";
    }
    std::snprintf(r.error, sizeof r.error, "%s", e.c_str());
  });
  Print("frame", frame);

  fs::remove_all(dir);
  return stream.error[0] || sheet.error[0] || frame.error[0] ? 1 : 0;
}
