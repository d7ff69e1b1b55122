/*
 * Checks ParseDate with three tables: texts in a known date layout, serial day numbers, and texts
 * that must give no value. Accepted values are compared through Local, which prints them in the
 * zone of the process, so the fixture first insists on Asia/Shanghai.
 */
#include "common/utils/parse_date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace kv::utils {
namespace {

// The wall-clock reading of a parsed value in the machine's local zone.
std::string Local(const datetime::TimePoint& t) {
  std::time_t s = static_cast<std::time_t>(t.Unix());
  std::tm tm{};
  localtime_r(&s, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
  return buf;
}

class ParseDateTest : public ::testing::Test {
 protected:
  // A failed assertion here keeps the test body from running. The null check must come first
  // because a std::string cannot be built from a null pointer, and tzset is called because
  // localtime_r need not read TZ by itself.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    ASSERT_TRUE(tz && std::string(tz) == "Asia/Shanghai") << "run with TZ=Asia/Shanghai";
    tzset();
  }
};

TEST_F(ParseDateTest, EachLayoutReadsItsForm) {
  struct Case {
    std::string text, want;
  };
  // With a two-digit year the separator decides the order: "03-05-24" is read month first and
  // "05/03/24" day first, and both mean 5 March 2024.
  const Case cases[] = {
      {"2024-03-05", "2024-03-05 00:00:00"},               // 1
      {"2024-3-5", "2024-03-05 00:00:00"},                 // 2
      {"2024/03/05", "2024-03-05 00:00:00"},               // 3
      {"2024/3/5", "2024-03-05 00:00:00"},                 // 4
      {"2024年3月5日", "2024-03-05 00:00:00"},             // 5
      {"2024年03月05日", "2024-03-05 00:00:00"},           // 5, two-digit fields fit one-or-two
      {"2024-03-05 08:30:15", "2024-03-05 08:30:15"},      // 6
      {"2024-03-05 08:30:15.250", "2024-03-05 08:30:15"},  // 6 with a fraction
      {"2024-3-5 8:30:15", "2024-03-05 08:30:15"},         // 7 (and 6 with a one-digit hour)
      {"03-05-24", "2024-03-05 00:00:00"},                 // 8: month first
      {"3-5-24", "2024-03-05 00:00:00"},                   // 9
      {"05/03/2024", "2024-03-05 00:00:00"},               // 10: day first
      {"5/3/2024", "2024-03-05 00:00:00"},                 // 11
      {"05/03/24", "2024-03-05 00:00:00"},                 // 12
      {"5/3/24", "2024-03-05 00:00:00"},                   // 13
      {"2024-03-05 08:30", "2024-03-05 08:30:00"},         // 14
      {"2024-3-5 8:30", "2024-03-05 08:30:00"},            // 15
      {"03-05-24 23:59", "2024-03-05 23:59:00"},           // 16
      {"3-5-24 0:05", "2024-03-05 00:05:00"},              // 17
      {"05/03/2024 12:00", "2024-03-05 12:00:00"},         // 18
      {"5/3/2024 7:45", "2024-03-05 07:45:00"},            // 19
      {"05/03/24 07:45", "2024-03-05 07:45:00"},           // 20
      {"5/3/24 7:45", "2024-03-05 07:45:00"},              // 21
      {"2024-02-29", "2024-02-29 00:00:00"},               // leap day
      {"12-31-68", "2068-12-31 00:00:00"},                 // yy below 69 is 20yy
      {"01-01-69", "1969-01-01 00:00:00"},                 // 69 and above are 19yy
      {"31/12/99", "1999-12-31 00:00:00"},
  };
  for (const auto& c : cases) {
    auto t = ParseDate(c.text);
    ASSERT_TRUE(t.has_value()) << c.text;
    EXPECT_EQ(Local(*t), c.want) << c.text;
  }
}

TEST_F(ParseDateTest, SerialDaysCountCalendarDaysFromLocalMidnight) {
  struct Case {
    std::string text, want;
  };
  // Serial n is the nth day after 1899-12-30, so 1 gives 1899-12-31 and 25569 gives 1970-01-01. A
  // fraction is cut, not rounded, and 0.5 still counts as day zero although a plain "0" is
  // rejected below.
  const Case cases[] = {
      {"45356", "2024-03-05 00:00:00"},
      {"45356.75", "2024-03-05 00:00:00"},  // the time of day is dropped
      {"4.5356e4", "2024-03-05 00:00:00"},
      {"+45356", "2024-03-05 00:00:00"},
      {"1", "1899-12-31 00:00:00"},
      {"0.5", "1899-12-30 00:00:00"},
      {"60", "1900-02-28 00:00:00"},
      {"61", "1900-03-01 00:00:00"},
      {"99999.9", "2173-10-13 00:00:00"},
      {"25569", "1970-01-01 00:00:00"},
  };
  for (const auto& c : cases) {
    auto t = ParseDate(c.text);
    ASSERT_TRUE(t.has_value()) << c.text;
    EXPECT_EQ(Local(*t), c.want) << c.text;
    // Asia/Shanghai had another offset in 1899 than today, so adding 24-hour steps to that first
    // midnight would miss midnight in 2024; the days have to be counted on the calendar.
    EXPECT_EQ(t->StartOfDay(), *t) << c.text << " is local midnight";
  }
}

TEST_F(ParseDateTest, RejectsWhatNoLayoutOrSerialReads) {
  // Some rows mark the edges of the accepted forms: "20240305" is plain digits and far above the
  // serial range, which ends below 100000; "24-03-05" would need a month 24; "2024/3/5 8:30" has a
  // time after a slashed date that starts with the year.
  const char* cases[] = {
      "",
      "0",
      "100000",
      "-5",
      "2024-02-30",
      "2023-02-29",
      "2024-13-01",
      "2024-00-10",
      "2024-03-32",
      "13/13/2024",
      "2024-03-05 24:00",
      "2024-03-05 08:60",
      "2024-03-05 08:30:60",
      "2024-03-05 08:30:1",
      "2024-3-5 08:3",
      " 2024-03-05",
      "2024-03-05 ",
      "24-03-05",
      "2024.03.05",
      "abc",
      "nan",
      "inf",
      "1e",
      "0x10",
      "45356abc",
      "2024-03-05T08:30:00",
      "2024-03-05 08:30:15.",
      "2024-3-100",
      "20240305",
      "5/3/2024 8",
      "2024/3/5 8:30",
  };
  for (const char* text : cases) {
    EXPECT_FALSE(ParseDate(text).has_value()) << "'" << text << "'";
  }
}

}  // namespace
}  // namespace kv::utils
