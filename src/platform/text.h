#pragma once
// Plain text helpers: ASCII white-space trimming and printf-style formatting into a string.

#include <cstdarg>
#include <string>
#include <string_view>

namespace kv::utils {

// The text without the ASCII white space (space, \t, \n, \v, \f, \r) at both ends.
std::string TrimAsciiSpace(std::string_view text);

// printf-style formatting into a string of whatever length the result needs ("" when the
// format cannot be applied).
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatV(const char* format, va_list ap);

}  // namespace kv::utils
