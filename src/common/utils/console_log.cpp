/*
 * Writes console entries, each with a local time stamp in front and a line break at its end.
 * Printf formats its text and hands it to Print, which sends the line to the sink if one is set
 * and otherwise to standard error. One mutex guards both the output and the sink.
 */
#include "common/utils/console_log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

namespace kv::console {

namespace {

// Created on first use, so logging also works from initialisers that run before main.
std::mutex& Lock() {
  static std::mutex m;
  return m;
}

std::function<void(const std::string&)>& Sink() {
  static std::function<void(const std::string&)> s;
  return s;
}

// One write per entry so that entries of concurrent tasks never interleave mid-line.
void WriteAll(const std::string& s) {
  const char* p = s.data();
  std::size_t left = s.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A failed write drops the rest of the entry, since there is nowhere left to report it.
      return;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

std::string Prefix() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S ", &tm);
  return buf;
}

void Print(std::string_view text) {
  std::string line = Prefix();
  line.append(text);
  // The prefix keeps `line` from being empty, so back() is valid even for an empty text.
  if (line.back() != '\n') line.push_back('\n');
  std::lock_guard<std::mutex> g(Lock());
  if (Sink()) {
    // Runs with the mutex held, so a sink must not call Print, Printf or SetSink: the mutex is not
    // recursive.
    Sink()(line);
  } else {
    WriteAll(line);
  }
}

void Printf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  va_list copy;
  // Measuring uses up an argument list, so it gets a copy and `ap` stays fresh for the real
  // formatting.
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // One more than the measured length, for the closing zero: "ab%d" with 7 measures 3 and needs 4.
  // A format error gives an entry with only the prefix.
  std::vector<char> buf(n > 0 ? static_cast<std::size_t>(n) + 1 : 1);
  if (n > 0) std::vsnprintf(buf.data(), buf.size(), format, ap);
  va_end(ap);
  Print(std::string_view(buf.data(), n > 0 ? static_cast<std::size_t>(n) : 0));
}

void SetSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> g(Lock());
  // An empty function brings back the output to standard error.
  Sink() = std::move(sink);
}

}  // namespace kv::console
