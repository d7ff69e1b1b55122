// Date types, the reply envelope, the selection rule and paging arithmetic.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>

#include "app/dto/page_request.h"
#include "framework/datetime/datetime.h"
#include "framework/response/response.h"

using kv::datetime::Date;
using kv::datetime::Datetime;

// A default-constructed value counts as zero and becomes the bare JSON token null, with no quotes
// around it.
TEST(DateJson, ZeroWritesNull) {
  EXPECT_EQ(Date().MarshalJSON(), "null");
  EXPECT_EQ(Datetime().MarshalJSON(), "null");
}

TEST(DateJson, ReadsQuotedAndBareDates) {
  // UnmarshalJSON takes the raw JSON token, so the quotes belong to the input. It returns an
  // optional error, and an empty optional means success.
  for (const char* token : {"\"2024-03-05\"", "2024-03-05"}) {
    Date d;
    EXPECT_FALSE(d.UnmarshalJSON(token).has_value()) << token;
    EXPECT_EQ(d.MarshalJSON(), "\"2024-03-05\"");
    EXPECT_EQ(d.Civil().hour, 0);
    EXPECT_EQ(d.Offset(), 8 * 3600);  // TZ=Asia/Shanghai: local midnight
  }
}

TEST(DateJson, EmptyAndNullLeaveValueAlone) {
  Date d;
  // The value starts as a real date, because on a fresh Date "left alone" and "reset to zero"
  // would look the same.
  ASSERT_FALSE(d.UnmarshalJSON("\"2020-01-02\"").has_value());
  for (const char* token : {"\"\"", "null"}) {
    EXPECT_FALSE(d.UnmarshalJSON(token).has_value());
    EXPECT_EQ(d.DateString(), "2020-01-02");
  }
}

TEST(DateJson, RejectsMalformedDates) {
  // In order: month and day without padding, a day that even leap-year February lacks, trailing
  // text, no date at all, and a bare number.
  for (const char* token : {"\"2024-3-5\"", "\"2024-02-30\"", "\"2024-03-05x\"", "\"abc\"", "123"}) {
    Date d;
    auto err = d.UnmarshalJSON(token);
    EXPECT_TRUE(err.has_value()) << token;
    EXPECT_TRUE(d.IsZero()) << token;
  }
}

TEST(DatetimeJson, ReadsLocalAndOffsetForms) {
  Datetime local;
  ASSERT_FALSE(local.UnmarshalJSON("\"2024-03-05 08:30:00\"").has_value());
  EXPECT_EQ(local.String(), "2024-03-05 08:30:00");
  EXPECT_EQ(local.Offset(), 8 * 3600);

  Datetime utc;
  ASSERT_FALSE(utc.UnmarshalJSON("\"2024-03-05T00:30:00Z\"").has_value());
  EXPECT_EQ(utc.String(), "2024-03-05 00:30:00");  // written in its own zone
  // 00:30 UTC and 08:30 at +08:00 are the same instant, so the Unix times agree although the texts
  // differ.
  EXPECT_EQ(utc.Unix(), local.Unix());
  EXPECT_EQ(utc.SqlText(), "2024-03-05 08:30:00");  // stored as local wall-clock time

  Datetime off;
  ASSERT_FALSE(off.UnmarshalJSON("\"2024-03-05T08:30:00+08:00\"").has_value());
  EXPECT_EQ(off.Unix(), local.Unix());

  Datetime frac;
  // A one-digit hour is accepted here and written back padded; the fraction .250 is read but
  // dropped on output.
  ASSERT_FALSE(frac.UnmarshalJSON("\"2024-03-05 8:05:09.250\"").has_value());
  EXPECT_EQ(frac.MarshalJSON(), "\"2024-03-05 08:05:09\"");
}

TEST(DatetimeJson, RejectsOtherForms) {
  // Slashes, missing seconds and an offset without its colon are each refused.
  for (const char* token : {"\"2024/03/05 08:30:00\"", "\"2024-03-05 08:30\"", "\"2024-03-05T08:30:00+0800\""}) {
    Datetime t;
    EXPECT_TRUE(t.UnmarshalJSON(token).has_value()) << token;
  }
}

TEST(Datetime, LocalDayArithmetic) {
  auto t = kv::datetime::TimePoint::Local(2024, 1, 31, 23, 59, 59);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->StartOfDay().String(), "2024-01-31 00:00:00");
  // One month after 31 January is "31 February"; February 2024 has 29 days, so the two days over
  // carry to 2 March.
  EXPECT_EQ(t->AddDate(0, 1, 0).DateString(), "2024-03-02");  // normalised like mktime
  // Local does not normalise as AddDate does: a day that is not in the calendar gives an empty
  // result.
  EXPECT_FALSE(kv::datetime::TimePoint::Local(2023, 2, 29));
}

namespace response = kv::response;

TEST(Clock, FixedForTestsThenMachineAgain) {
  using kv::datetime::TimePoint;
  auto at = *TimePoint::Local(2026, 3, 1, 7, 30);
  kv::datetime::SetClock(at);
  EXPECT_EQ(kv::datetime::ClockNow(), at);
  EXPECT_EQ(kv::datetime::ClockToday().String(), "2026-03-01 00:00:00");  // local midnight
  // The fixed time is shared by the whole process, so it has to be cleared or later tests would
  // still see March 2026.
  kv::datetime::SetClock(std::nullopt);
  EXPECT_LT(std::abs(kv::datetime::ClockNow().Unix() - TimePoint::Now().Unix()), 5);
}

TEST(Response, EnvelopeKeysAreProtected) {
  // The reserved names are matched by exact case: "code" and "msg" are ignored, while "Code" is
  // stored as an ordinary key.
  auto r = response::NewSuccess().SetData("code", 7).SetData("msg", "x").SetData("Code", 1);
  auto j = r.ToJson();
  EXPECT_EQ(j["code"], 200);
  EXPECT_EQ(j["msg"], "成功");
  EXPECT_EQ(j["Code"], 1);
  r.SetData("data", 1).SetData("data", 2);
  EXPECT_EQ(r.ToJson()["data"], 2);
}

TEST(Response, PageAndError) {
  auto page = response::NewSuccess().SetPageData(nlohmann::json::array(), 42).ToJson();
  // The four keys are code, msg, rows and total.
  EXPECT_EQ(page.size(), 4u);
  EXPECT_TRUE(page["rows"].is_array());
  EXPECT_EQ(page["total"], 42);
  auto err = response::NewError().SetMsg("坏了").ToJson();
  EXPECT_EQ(err["code"], 500);
  EXPECT_EQ(err["msg"], "坏了");
  EXPECT_EQ(err.size(), 2u);
  EXPECT_EQ(response::Response::Parse(err.dump()).Code, 500);
}

TEST(Selections, Rule) {
  using kv::dto::Selection;
  struct Case {
    const char* text;
    Selection::Kind kind;
    std::vector<std::int64_t> ids;
  } cases[] = {
      {"", Selection::Page, {}},
      {"all", Selection::All, {}},
      {"ALL", Selection::NoIds, {}},
      {",,a,b,", Selection::NoIds, {}},
      {" 3 , 5 ", Selection::Ids, {3, 5}},
      {"3,x,99999999999999999999,4", Selection::Ids, {3, 4}},
  };
  // Only the exact text "all" selects everything, and only empty text means the page. Text that
  // yields no number gives NoIds, so a garbled list is never taken for the whole page. Items are
  // trimmed, and one that is no number or exceeds 64 bits is skipped: "3,x,99999999999999999999,4"
  // leaves 3 and 4.
  for (const auto& c : cases) {
    auto s = kv::dto::ParseSelections(c.text);
    EXPECT_EQ(s.kind, c.kind) << c.text;
    EXPECT_EQ(s.ids, c.ids) << c.text;
  }
}

TEST(Paging, HostileValues) {
  using kv::dto::PageOf;
  EXPECT_TRUE(PageOf(1, 0).empty);
  EXPECT_TRUE(PageOf(1, -5).empty);
  auto p = PageOf(3, 10);
  EXPECT_EQ(p.limit, 10);
  // Pages count from 1, so page 3 of 10 rows skips (3 - 1) * 10 = 20. A page below 1 starts at
  // offset 0.
  EXPECT_EQ(p.offset, 20);
  EXPECT_EQ(PageOf(-7, 10).offset, 0);
  const auto big = std::numeric_limits<std::int64_t>::max();
  EXPECT_TRUE(PageOf(big, big).empty);  // no overflow into a negative offset
  // The offset is (2 - 1) * big, which is exactly the largest value and still fits.
  EXPECT_FALSE(PageOf(2, big).empty);
}
