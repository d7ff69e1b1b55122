// The helpers below the routes: exact decimals, optional range bounds, the picture-name check and
// the leave day count across a daylight-saving change.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "app/service/rsda/leave_kind.h"
#include "common/upload/picture_type.h"
#include "framework/dal/decimal.h"
#include "framework/dal/value.h"

namespace {

using kv::Decimal;

TEST(Decimal, TextIsCanonical) {
  struct Case {
    const char* in;
    const char* text;
  };
  // Signs on zero, a leading plus and needless zeros go, and exponents are written out: 2.5e-1
  // becomes 0.25. The last value has 19 significant digits, more than a double can carry, so a
  // detour through floating point would show.
  const Case cases[] = {
      {"1000.00", "1000"}, {"1000.50", "1000.5"}, {"0.00", "0"},      {"-0", "0"},
      {"-0.000", "0"},     {"007.10", "7.1"},     {".5", "0.5"},      {"-.5", "-0.5"},
      {"+3", "3"},         {"5.", "5"},           {"1e3", "1000"},    {"1E3", "1000"},
      {"2.5e-1", "0.25"},  {"1.5e+2", "150"},     {"-1e-3", "-0.001"}, {"12345678901234567.89", "12345678901234567.89"},
  };
  for (const auto& c : cases) {
    auto d = Decimal::Parse(c.in);
    ASSERT_TRUE(d.has_value()) << c.in;
    EXPECT_EQ(d->Text(), c.text) << c.in;
  }
  EXPECT_EQ(Decimal::FromNum(kv::DecimalNum("2.50"), 2).Text(), "2.5");
  // Brought to two places, -0.001 becomes zero, and the text must not keep the minus sign.
  EXPECT_EQ(Decimal::FromNum(kv::DecimalNum("-0.001"), 2).Text(), "0");
}

TEST(Decimal, RefusesWhatIsNoNumber) {
  // Spaces are not trimmed and digit grouping is not accepted. An exponent needs whole digits, and
  // 1e99999 is refused for its size although it is well formed.
  for (const char* in : {"", "1,000", "¥5", " 5", "5 ", "1e", "e3", "1e3.5", "--1", ".", "1.2.3",
                         "0x10", "1e99999"}) {
    EXPECT_FALSE(Decimal::Parse(in).has_value()) << in;
  }
}

TEST(Decimal, FitsItsColumn) {
  struct Case {
    const char* in;
    int precision, scale;
    bool fits;
  };
  // Precision counts all digits and scale those after the point, so (10, 2) leaves eight before
  // it: 99999999.99 fits, 100000000 does not. With (18, 2) there are sixteen, and 1e16 needs
  // seventeen. 0.001 is refused, not rounded.
  const Case cases[] = {
      {"0.001", 10, 2, false}, {"0.01", 10, 2, true},        {"99999999.99", 10, 2, true},
      {"100000000", 10, 2, false}, {"-12.5", 10, 2, true},   {"0", 10, 2, true},
      {"1e3", 18, 2, true},    {"1e16", 18, 2, false},       {"9999999999999999.99", 18, 2, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decimal::Parse(c.in)->Fits(c.precision, c.scale), c.fits) << c.in;
  }
}

TEST(OptionalCodec, EmptyTextIsNoValueAndZeroIsOne) {
  // Starts out holding a value, so the check shows that empty text clears it and still counts as
  // success.
  std::optional<Decimal> d = Decimal();
  ASSERT_TRUE(kv::dal::Codec<std::optional<Decimal>>::FromText("", d));
  EXPECT_FALSE(d.has_value()) << "an empty bound is none, not 0";
  ASSERT_TRUE(kv::dal::Codec<std::optional<Decimal>>::FromText("0", d));
  ASSERT_TRUE(d.has_value());
  EXPECT_TRUE(d->IsZero());
  std::optional<std::int64_t> n = 5;
  ASSERT_TRUE(kv::dal::Codec<std::optional<std::int64_t>>::FromText("", n));
  EXPECT_FALSE(n.has_value());
  // Text that is no number fails, unlike empty text, which succeeds with no value.
  EXPECT_FALSE(kv::dal::Codec<std::optional<std::int64_t>>::FromText("x", n));
}

TEST(PictureName, OnlyPictureExtensionsInAnyCase) {
  struct Case {
    const char* name;
    bool ok;
  };
  // The last extension decides, so "x.jpg.html" is refused. "png" has no dot, and the dot in
  // "dir.png/x" belongs to the folder.
  const Case cases[] = {
      {"a.jpg", true},   {"A.JPEG", true},      {"scan.Png", true},  {"x.gif", true},
      {"x.bmp", true},   {"x.webp", true},      {"a.b.jpg", true},   {"dir\\x.png", true},
      {"x.html", false}, {"x.svg", false},      {"x.jpg.html", false}, {"note", false},
      {"note.", false},  {"png", false},        {"dir.png/x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(kv::upload::IsPictureName(c.name), c.ok) << c.name;
}

// Runs under a zone whose clocks go forward on 29 March 2026.
class BerlinZone : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer from getenv; nullopt records that TZ was
    // unset, which is not the same as empty.
    old_ = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
  }
  // TZ applies to the whole process, so later tests would run in this zone without the restore;
  // tzset makes the C library take it up.
  void TearDown() override {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  std::optional<std::string> old_;
};

TEST_F(BerlinZone, LeaveDayCountTakesWallClockHours) {
  using kv::datetime::TimePoint;
  auto start = *TimePoint::Local(2026, 3, 10);
  auto end = *TimePoint::Local(2026, 3, 30);
  ASSERT_EQ(end.Unix() - start.Unix(), 20 * 86400 - 3600) << "the zone really changes its clocks";
  // The span is 1724400 seconds, an hour short of 20 days. Whole days of 86400 seconds would give
  // 19, and 20 with the first day counted; by wall clock it is 20 and 21.
  EXPECT_EQ(kv::service::rsda::LeaveDayCount(start, end), 21);
  EXPECT_EQ(kv::service::rsda::LeaveDayCount(*TimePoint::Local(2026, 4, 10),
                                             *TimePoint::Local(2026, 4, 17)),
            8);
  // Eight hours within one day still count as one day, just as 10 to 17 April above counts both
  // ends and gives 8.
  EXPECT_EQ(kv::service::rsda::LeaveDayCount(*TimePoint::Local(2026, 4, 10, 9, 0, 0),
                                             *TimePoint::Local(2026, 4, 10, 17, 0, 0)),
            1);
}

}  // namespace
