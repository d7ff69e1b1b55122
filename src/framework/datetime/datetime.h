#pragma once
// Calendar dates and moments of the records. Both are a point in time with its zone offset;
// they differ only in how they appear in JSON. The zero value (never set) writes JSON null and
// SQL NULL.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv::datetime {

struct CivilTime {
  int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// Day numbers: days since 1970-01-01 of a proleptic Gregorian date, in 64-bit calendar
// arithmetic (no C library call, no zone). A day past its month's end runs on into the next
// month, so 02-29 of a common year is 03-01 (the yearly reminders count with it).
//   DaysFromCivil(1970, 1, 1) == 0;  DaysFromCivil(2024, 3, 1) - DaysFromCivil(2024, 2, 1) == 29
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day);
// The inverse: the calendar date of a day number (hour, minute and second 0).
//   CivilFromDays(-1) -> 1969-12-31
CivilTime CivilFromDays(std::int64_t days);

class TimePoint {
 public:
  TimePoint() = default;

  // The current moment in the machine's local zone.
  static TimePoint Now();
  // A moment given as seconds since 1970 (UTC), seen in the local zone.
  static TimePoint FromUnix(std::int64_t seconds);
  // A wall-clock time in the local zone; nullopt when the date does not exist.
  static std::optional<TimePoint> Local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0);
  // A wall-clock time at a fixed offset from UTC (seconds east).
  static std::optional<TimePoint> WithOffset(const CivilTime& c, int offsetSeconds);

  bool IsZero() const { return !set_; }
  std::int64_t Unix() const { return unix_; }
  int Offset() const { return offset_; }
  std::int64_t UnixMilli() const { return unix_ * 1000 + nanos_ / 1000000; }
  int Nanos() const { return nanos_; }
  CivilTime Civil() const;  // in the value's own zone

  // yyyy-MM-dd HH:mm:ss / yyyy-MM-dd in the value's own zone ("" for zero).
  std::string String() const;
  std::string DateString() const;
  // The wall-clock time in the machine's local zone, as the database stores it.
  std::string SqlText() const;
  // strftime-style formatting in the value's own zone.
  std::string Format(const char* pattern) const;

  TimePoint AddSeconds(std::int64_t s) const;
  // Calendar arithmetic in the local zone (the result is normalised like mktime).
  TimePoint AddDate(int years, int months, int days) const;
  // Local midnight of the same day.
  TimePoint StartOfDay() const;

  friend bool operator==(const TimePoint& a, const TimePoint& b) {
    return a.set_ == b.set_ && a.unix_ == b.unix_ && a.nanos_ == b.nanos_;
  }
  friend std::strong_ordering operator<=>(const TimePoint& a, const TimePoint& b) {
    if (a.set_ != b.set_) return a.set_ <=> b.set_;
    if (a.unix_ != b.unix_) return a.unix_ <=> b.unix_;
    return a.nanos_ <=> b.nanos_;
  }

 protected:
  bool set_ = false;
  std::int64_t unix_ = 0;
  int nanos_ = 0;
  int offset_ = 0;
};

// Parses "yyyy-MM-dd", "yyyy-MM-dd HH:mm:ss[.frac]" as local time (the database's text form).
std::optional<TimePoint> ParseSqlText(std::string_view text);

// Reading rules shared by JSON and the lenient date parser: exact-width fields, the hour with
// one or two digits, an optional fraction after the seconds, a date that exists.
std::optional<TimePoint> ParseLayoutDate(std::string_view text);                  // yyyy-MM-dd
// The calendar date of a "yyyy-MM-dd" text alone (a date that exists), without a zone: for reads
// of many stored dates that need only their year, month and day.
std::optional<CivilTime> ParseCivilDate(std::string_view text);
std::optional<TimePoint> ParseLayoutDatetime(std::string_view text);              // yyyy-MM-dd HH:mm:ss
std::optional<TimePoint> ParseRfc3339(std::string_view text);                     // ...THH:mm:ss(Z|±hh:mm)

class Date : public TimePoint {
 public:
  Date() = default;
  Date(const TimePoint& t) : TimePoint(t) {}  // NOLINT: a moment read as its calendar day
  // JSON: null or "yyyy-MM-dd".
  std::string MarshalJSON() const;
  // Reads a raw JSON token; returns an error text, or nullopt on success or a left-alone value.
  std::optional<std::string> UnmarshalJSON(std::string_view token);
};

class Datetime : public TimePoint {
 public:
  Datetime() = default;
  Datetime(const TimePoint& t) : TimePoint(t) {}  // NOLINT
  static Datetime Now() { return Datetime(TimePoint::Now()); }
  std::string MarshalJSON() const;
  std::optional<std::string> UnmarshalJSON(std::string_view token);
};

// The moment the record services take as "now" (today's date for statuses, windows and day
// counts): the machine's clock, or a fixed moment a test has set. Thread-safe.
TimePoint ClockNow();
// Today's local midnight by ClockNow().
TimePoint ClockToday();
// Fixes the clock at `t` (nullopt: the machine's clock again). For tests.
void SetClock(std::optional<TimePoint> t);

// The error of a database value that is not a point in time.
inline constexpr const char* kScanError = "无法将值转换为时间戳";

}  // namespace kv::datetime
