#pragma once
// The rules every reminder view shares: calendar-day counts, the next birthday, the reading of
// planned review dates, month-day texts and ranges, the four kinds with their windows and
// defaults, and the day texts of the exports.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/model/system/baseset.h"
#include "framework/datetime/datetime.h"

namespace kv::service::rsda {

using datetime::CivilTime;
using datetime::TimePoint;

// Whole calendar days from the date of `start` to the date of `end`, each taken in its own zone:
// 0 on the same day, 1 for the next, -1 for the day before.
std::int64_t daysBetweenDates(const TimePoint& start, const TimePoint& end);
// The same for two calendar dates.
std::int64_t daysBetweenDates(const CivilTime& start, const CivilTime& end);

// A stored DATE or DATETIME text as its calendar date; nothing for NULL, the zero date and dates
// in year 1 or earlier, which cannot count.
std::optional<CivilTime> StoredDate(const std::optional<std::string>& text);
// "yyyy-MM-dd".
std::string DateText(const CivilTime& c);

// Days from today to the next anniversary of a birth date (0 on the birthday itself); a
// 29 February falls on 1 March in a common year.
std::int64_t NextBirthdayDays(const CivilTime& today, const CivilTime& birth);

// A planned review date: RFC 3339 with seconds and a zone (its date in that zone), else
// "yyyy-MM-dd" alone; nothing for an empty or unreadable text.
std::optional<CivilTime> ParsePlannedReviewDate(std::string_view text);

// "MM-dd".
std::string MonthDayText(const CivilTime& c);

// The month-day range of a list request; an empty bound is open. A start after the end wraps
// over the year's end: from start to "12-31" and from "01-01" to end.
struct MonthDayRange {
  std::string start, end;
  bool Active() const { return !start.empty() || !end.empty(); }
  bool Contains(std::string_view monthDay) const;
};

enum class ReminderKind { Birthday, Labor, Review, Leave };

struct ReminderKindInfo {
  ReminderKind kind;
  const char* word;  // the type word of the window routes
  std::int64_t model::system::BaseSet::*window;
  std::int64_t dashboardDefault;
  std::int64_t listDefault;
  std::int64_t lowestDays;  // the earliest count a list shows without a range
};

const ReminderKindInfo& KindInfo(ReminderKind kind);
// The kind of a type word (exact, lower case), nothing for another word.
std::optional<ReminderKind> KindOfWord(std::string_view word);

// The window of a kind from the settings row: a stored value below 1, or no row, gives the
// dashboard's or the lists' default.
std::int64_t ReminderWindow(const std::optional<model::system::BaseSet>& settings,
                            ReminderKind kind, bool dashboard);

// A month-day range as the dates it names from today, in day counts from today: the start is
// the next day on or after today that carries the start's month-day, the end the next day on or
// after the start (today without a start) that carries the end's; an end before the start thus
// lies in the following year. A 29 February is 1 March in a common year. A missing bound is open;
// a bound that is no month-day ("MM-dd") selects nothing.
struct DayCountRange {
  std::optional<std::int64_t> first, last;
  bool none = false;
  bool Contains(std::int64_t days) const;
};
DayCountRange NextDates(const MonthDayRange& range, const CivilTime& today);

// Whether a list keeps a row with that day count and month-day text: inside the range when the
// request names one, else inside the kind's window. Birthdays take the range as month-days of
// any year; the other kinds as the dates it names from today (`dates`, NextDates of the range).
bool ListSelects(const ReminderKindInfo& info, std::int64_t window, const MonthDayRange& range,
                 const DayCountRange& dates, std::int64_t days, std::string_view monthDay);

// The last column of an export: "今天", "明天", "3天后", "已过期3天", "已超期", "2天后应销假".
std::string DayText(ReminderKind kind, std::int64_t days);

}  // namespace kv::service::rsda
