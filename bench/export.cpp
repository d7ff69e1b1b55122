// Export benchmark: 100,000 rows x 30 text columns through the export engine against the same
// cells, styles and row heights written by a bare libxlsxwriter constant_memory loop.
//
//   bench_export [rows [rounds]]
//
// Each variant runs in a child process of its own, so its peak resident memory (VmHWM) is its
// own. Variants:
//   bare      libxlsxwriter directly, cell texts made on the fly
//   engine    ExcelExporter over a row source that makes the same texts on the fly
//   records   ExcelExporter over 100,000 declared records loaded beforehand (a handler's case);
//             its memory is shown as the peak above the loaded rows as well

#include <sys/mman.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/excel/exporter.h"

using namespace kv;
using namespace kv::bench;

namespace {

// What a variant's child reports; it fills everything but peakKb.
struct Result {
  double seconds = 0;
  long peakKb = 0;  // VmHWM of the child
  long baseKb = 0;  // VmRSS before the measured part (after loading rows)
  long fileBytes = 0;
  char error[256] = {};
};

// ---- bare libxlsxwriter ---------------------------------------------------------------------

void Bare(std::size_t rows, Result& r) {
  r.baseKb = StatusKb("VmRSS:");
  auto t0 = std::chrono::steady_clock::now();
  int fd = memfd_create("bench-bare", MFD_CLOEXEC);
  std::string path = "/proc/self/fd/" + std::to_string(fd);
  lxw_workbook_options opts{};
  opts.constant_memory = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(path.c_str(), &opts);
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
  auto fmt = [&](lxw_color_t fill, bool header) {
    lxw_format* f = workbook_add_format(wb);
    format_set_pattern(f, LXW_PATTERN_SOLID);
    format_set_bg_color(f, fill);
    format_set_font_size(f, 12);
    format_set_align(f, LXW_ALIGN_CENTER);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    format_set_border(f, LXW_BORDER_THIN);
    format_set_border_color(f, header ? LXW_COLOR_BLACK : 0xCCCCCC);
    if (header) format_set_bold(f);
    return f;
  };
  lxw_format* header = fmt(0xE7E7ED, true);
  lxw_format* odd = fmt(0xFFFFFF, false);
  lxw_format* even = fmt(0xF2F2F2, false);
  char buf[64];
  worksheet_set_row(ws, 0, 20, nullptr);
  for (int c = 0; c < kColumns; ++c) {
    std::snprintf(buf, sizeof buf, "列%02d", c);
    worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), buf, header);
    worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), 15, nullptr);
  }
  for (std::size_t i = 0; i < rows; ++i) {
    lxw_row_t row = static_cast<lxw_row_t>(i + 1);
    worksheet_set_row(ws, row, 18, nullptr);
    lxw_format* f = i % 2 ? even : odd;
    for (int c = 0; c < kColumns; ++c) {
      CellText(buf, sizeof buf, i, c);
      worksheet_write_string(ws, row, static_cast<lxw_col_t>(c), buf, f);
    }
  }
  lxw_error e = workbook_close(wb);
  if (e != LXW_NO_ERROR) std::snprintf(r.error, sizeof r.error, "%s", lxw_strerror(e));
  r.seconds = Since(t0);
  r.fileBytes = lseek(fd, 0, SEEK_END);
  close(fd);
}

// ---- the engine over generated rows -----------------------------------------------------------

std::vector<std::string> Titles() {
  std::vector<std::string> t;
  char buf[16];
  for (int c = 0; c < kColumns; ++c) {
    std::snprintf(buf, sizeof buf, "列%02d", c);
    t.emplace_back(buf);
  }
  return t;
}

void FinishEngine(excel::ExcelExporter& ex, Result& r, std::chrono::steady_clock::time_point t0) {
  excel::XlsxFile file;
  std::string e = ex.Export(file);
  r.seconds = Since(t0);
  if (!e.empty()) std::snprintf(r.error, sizeof r.error, "%s", e.c_str());
  r.fileBytes = static_cast<long>(file.size());
}

void Engine(std::size_t rows, Result& r) {
  r.baseKb = StatusKb("VmRSS:");
  auto t0 = std::chrono::steady_clock::now();
  auto ex = excel::NewExcelExporter();
  ex.SetOptions(excel::StandardExportStyle());
  ex.ColumnWidths.assign(kColumns, 15);
  ex.SetHeadersAndFields(Titles(), Titles());
  ex.SetData(std::make_unique<GeneratedRows>(rows));
  FinishEngine(ex, r, t0);
}

// ---- the engine over declared records ---------------------------------------------------------

void Records(std::size_t rows, Result& r) {
  std::vector<BenchRow> data(rows);
  char buf[64];
  for (std::size_t i = 0; i < rows; ++i) {
    int c = 0;
    dal::ForEachField<BenchRow>([&](const auto& f) {
      int n = CellText(buf, sizeof buf, i, c++);
      data[i].*(f.member) = std::string(buf, static_cast<std::size_t>(n));
    });
  }
  r.baseKb = StatusKb("VmRSS:");
  // Reset the high-water mark so the peak above the loaded rows can be told.
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  auto t0 = std::chrono::steady_clock::now();
  auto ex = excel::NewExcelExporter();
  ex.SetData(std::move(data)).SetOptions(excel::StandardExportStyle());
  ex.SetAutoHeadersFromStruct();
  FinishEngine(ex, r, t0);
}

void Print(const char* name, const Result& r, bool showBase) {
  std::printf("%-8s %8.2f s  peak RSS %7.1f MB", name, r.seconds, r.peakKb / 1024.0);
  if (showBase) {
    std::printf("  (rows loaded: %.1f MB, peak above them: %.1f MB)", r.baseKb / 1024.0,
                (r.peakKb - r.baseKb) / 1024.0);
  }
  std::printf("  file %.1f MB%s%s\n", r.fileBytes / 1048576.0, r.error[0] ? "  ERROR: " : "",
              r.error);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  std::printf(
      "export of %zu rows x %d text columns (constant_memory, in-memory file), "
      "best of %d rounds\n",
      rows, kColumns, rounds);
  // The variants take turns, so a busy machine slows each of them alike; the fastest round
  // of each counts.
  Result bare, engine, records;
  auto keep = [](Result& best, const Result& r) {
    if (best.seconds == 0 || (r.seconds < best.seconds && !r.error[0])) best = r;
  };
  for (int i = 0; i < rounds; ++i) {
    keep(bare, InChild<Result>([&](Result& r) { Bare(rows, r); }));
    keep(engine, InChild<Result>([&](Result& r) { Engine(rows, r); }));
    keep(records, InChild<Result>([&](Result& r) { Records(rows, r); }));
  }
  Print("bare", bare, false);
  Print("engine", engine, false);
  Print("records", records, true);
  std::printf("ratio engine/bare: time %.2f, peak RSS %.2f\n", engine.seconds / bare.seconds,
              static_cast<double>(engine.peakKb) / static_cast<double>(bare.peakKb));
  std::printf("ratio records/bare: time %.2f\n", records.seconds / bare.seconds);
  std::printf(
      "(the finished workbook lies in an anonymous memory file, which RSS does not "
      "count: %.1f MB)\n",
      engine.fileBytes / 1048576.0);
  return bare.error[0] || engine.error[0] || records.error[0] ? 1 : 0;
}
