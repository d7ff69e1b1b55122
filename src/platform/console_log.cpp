/*
 * Builds one finished line, time prefix first, and hands it under one mutex to the installed sink
 * or, without one, to stderr. Printf only formats and then goes through Print, so both take the
 * same path. The mutex stays held while the sink runs and is not recursive, so a sink must not
 * call Print, Printf or SetSink.
 */
#include "platform/console_log.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "platform/text.h"

namespace kv::console {

namespace {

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
      return;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

std::string Prefix() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  // strftime returns the length without the terminating zero, 20 for a four-digit year, and that
  // count sizes the string.
  std::size_t n = std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S ", &local);
  return std::string(buf, n);
}

void Print(std::string_view text) {
  std::string line = Prefix();
  line.append(text);
  if (line.back() != '\n') line.push_back('\n');
  std::lock_guard<std::mutex> g(Lock());
  if (Sink()) {
    Sink()(line);
  } else {
    WriteAll(line);
  }
}

void Printf(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string text = utils::FormatV(format, ap);
  va_end(ap);
  Print(text);
}

void SetSink(std::function<void(const std::string&)> sink) {
  std::lock_guard<std::mutex> g(Lock());
  Sink() = std::move(sink);
}

}  // namespace kv::console
