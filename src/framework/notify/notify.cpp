/*
 * Splits a notice at its newlines and prints it piece by piece.
 */
#include "framework/notify/notify.h"

#include "platform/console_log.h"

namespace kv::notify {

void Error(const std::string& title, const std::string& text) {
  console::Print(title);
  std::size_t start = 0;
  // An end at text.size() puts start one past it, which ends the loop, even for empty text.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) console::Print(line);
    start = end + 1;
  }
}

}  // namespace kv::notify
