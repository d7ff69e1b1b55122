/*
 * Turns dates into day counts and decides which reminders a list selects and how their wording
 * reads. Stored or planned date text is parsed to civil dates, from which a signed day count
 * comes, negative when the date has passed. ListSelects tests that count against the window from
 * ReminderWindow or against a month-day filter, which NextDates first converts to day counts for
 * the kinds other than birthdays. DayText then words the count. The functions keep no state beyond
 * a constant table of kinds.
 */
#include "app/service/rsda/reminder_rules.h"

#include <array>
#include <cstdio>
#include <utility>

namespace kv::service::rsda {

namespace {

// A day past the month's end runs into the next month (see datetime::DaysFromCivil).
using datetime::DaysFromCivil;

// KindInfo indexes this array by the enumerator's value, so the rows must stay in the order of the
// enum.
const std::array<ReminderKindInfo, 4> kKinds = {{
    {ReminderKind::Birthday, "birthday", &model::system::BaseSet::BirthdayReminderDays, 7, 7, 0},
    {ReminderKind::Labor, "labor", &model::system::BaseSet::LaborReminderDays, 30, 30, -365},
    {ReminderKind::Review, "review", &model::system::BaseSet::ReviewReminderDays, 30, 30, -365},
    {ReminderKind::Leave, "leave", &model::system::BaseSet::LeaveReminderDays, 1, 7, -365},
}};

}  // namespace

std::int64_t daysBetweenDates(const CivilTime& start, const CivilTime& end) {
  return DaysFromCivil(end.year, end.month, end.day) -
         DaysFromCivil(start.year, start.month, start.day);
}

// Only the calendar dates count: 23:59 to 00:01 the next day is one day.
std::int64_t daysBetweenDates(const TimePoint& start, const TimePoint& end) {
  return daysBetweenDates(start.Civil(), end.Civil());
}

std::optional<CivilTime> StoredDate(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view t(*text);
  // Drops a time after the date, so "2024-05-01 08:00:00" parses as its first ten characters.
  if (t.size() > 10 && t[10] == ' ') t = t.substr(0, 10);
  auto c = datetime::ParseCivilDate(t);
  // Year 1 or earlier counts as no date, just like unreadable text.
  if (!c || c->year <= 1) return std::nullopt;
  return c;
}

std::string DateText(const CivilTime& c) {
  char buf[16];
  // The remainders bound each number's width, so the text always fits the buffer.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.year % 10000, c.month % 100, c.day % 100);
  return buf;
}

std::int64_t NextBirthdayDays(const CivilTime& today, const CivilTime& birth) {
  const std::int64_t from = DaysFromCivil(today.year, today.month, today.day);
  // A birthday today gives 0. On 2024-12-30 a birth date of 01-02 gives -363 for this year, so
  // next year's date is used and the result is 3. A 29 February birthday falls on 1 March in a
  // common year.
  std::int64_t days = DaysFromCivil(today.year, birth.month, birth.day) - from;
  if (days < 0) days = DaysFromCivil(today.year + 1, birth.month, birth.day) - from;
  return days;
}

std::optional<CivilTime> ParsePlannedReviewDate(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (auto t = datetime::ParseRfc3339(text)) return t->Civil();
  return datetime::ParseCivilDate(text);
}

std::string MonthDayText(const CivilTime& c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d-%02d", c.month % 100, c.day % 100);
  return buf;
}

bool MonthDayRange::Contains(std::string_view monthDay) const {
  const bool afterStart = start.empty() || monthDay >= start;
  const bool beforeEnd = end.empty() || monthDay <= end;
  // A start after the end wraps over the new year: "12-20" to "01-10" holds both "12-25" and
  // "01-05". The bounds compare as text, which follows the calendar only when months and days have
  // two digits.
  if (!start.empty() && !end.empty() && start > end) return afterStart || beforeEnd;
  return afterStart && beforeEnd;
}

const ReminderKindInfo& KindInfo(ReminderKind kind) {
  return kKinds[static_cast<std::size_t>(kind)];
}

std::optional<ReminderKind> KindOfWord(std::string_view word) {
  for (const auto& k : kKinds)
    if (word == k.word) return k.kind;
  return std::nullopt;
}

std::int64_t ReminderWindow(const std::optional<model::system::BaseSet>& settings,
                            ReminderKind kind, bool dashboard) {
  const ReminderKindInfo& info = KindInfo(kind);
  // A stored window below 1 counts as not set and falls back to the kind's default.
  if (settings && (*settings).*(info.window) >= 1) return (*settings).*(info.window);
  return dashboard ? info.dashboardDefault : info.listDefault;
}

namespace {

// "MM-dd" (one or two digits each) as month and day; nothing for another text.
std::optional<std::pair<int, int>> ParseMonthDay(std::string_view text) {
  auto number = [](std::string_view t, int& out) {
    if (t.empty() || t.size() > 2) return false;
    out = 0;
    for (char ch : t) {
      if (ch < '0' || ch > '9') return false;
      out = out * 10 + (ch - '0');
    }
    return true;
  };
  std::size_t dash = text.find('-');
  int m = 0, d = 0;
  // The day is not checked against its month: "02-30" passes and later runs into March.
  if (dash == std::string_view::npos || !number(text.substr(0, dash), m) ||
      !number(text.substr(dash + 1), d) || m < 1 || m > 12 || d < 1 || d > 31)
    return std::nullopt;
  return std::make_pair(m, d);
}

// The day number of the first day on or after `from` (a day number in year `year`) that carries
// the month-day.
std::int64_t NextOccurrence(std::pair<int, int> md, std::int64_t year, std::int64_t from) {
  std::int64_t at = DaysFromCivil(year, md.first, md.second);
  return at >= from ? at : DaysFromCivil(year + 1, md.first, md.second);
}

}  // namespace

bool DayCountRange::Contains(std::int64_t days) const {
  return !none && (!first || days >= *first) && (!last || days <= *last);
}

DayCountRange NextDates(const MonthDayRange& range, const CivilTime& today) {
  DayCountRange out;
  const std::int64_t todayNumber = DaysFromCivil(today.year, today.month, today.day);
  std::int64_t from = todayNumber, fromYear = today.year;
  if (!range.start.empty()) {
    auto md = ParseMonthDay(range.start);
    // An unreadable bound makes a range that matches nothing, rather than one left open.
    if (!md) return {std::nullopt, std::nullopt, true};
    from = NextOccurrence(*md, today.year, todayNumber);
    // The end must be sought from the start's year, as NextOccurrence tries only two years. On
    // 2024-06-10, "03-01" to "02-01" starts in 2025 and must end in 2026; searching from 2024
    // would put the end before the start.
    if (from >= DaysFromCivil(today.year + 1, 1, 1)) fromYear = today.year + 1;
    out.first = from - todayNumber;
  }
  if (!range.end.empty()) {
    auto md = ParseMonthDay(range.end);
    if (!md) return {std::nullopt, std::nullopt, true};
    out.last = NextOccurrence(*md, fromYear, from) - todayNumber;
  }
  return out;
}

bool ListSelects(const ReminderKindInfo& info, std::int64_t window, const MonthDayRange& range,
                 const DayCountRange& dates, std::int64_t days, std::string_view monthDay) {
  // An active month-day range replaces the window and the lower limit altogether.
  if (!range.Active()) return days <= window && days >= info.lowestDays;
  if (info.kind == ReminderKind::Birthday) return range.Contains(monthDay);
  return dates.Contains(days);
}

std::string DayText(ReminderKind kind, std::int64_t days) {
  const std::string n = std::to_string(days < 0 ? -days : days);
  switch (kind) {
    case ReminderKind::Birthday:
      if (days == 0) return "今天";
      if (days == 1) return "明天";
      return std::to_string(days) + "天后";
    case ReminderKind::Leave:
      // Unlike the other kinds, leave already counts as overdue on day 0.
      return days <= 0 ? "已超期" : n + "天后应销假";
    default:
      if (days == 0) return "今天";
      return days < 0 ? "已过期" + n + "天" : n + "天后";
  }
}

}  // namespace kv::service::rsda
