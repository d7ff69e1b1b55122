#pragma once
// The console log: every line on the error stream, preceded by the local date and time
// ("2024/05/01 08:30:00 "). A text that ends in "\n" gets no second line break.

#include <functional>
#include <string>
#include <string_view>

namespace kv::console {

// Writes one entry: the time prefix, the text, and "\n" unless the text already ends in one.
void Print(std::string_view text);

// printf-style form of Print, for the texts with "%s" and "%d" placeholders.
void Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The time prefix for the current moment, e.g. "2024/05/01 08:30:00 ".
std::string Prefix();

// Redirects finished entries (prefix, text and the final "\n") to `sink` instead of stderr;
// an empty function restores stderr. Meant for tests that check what was printed.
void SetSink(std::function<void(const std::string&)> sink);

}  // namespace kv::console
