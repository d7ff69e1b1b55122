// The calendar fields of a moment, computed without the C library's zone lock, agree with
// gmtime_r for instants across the whole range and for offsets east and west.

#include <gtest/gtest.h>

#include <ctime>
#include <tuple>

#include "framework/datetime/datetime.h"

namespace {

using kv::datetime::CivilTime;
using kv::datetime::TimePoint;

TEST(CivilTime, AgreesWithTheCLibrary) {
  const std::int64_t instants[] = {0,           -1,          86399,        86400,
                                   -86401,      951782400,   1798761599,   -62135510400,
                                   253402214400, 4107542399, -2208988801};
  for (std::int64_t u : instants) {
    for (int offset : {0, 8 * 3600, -5 * 3600 - 1800}) {
      std::time_t tt = static_cast<std::time_t>(u + offset);
      std::tm tm{};
      gmtime_r(&tt, &tm);
      CivilTime want{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
      auto t = TimePoint::WithOffset(want, offset);
      ASSERT_TRUE(t) << u;
      ASSERT_EQ(t->Unix(), u);
      CivilTime got = t->Civil();
      EXPECT_EQ(std::tie(got.year, got.month, got.day, got.hour, got.minute, got.second),
                std::tie(want.year, want.month, want.day, want.hour, want.minute, want.second))
          << u << " " << offset;
    }
  }
  EXPECT_EQ(kv::datetime::ParseCivilDate("2024-02-29").value().day, 29);
  EXPECT_FALSE(kv::datetime::ParseCivilDate("2023-02-29"));
  EXPECT_FALSE(kv::datetime::ParseCivilDate("2023-02-28 "));
}

}  // namespace

namespace {

using kv::datetime::CivilFromDays;
using kv::datetime::DaysFromCivil;

// The day-number pair: known days, the month's end running on, and each the other's inverse
// over many centuries on either side of 1970.
TEST(DayNumbers, KnownDaysAndTheirInverse) {
  struct Case {
    int y, m, d;
    std::int64_t days;
  } cases[] = {{1970, 1, 1, 0},       {1969, 12, 31, -1},   {2000, 3, 1, 11017},
               {2024, 2, 29, 19782},  {1899, 12, 30, -25569}, {1000, 1, 1, -354285},
               {1, 1, 1, -719162},    {9999, 12, 31, 2932896}};
  for (const auto& c : cases) {
    EXPECT_EQ(DaysFromCivil(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
    const CivilTime back = CivilFromDays(c.days);
    EXPECT_EQ(std::tie(back.year, back.month, back.day), std::tie(c.y, c.m, c.d)) << c.days;
    EXPECT_EQ(std::tie(back.hour, back.minute, back.second), std::make_tuple(0, 0, 0));
  }
  // A day past the month's end runs into the next month (the yearly reminders rely on it).
  EXPECT_EQ(DaysFromCivil(2023, 2, 29), DaysFromCivil(2023, 3, 1));
  EXPECT_EQ(DaysFromCivil(2024, 4, 31), DaysFromCivil(2024, 5, 1));

  for (std::int64_t n = -800000; n <= 800000; n += 37) {
    const CivilTime c = CivilFromDays(n);
    ASSERT_EQ(DaysFromCivil(c.year, c.month, c.day), n);
    ASSERT_EQ(DaysFromCivil(c.year, c.month, c.day + 1), n + 1);
  }
}

}  // namespace
