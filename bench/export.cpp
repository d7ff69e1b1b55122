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
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/excel/exporter.h"

using namespace kv;

namespace {

constexpr int kColumns = 30;

// The text of a cell, as every variant writes it.
inline int CellText(char* buf, std::size_t n, std::size_t row, int col) {
  return std::snprintf(buf, n, "行%zu列%d文本", row, col);
}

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
  long peakKb = 0;  // VmHWM of the child
  long baseKb = 0;  // VmRSS before the measured part (after loading rows)
  long fileBytes = 0;
  char error[256] = {};
};

// Runs fn in a child; fn fills everything but peakKb.
Result InChild(const std::function<void(Result&)>& fn) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    Result r;
    fn(r);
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

double Since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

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

class GeneratedRows : public excel::RowSource {
 public:
  explicit GeneratedRows(std::size_t rows) : rows_(rows) {}
  std::size_t Size() const override { return rows_; }
  void Bind(const std::vector<std::string>&) override {}
  void Write(std::size_t row, excel::CellSink& sink) const override {
    char buf[64];
    for (int c = 0; c < kColumns; ++c) {
      int n = CellText(buf, sizeof buf, row, c);
      sink.Text(static_cast<std::size_t>(c), std::string_view(buf, static_cast<std::size_t>(n)));
    }
  }

 private:
  std::size_t rows_;
};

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
    keep(bare, InChild([&](Result& r) { Bare(rows, r); }));
    keep(engine, InChild([&](Result& r) { Engine(rows, r); }));
    keep(records, InChild([&](Result& r) { Records(rows, r); }));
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
