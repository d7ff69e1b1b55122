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
