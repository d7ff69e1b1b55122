#include "common/utils/parse_date.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace kv::utils {

namespace {

// Each layout must read the whole text, and the digit widths keep the year-first, month-first
// ("-") and day-first ("/") forms apart: no text fits two layouts with different dates, so the
// order only puts the common forms first.
constexpr std::string_view kLayouts[] = {
    "yyyy-MM-dd",
    "yyyy-M-d",
    "yyyy/MM/dd",
    "yyyy/M/d",
    "yyyy年M月d日",
    "yyyy-MM-dd HH:mm:ss",
    "yyyy-M-d HH:mm:ss",
    "MM-dd-yy",
    "M-d-yy",
    "dd/MM/yyyy",
    "d/M/yyyy",
    "dd/MM/yy",
    "d/M/yy",
    "yyyy-MM-dd HH:mm",
    "yyyy-M-d HH:mm",
    "MM-dd-yy HH:mm",
    "M-d-yy HH:mm",
    "dd/MM/yyyy HH:mm",
    "d/M/yyyy HH:mm",
    "dd/MM/yy HH:mm",
    "d/M/yy HH:mm",
};

bool IsDigit(std::string_view s, size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// Exactly `n` digits at s[pos].
bool Fixed(std::string_view s, size_t& pos, int n, int* out) {
  int v = 0;
  for (int k = 0; k < n; ++k) {
    if (!IsDigit(s, pos + k)) return false;
    v = v * 10 + (s[pos + k] - '0');
  }
  pos += n;
  *out = v;
  return true;
}

// One digit, or two when the second is a digit too (greedy, no backtracking).
bool OneOrTwo(std::string_view s, size_t& pos, int* out) {
  return Fixed(s, pos, IsDigit(s, pos + 1) ? 2 : 1, out);
}

bool DaysInMonthOk(int y, int m, int d) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  int max = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
  return d >= 1 && d <= max;
}

std::optional<datetime::TimePoint> ReadLayout(std::string_view layout, std::string_view s) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  size_t li = 0, si = 0;
  auto token = [&](std::string_view t) {
    if (layout.substr(li, t.size()) != t) return false;
    li += t.size();
    return true;
  };
  while (li < layout.size()) {
    if (token("yyyy")) {
      if (!Fixed(s, si, 4, &year)) return std::nullopt;
    } else if (token("yy")) {
      int yy = 0;
      if (!Fixed(s, si, 2, &yy)) return std::nullopt;
      year = yy >= 69 ? 1900 + yy : 2000 + yy;
    } else if (token("MM")) {
      if (!Fixed(s, si, 2, &month) || month < 1 || month > 12) return std::nullopt;
    } else if (token("M")) {
      if (!OneOrTwo(s, si, &month) || month < 1 || month > 12) return std::nullopt;
    } else if (token("dd")) {
      if (!Fixed(s, si, 2, &day) || day < 1 || day > 31) return std::nullopt;
    } else if (token("d")) {
      if (!OneOrTwo(s, si, &day) || day < 1 || day > 31) return std::nullopt;
    } else if (token("HH")) {
      if (!OneOrTwo(s, si, &hour) || hour > 23) return std::nullopt;
    } else if (token("mm")) {
      if (!Fixed(s, si, 2, &minute) || minute > 59) return std::nullopt;
    } else if (token("ss")) {
      if (!Fixed(s, si, 2, &second) || second > 59) return std::nullopt;
      // A fraction of a second is accepted (and dropped) right after the seconds.
      if (si + 1 < s.size() && s[si] == '.' && IsDigit(s, si + 1)) {
        ++si;
        while (IsDigit(s, si)) ++si;
      }
    } else {
      if (si >= s.size() || s[si] != layout[li]) return std::nullopt;
      ++li;
      ++si;
    }
  }
  if (si != s.size() || !DaysInMonthOk(year, month, day)) return std::nullopt;
  return datetime::TimePoint::Local(year, month, day, hour, minute, second);
}

// A decimal real: optional sign, digits with an optional fraction, optional exponent.
bool ReadDecimal(std::string_view s, double* out) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (IsDigit(s, i)) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (IsDigit(s, i)) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!IsDigit(s, i)) return false;
    while (IsDigit(s, i)) ++i;
  }
  if (i != s.size()) return false;
  std::string copy(s);
  *out = std::strtod(copy.c_str(), nullptr);
  return true;
}

}  // namespace

std::optional<datetime::TimePoint> ParseDate(std::string_view text) {
  for (auto layout : kLayouts) {
    if (auto t = ReadLayout(layout, text)) return t;
  }
  double serial = 0;
  if (!ReadDecimal(text, &serial) || !(serial > 0 && serial < 100000)) return std::nullopt;
  // Day 0 of the spreadsheet calendar is 1899-12-30, 25569 days before 1970-01-01. Counting
  // calendar days and taking local midnight keeps the zone's historical offsets out of it.
  const datetime::CivilTime c =
      datetime::CivilFromDays(static_cast<std::int64_t>(std::floor(serial)) - 25569);
  return datetime::TimePoint::Local(c.year, c.month, c.day);
}

}  // namespace kv::utils
