/*
 * Represents a moment as Unix seconds with a UTC offset and nanoseconds, and converts it to and
 * from text. Parsing runs a Scanner over the text, checks the fields with ValidCivil and builds
 * the value through Local, which uses the process's time zone, or WithOffset, which uses the
 * offset in the text. Printing goes the other way: Civil adds the offset and splits the sum into
 * calendar fields. Date and Datetime put their JSON forms on top of these parsers. The one piece
 * of shared state is the fixed clock, guarded by a mutex, that ClockNow returns while it is set.
 */
#include "framework/datetime/datetime.h"

#include <chrono>
#include <mutex>
#include <cstdio>
#include <ctime>

namespace kv::datetime {

namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m indexes the table and must be 1 to 12; ValidCivil tests the month before it calls this.
int DaysIn(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Refuses dates that mktime would silently roll over, such as 30 February, and also second 60.
bool ValidCivil(const CivilTime& c) {
  return c.year >= 1 && c.year <= 9999 && c.month >= 1 && c.month <= 12 && c.day >= 1 &&
         c.day <= DaysIn(c.year, c.month) && c.hour >= 0 && c.hour <= 23 && c.minute >= 0 &&
         c.minute <= 59 && c.second >= 0 && c.second <= 59;
}

std::tm ToTm(const CivilTime& c) {
  std::tm tm{};
  tm.tm_year = c.year - 1900;
  tm.tm_mon = c.month - 1;
  tm.tm_mday = c.day;
  tm.tm_hour = c.hour;
  tm.tm_min = c.minute;
  tm.tm_sec = c.second;
  // A negative value makes mktime work out for itself whether daylight saving applies.
  tm.tm_isdst = -1;
  return tm;
}

// A small cursor over the text for the fixed layouts.
struct Scanner {
  std::string_view s;
  std::size_t i = 0;
  // Takes exactly n digits. On failure neither the position nor out changes, so the caller may try
  // something else at the same place.
  bool Digits(int n, int& out) {
    if (i + n > s.size()) return false;
    int v = 0;
    for (int k = 0; k < n; ++k) {
      char ch = s[i + k];
      if (ch < '0' || ch > '9') return false;
      v = v * 10 + (ch - '0');
    }
    i += n;
    out = v;
    return true;
  }
  // Lets the hour be written with one digit: "9:05:00" and "09:05:00" both give 9.
  bool OneOrTwo(int& out) {
    if (!Digits(1, out)) return false;
    int next;
    if (i < s.size() && s[i] >= '0' && s[i] <= '9' && Digits(1, next)) out = out * 10 + next;
    return true;
  }
  bool Lit(char ch) {
    if (i < s.size() && s[i] == ch) {
      ++i;
      return true;
    }
    return false;
  }
  bool Done() const { return i == s.size(); }
  // An optional fraction of a second; returns nanoseconds.
  int Fraction() {
    if (i >= s.size() || (s[i] != '.' && s[i] != ',')) return 0;
    std::size_t j = i + 1;
    int ns = 0, digits = 0;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') {
      // Digits after the ninth are consumed but dropped, as they are finer than a nanosecond.
      if (digits < 9) {
        ns = ns * 10 + (s[j] - '0');
        ++digits;
      }
      ++j;
    }
    // A separator with no digit behind it is not consumed, so the caller's next check meets it and
    // fails.
    if (j == i + 1) return 0;
    // Pads to nine places: ".5" gives 5, then eight zeros, which is 500000000 ns.
    for (; digits < 9; ++digits) ns *= 10;
    i = j;
    return ns;
  }
};

// Checks the shape only; 2024-13-40 passes here and is refused later by ValidCivil.
bool ScanDate(Scanner& sc, CivilTime& c) {
  return sc.Digits(4, c.year) && sc.Lit('-') && sc.Digits(2, c.month) && sc.Lit('-') &&
         sc.Digits(2, c.day);
}

bool ScanClock(Scanner& sc, CivilTime& c, int& nanos) {
  if (!(sc.OneOrTwo(c.hour) && sc.Lit(':') && sc.Digits(2, c.minute) && sc.Lit(':') &&
        sc.Digits(2, c.second)))
    return false;
  nanos = sc.Fraction();
  return true;
}

// The length check keeps a single quote character from counting as both the opening and the
// closing one.
std::string_view Unquote(std::string_view token, bool& ok) {
  ok = token.size() >= 2 && token.front() == '"' && token.back() == '"';
  return ok ? token.substr(1, token.size() - 2) : token;
}

}  // namespace

TimePoint TimePoint::Now() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  TimePoint t = FromUnix(ns / 1000000000);
  t.nanos_ = static_cast<int>(ns % 1000000000);
  return t;
}

namespace {
std::mutex clockMu;
// While this holds a value, ClockNow and ClockToday stand still at it; setting nullopt returns to
// the system clock.
std::optional<TimePoint> fixedClock;
}  // namespace

TimePoint ClockNow() {
  {
    std::lock_guard<std::mutex> lock(clockMu);
    if (fixedClock) return *fixedClock;
  }
  return TimePoint::Now();
}

TimePoint ClockToday() { return ClockNow().StartOfDay(); }

void SetClock(std::optional<TimePoint> t) {
  std::lock_guard<std::mutex> lock(clockMu);
  fixedClock = t;
}

TimePoint TimePoint::FromUnix(std::int64_t seconds) {
  TimePoint t;
  t.set_ = true;
  t.unix_ = seconds;
  std::time_t tt = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&tt, &tm);
  // The offset is the one in force at that instant, so in a zone with daylight saving it differs
  // between summer and winter.
  t.offset_ = static_cast<int>(tm.tm_gmtoff);
  return t;
}

std::optional<TimePoint> TimePoint::Local(int y, int mo, int d, int h, int mi, int s) {
  CivilTime c{y, mo, d, h, mi, s};
  // Checked before mktime, which would turn 31 April into 1 May instead of failing.
  if (!ValidCivil(c)) return std::nullopt;
  std::tm tm = ToTm(c);
  std::time_t tt = mktime(&tm);
  TimePoint t;
  t.set_ = true;
  t.unix_ = tt;
  t.offset_ = static_cast<int>(tm.tm_gmtoff);
  return t;
}

std::optional<TimePoint> TimePoint::WithOffset(const CivilTime& c, int offsetSeconds) {
  if (!ValidCivil(c)) return std::nullopt;
  std::tm tm = ToTm(c);
  tm.tm_isdst = 0;
  TimePoint t;
  t.set_ = true;
  // timegm reads the fields as UTC, so the offset is taken off to reach the real instant:
  // 1970-01-01 08:00 at +08:00 is 28800 - 28800 = 0.
  t.unix_ = static_cast<std::int64_t>(timegm(&tm)) - offsetSeconds;
  t.offset_ = offsetSeconds;
  return t;
}

// Eras of 400 years (146097 days) counted from 0000-03-01, so that the leap day ends a year;
// 719468 is the day number of that date before 1970-01-01.
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  // January and February belong to the year before, as years start in March here. For 1970-01-01,
  // y is 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
  const std::int64_t y = year - (month <= 2);
  // Division truncates towards zero, so negative years are shifted first to round down.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Months count from March as 0, and (153 * m + 2) / 5 is the number of days before month m: 0
  // for March, 31 for April, 61 for May.
  const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilTime CivilFromDays(std::int64_t days) {
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. The last term matters on the era's final day:
  // 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Undoes the month formula of DaysFromCivil: day 306 gives mp 10, which is January, and day 1.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2));
  return CivilTime{year, month, day};
}

// Calendar arithmetic rather than gmtime_r, which takes the C library's zone lock: the reminders
// read the calendar date of every source row, on many request threads at once.
CivilTime TimePoint::Civil() const {
  if (!set_) return CivilTime{};
  const std::int64_t secs = unix_ + offset_;
  // Rounds down for moments before 1970: -1 second is day -1 with 86399 seconds left, so
  // 1969-12-31 23:59:59.
  const std::int64_t days = (secs >= 0 ? secs : secs - 86399) / 86400;
  const std::int64_t rem = secs - days * 86400;
  CivilTime c = CivilFromDays(days);
  c.hour = static_cast<int>(rem / 3600);
  c.minute = static_cast<int>(rem % 3600 / 60);
  c.second = static_cast<int>(rem % 60);
  return c;
}

std::string TimePoint::String() const {
  if (!set_) return "";
  CivilTime c = Civil();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour,
                c.minute, c.second);
  return buf;
}

std::string TimePoint::DateString() const {
  if (!set_) return "";
  CivilTime c = Civil();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.year, c.month, c.day);
  return buf;
}

std::string TimePoint::SqlText() const {
  if (!set_) return "";
  // Rebuilds the value with the local offset, so a time parsed with another offset prints as local
  // wall-clock time.
  return FromUnix(unix_).String();
}

std::string TimePoint::Format(const char* pattern) const {
  // The offset is already added, so gmtime_r splits the sum without applying a time zone again.
  std::time_t tt = static_cast<std::time_t>(unix_ + offset_);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[128];
  // strftime returns 0 when the result does not fit the buffer, and the text is then empty.
  std::size_t n = std::strftime(buf, sizeof buf, pattern, &tm);
  return std::string(buf, n);
}

// Adds elapsed time and looks the offset up again, so the clock time can shift across a daylight
// saving change; AddDate works on calendar fields instead.
TimePoint TimePoint::AddSeconds(std::int64_t s) const {
  TimePoint t = FromUnix(unix_ + s);
  t.nanos_ = nanos_;
  return t;
}

TimePoint TimePoint::AddDate(int years, int months, int days) const {
  TimePoint local = FromUnix(unix_);
  CivilTime c = local.Civil();
  std::tm tm = ToTm(c);
  // Fields may leave their range, and mktime carries the excess: 31 January 2023 plus one month is
  // 31 February, which becomes 3 March.
  tm.tm_year += years;
  tm.tm_mon += months;
  tm.tm_mday += days;
  std::time_t tt = mktime(&tm);
  TimePoint t;
  t.set_ = true;
  t.unix_ = tt;
  t.offset_ = static_cast<int>(tm.tm_gmtoff);
  t.nanos_ = nanos_;
  return t;
}

TimePoint TimePoint::StartOfDay() const {
  CivilTime c = FromUnix(unix_).Civil();
  // The fields come from a real date, so Local returns a value for years 1 to 9999.
  return *Local(c.year, c.month, c.day);
}

std::optional<CivilTime> ParseCivilDate(std::string_view text) {
  Scanner sc{text};
  CivilTime c;
  if (!ScanDate(sc, c) || !sc.Done() || !ValidCivil(c)) return std::nullopt;
  return c;
}

std::optional<TimePoint> ParseLayoutDate(std::string_view text) {
  auto c = ParseCivilDate(text);
  if (!c) return std::nullopt;
  return TimePoint::Local(c->year, c->month, c->day);
}

// Reads the text as local time. A fraction of a second is accepted but not kept.
std::optional<TimePoint> ParseLayoutDatetime(std::string_view text) {
  Scanner sc{text};
  CivilTime c;
  int nanos = 0;
  if (!ScanDate(sc, c) || !sc.Lit(' ') || !ScanClock(sc, c, nanos) || !sc.Done())
    return std::nullopt;
  auto t = TimePoint::Local(c.year, c.month, c.day, c.hour, c.minute, c.second);
  if (!t) return std::nullopt;
  return t->AddSeconds(0);
}

std::optional<TimePoint> ParseRfc3339(std::string_view text) {
  Scanner sc{text};
  CivilTime c;
  int nanos = 0;
  if (!ScanDate(sc, c) || !sc.Lit('T') || !ScanClock(sc, c, nanos)) return std::nullopt;
  int offset = 0;
  if (sc.Lit('Z')) {
    offset = 0;
  } else {
    // With neither Z nor a sign the text is refused, since the offset is required. +05:30 gives 5
    // * 3600 + 30 * 60 = 19800 seconds, and the result keeps that offset.
    int sign = sc.Lit('+') ? 1 : (sc.Lit('-') ? -1 : 0);
    int oh, om;
    if (!sign || !sc.Digits(2, oh) || !sc.Lit(':') || !sc.Digits(2, om) || oh > 23 || om > 59)
      return std::nullopt;
    offset = sign * (oh * 3600 + om * 60);
  }
  if (!sc.Done()) return std::nullopt;
  return TimePoint::WithOffset(c, offset);
}

std::optional<TimePoint> ParseSqlText(std::string_view text) {
  // Ten characters is the length of a bare yyyy-MM-dd, which becomes local midnight; other lengths
  // need a clock time.
  if (text.size() == 10) return ParseLayoutDate(text);
  Scanner sc{text};
  CivilTime c;
  int nanos = 0;
  if (!ScanDate(sc, c) || !sc.Lit(' ') || !ScanClock(sc, c, nanos) || !sc.Done())
    return std::nullopt;
  return TimePoint::Local(c.year, c.month, c.day, c.hour, c.minute, c.second);
}

std::string Date::MarshalJSON() const {
  return IsZero() ? "null" : "\"" + DateString() + "\"";
}

std::string Datetime::MarshalJSON() const { return IsZero() ? "null" : "\"" + String() + "\""; }

std::optional<std::string> Date::UnmarshalJSON(std::string_view token) {
  // The token of an empty JSON string is just its two quotes. Like null, it leaves the value
  // unchanged and reports no error.
  if (token.size() == 2 || token == "null") return std::nullopt;
  // Tried without quotes first, because Codec::FromText passes bare text while FromJson passes a
  // quoted token.
  if (auto t = ParseLayoutDate(token)) {
    *this = Date(*t);
    return std::nullopt;
  }
  bool quoted;
  std::string_view inner = Unquote(token, quoted);
  if (quoted) {
    if (auto t = ParseLayoutDate(inner)) {
      *this = Date(*t);
      return std::nullopt;
    }
  }
  return "无法解析日期 " + std::string(token) + "：应为 yyyy-MM-dd";
}

std::optional<std::string> Datetime::UnmarshalJSON(std::string_view token) {
  if (token.size() == 2 || token == "null") return std::nullopt;
  bool quoted;
  std::string_view inner = Unquote(token, quoted);
  // The plain layout goes first and is taken as local time; RFC 3339 is the fallback and brings
  // its own offset. The result is nullopt on success and a message otherwise.
  std::optional<TimePoint> t = ParseLayoutDatetime(token);
  if (!t && quoted) t = ParseLayoutDatetime(inner);
  if (!t) t = ParseRfc3339(token);
  if (!t && quoted) t = ParseRfc3339(inner);
  if (t) {
    *this = Datetime(*t);
    return std::nullopt;
  }
  return "无法解析时间 " + std::string(token) + "：应为 yyyy-MM-dd HH:mm:ss 或 RFC 3339";
}

}  // namespace kv::datetime
