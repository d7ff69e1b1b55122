/*
 * Small string helpers: trimming of ASCII white space, and printf-style formatting into a string
 * sized to fit.
 */
#include "platform/text.h"

#include <cstdio>

namespace kv::utils {

std::string TrimAsciiSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  std::size_t b = text.find_first_not_of(kSpace);
  if (b == std::string_view::npos) return "";
  return std::string(text.substr(b, text.find_last_not_of(kSpace) - b + 1));
}

std::string FormatV(const char* format, va_list ap) {
  // Measuring uses up an argument list, so the first pass runs on a copy and `ap` stays fresh for
  // the second. A formatting error (negative `n`) gives an empty string.
  va_list copy;
  va_copy(copy, ap);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(out.data(), out.size() + 1, format, ap);
  return out;
}

std::string Format(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  std::string out = FormatV(format, ap);
  va_end(ap);
  return out;
}

}  // namespace kv::utils
