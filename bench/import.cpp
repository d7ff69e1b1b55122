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

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/excel/exporter.h"
#include "common/excel/importer.h"

using namespace kv;
using namespace kv::bench;

namespace {

struct Result {
  double seconds = 0;
  long peakKb = 0;
  long rows = 0, cells = 0;
  char error[256] = {};
};

// Runs fn in a child of its own and times all of it.
Result Timed(const std::function<void(Result&)>& fn) {
  return InChild<Result>([&](Result& r) {
    auto t0 = std::chrono::steady_clock::now();
    fn(r);
    r.seconds = Since(t0);
  });
}

// The export benchmark's workbook.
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

  Result stream = Timed([&](Result& r) {
    std::string e =
        excel::ForEachRowOfFirstSheet(excel::XlsxSource::File(path), [&](excel::SheetRow&& row) {
          ++r.rows;
          r.cells += static_cast<long>(row.cells.size());
          return true;
        });
    std::snprintf(r.error, sizeof r.error, "%s", e.c_str());
  });
  Print("stream", stream);

  Result sheet = Timed([&](Result& r) {
    excel::Sheet s;
    std::string e = excel::ReadFirstSheet(excel::XlsxSource::File(path), s);
    std::snprintf(r.error, sizeof r.error, "%s", e.c_str());
    r.rows = static_cast<long>(s.rows.size());
    for (const auto& row : s.rows) r.cells += static_cast<long>(row.cells.size());
  });
  Print("sheet", sheet);

  Result frame = Timed([&](Result& r) {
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
