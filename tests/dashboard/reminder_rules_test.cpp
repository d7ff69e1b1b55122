// The day counts, month-day ranges, windows and day texts that every reminder view shares.

#include <gtest/gtest.h>

#include "app/service/rsda/reminder_rules.h"

namespace {

using kv::datetime::TimePoint;
using namespace kv::service::rsda;

TimePoint At(int y, int m, int d, int h = 0, int mi = 0) {
  return TimePoint::Local(y, m, d, h, mi).value();
}

TEST(ReminderRules, DayCountsFollowCalendarDates) {
  struct Case {
    TimePoint start, end;
    std::int64_t days;
  };
  const Case cases[] = {
      {At(2026, 3, 10, 23, 59), At(2026, 3, 10), 0},   // same day, any hour
      {At(2026, 3, 10, 23, 59), At(2026, 3, 11), 1},   // tomorrow, a minute away
      {At(2026, 3, 10, 0, 1), At(2026, 3, 9, 23), -1},  // yesterday
      {At(2026, 12, 31), At(2027, 1, 1), 1},
      {At(2028, 2, 28), At(2028, 3, 1), 2},  // leap year
      {At(2026, 3, 10), At(2025, 3, 10), -365},
  };
  for (const auto& c : cases)
    EXPECT_EQ(daysBetweenDates(c.start, c.end), c.days) << c.start.String() << " " << c.end.String();
}

TEST(ReminderRules, NextBirthdayCountsToTheComingAnniversary) {
  struct Case {
    TimePoint now, birth;
    std::int64_t days;
  };
  const Case cases[] = {
      {At(2026, 6, 15, 18), At(1990, 6, 15), 0},    // today
      {At(2026, 6, 15), At(1990, 6, 14), 364},      // yesterday: a year away
      {At(2026, 6, 15), At(1990, 6, 22), 7},
      {At(2026, 6, 15), At(1990, 6, 23), 8},
      {At(2026, 12, 31), At(1990, 1, 1), 1},        // over the year's end
      {At(2026, 2, 28), At(2000, 2, 29), 1},        // common year: 29 February is 1 March
      {At(2026, 3, 1), At(2000, 2, 29), 0},
      {At(2028, 2, 28), At(2000, 2, 29), 1},        // leap year: the day itself
      {At(2027, 3, 2), At(2000, 2, 29), 364},       // next: 29 February 2028
  };
  for (const auto& c : cases)
    EXPECT_EQ(NextBirthdayDays(c.now.Civil(), c.birth.Civil()), c.days)
        << c.now.String() << " " << c.birth.String();
}

TEST(ReminderRules, StoredDatesThatCount) {
  struct Case {
    std::optional<std::string> text;
    const char* shown;  // "" when the date cannot count
  };
  const Case cases[] = {
      {"2026-03-09", "2026-03-09"},
      {"2026-03-09 18:30:00", "2026-03-09"},  // a DATETIME column
      {std::nullopt, ""},
      {"0000-00-00", ""},
      {"0001-05-05", ""},  // year 1: the zero value of other systems
      {"0002-05-05", "0002-05-05"},
      {"2026-02-30", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    auto d = StoredDate(c.text);
    EXPECT_EQ(d ? DateText(*d) : "", c.shown) << c.text.value_or("NULL");
  }
}

TEST(ReminderRules, PlannedReviewDatesInTheirTwoForms) {
  const TimePoint today = At(2026, 12, 20, 9);
  struct Case {
    const char* text;
    std::optional<std::int64_t> days;
  };
  const Case cases[] = {
      {"2026-12-30", 10},
      {"2026-12-30T00:00:00+08:00", 10},  // the local offset: the same day
      {"2026-12-30T23:30:00.5+08:00", 10},
      {"2026-12-29T18:00:00Z", 9},  // counted in its own zone: 29 December, not the local 30th
      {"30/12/2026", std::nullopt},
      {"2026/12/30", std::nullopt},
      {"2026-12-30 10:00:00", std::nullopt},
      {"2026-02-30", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto t = ParsePlannedReviewDate(c.text);
    std::optional<std::int64_t> got;
    if (t) got = daysBetweenDates(today.Civil(), *t);
    EXPECT_EQ(got, c.days) << c.text;
  }
}

TEST(ReminderRules, MonthDayRanges) {
  struct Case {
    MonthDayRange range;
    const char* monthDay;
    bool in;
  };
  const Case cases[] = {
      {{"03-01", "03-31"}, "03-01", true},  {{"03-01", "03-31"}, "03-31", true},
      {{"03-01", "03-31"}, "02-28", false}, {{"03-01", "03-31"}, "04-01", false},
      {{"11-15", ""}, "11-15", true},       {{"11-15", ""}, "12-31", true},
      {{"11-15", ""}, "11-14", false},      {{"", "01-10"}, "01-01", true},
      {{"", "01-10"}, "01-11", false},
      // a range over the year's end
      {{"12-25", "01-03"}, "12-25", true},  {{"12-25", "01-03"}, "12-31", true},
      {{"12-25", "01-03"}, "01-01", true},  {{"12-25", "01-03"}, "01-03", true},
      {{"12-25", "01-03"}, "01-04", false}, {{"12-25", "01-03"}, "12-24", false},
      {{"12-25", "01-03"}, "06-15", false},
      {{"05-05", "05-05"}, "05-05", true},  {{"05-05", "05-05"}, "05-06", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.range.Contains(c.monthDay), c.in)
        << c.range.start << ".." << c.range.end << " " << c.monthDay;
  EXPECT_FALSE((MonthDayRange{"", ""}).Active());
  EXPECT_EQ(MonthDayText(At(2000, 2, 29).Civil()), "02-29");
}

TEST(ReminderRules, WindowsAndTheirDefaults) {
  kv::model::system::BaseSet row;
  row.BirthdayReminderDays = 0;
  row.LaborReminderDays = -5;
  row.ReviewReminderDays = 400;
  row.LeaveReminderDays = 0;
  EXPECT_EQ(ReminderWindow(row, ReminderKind::Birthday, true), 7);
  EXPECT_EQ(ReminderWindow(row, ReminderKind::Labor, false), 30);
  EXPECT_EQ(ReminderWindow(row, ReminderKind::Review, true), 400);
  EXPECT_EQ(ReminderWindow(row, ReminderKind::Leave, true), 1);   // the dashboard's leave default
  EXPECT_EQ(ReminderWindow(row, ReminderKind::Leave, false), 7);  // the lists'
  EXPECT_EQ(ReminderWindow(std::nullopt, ReminderKind::Labor, true), 30);
  row.LeaveReminderDays = 1;
  EXPECT_EQ(ReminderWindow(row, ReminderKind::Leave, false), 1);

  EXPECT_EQ(KindOfWord("labor"), ReminderKind::Labor);
  EXPECT_EQ(KindOfWord("Labor"), std::nullopt);
  EXPECT_EQ(KindOfWord(""), std::nullopt);

  // Without a range: birthdays from today, the other kinds back to a year ago.
  const MonthDayRange none;
  const DayCountRange open;
  const auto& labor = KindInfo(ReminderKind::Labor);
  EXPECT_TRUE(ListSelects(labor, 30, none, open, -365, "01-01"));
  EXPECT_FALSE(ListSelects(labor, 30, none, open, -366, "01-01"));
  EXPECT_FALSE(ListSelects(labor, 30, none, open, 31, "01-01"));
  EXPECT_FALSE(ListSelects(KindInfo(ReminderKind::Birthday), 7, none, open, -1, "01-01"));
  // With a range the window does not matter: a birthday's month-day counts in any year, the
  // other kinds' own dates must lie between the dates the range names.
  const MonthDayRange january{"01-01", "01-31"};
  const DayCountRange next = NextDates(january, {2026, 12, 28});
  EXPECT_TRUE(ListSelects(KindInfo(ReminderKind::Birthday), 7, january, next, -4000, "01-15"));
  EXPECT_FALSE(ListSelects(labor, 30, january, next, -4000, "01-15"));
  EXPECT_TRUE(ListSelects(labor, 30, january, next, 18, "01-15"));
  EXPECT_FALSE(ListSelects(labor, 30, january, next, 18 + 365, "01-15"));
}

// The dates a month-day range names from today, as day counts from today.
TEST(ReminderRules, RangesNameTheNextDatesOfTheirMonthDays) {
  struct Case {
    CivilTime today;
    MonthDayRange range;
    std::optional<std::int64_t> first, last;
    bool none;
  };
  const Case cases[] = {
      {{2026, 6, 15}, {"06-15", "06-25"}, 0, 10, false},
      {{2026, 12, 28}, {"12-28", "01-07"}, 0, 10, false},    // over the year's end
      {{2026, 12, 28}, {"12-28", "12-28"}, 0, 0, false},
      {{2026, 12, 28}, {"12-28", "12-27"}, 0, 364, false},   // a whole year less a day
      {{2026, 6, 15}, {"06-01", "06-10"}, 351, 360, false},  // the start has passed this year
      {{2026, 6, 15}, {"", "06-20"}, std::nullopt, 5, false},
      {{2026, 6, 15}, {"06-20", ""}, 5, std::nullopt, false},
      {{2027, 2, 20}, {"02-20", "02-29"}, 0, 9, false},      // 1 March in a common year
      {{2028, 2, 20}, {"02-20", "02-29"}, 0, 9, false},
      {{2026, 6, 15}, {"6-15", "6-16"}, 0, 1, false},
      {{2026, 6, 15}, {"13-01", "06-20"}, std::nullopt, std::nullopt, true},
      {{2026, 6, 15}, {"06-15", "x"}, std::nullopt, std::nullopt, true},
  };
  for (const auto& k : cases) {
    const DayCountRange r = NextDates(k.range, k.today);
    const std::string label = std::to_string(k.today.year) + " " + k.range.start + ".." + k.range.end;
    EXPECT_EQ(r.first, k.first) << label;
    EXPECT_EQ(r.last, k.last) << label;
    EXPECT_EQ(r.none, k.none) << label;
    if (k.none) {
      EXPECT_FALSE(r.Contains(0)) << label;
    }
  }
}

TEST(ReminderRules, DayTextsPerKind) {
  struct Case {
    ReminderKind kind;
    std::int64_t days;
    const char* text;
  };
  const Case cases[] = {
      {ReminderKind::Birthday, 0, "今天"},   {ReminderKind::Birthday, 1, "明天"},
      {ReminderKind::Birthday, 5, "5天后"},  {ReminderKind::Labor, 0, "今天"},
      {ReminderKind::Labor, 1, "1天后"},     {ReminderKind::Labor, -3, "已过期3天"},
      {ReminderKind::Review, 12, "12天后"},  {ReminderKind::Review, -1, "已过期1天"},
      {ReminderKind::Leave, 0, "已超期"},    {ReminderKind::Leave, -4, "已超期"},
      {ReminderKind::Leave, 2, "2天后应销假"},
  };
  for (const auto& c : cases) EXPECT_EQ(DayText(c.kind, c.days), c.text) << c.days;
}

}  // namespace
