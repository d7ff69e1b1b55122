// The two ranges of the search forms: Between (both ends or nothing) and Range (optional
// bounds, 0 one of them), the SQL each adds and the values it binds.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "framework/dal/decimal.h"
#include "framework/dal/where.h"

namespace {

using kv::Decimal;
namespace dal = kv::dal;

TEST(WhereRanges, BetweenNeedsBothEnds) {
  struct Case {
    std::string begin, end, sql;
  } cases[] = {
      {"2024-01-01", "2024-12-31", "WHERE (d BETWEEN ? AND ?)"},
      {"2024-01-01", "", ""},
      {"", "2024-12-31", ""},
      {"", "", ""},
      {"0", "0", "WHERE (d BETWEEN ? AND ?)"},  // any text given is an end
  };
  for (const auto& c : cases) {
    dal::Where w;
    w.Between("d", c.begin, c.end);
    EXPECT_EQ(w.Sql(), c.sql) << c.begin << ".." << c.end;
    if (!c.sql.empty()) EXPECT_EQ(w.Params(), dal::Args(c.begin, c.end));
  }
}

// The bound of 0 is a bound like any other: it filters, alone or with the other end. Only a
// bound left out (an empty query key, which binds as no value) adds nothing.
template <typename T>
void ExpectRangeRule(T zero, T other) {
  using Opt = std::optional<T>;
  struct Case {
    Opt begin, end;
    std::string sql;
    dal::Params params;
  } cases[] = {
      {zero, zero, "WHERE (n BETWEEN ? AND ?)", dal::Args(zero, zero)},
      {zero, std::nullopt, "WHERE (n >= ?)", dal::Args(zero)},
      {std::nullopt, zero, "WHERE (n <= ?)", dal::Args(zero)},
      {zero, other, "WHERE (n BETWEEN ? AND ?)", dal::Args(zero, other)},
      {other, std::nullopt, "WHERE (n >= ?)", dal::Args(other)},
      {std::nullopt, other, "WHERE (n <= ?)", dal::Args(other)},
      {std::nullopt, std::nullopt, "", {}},
  };
  for (const auto& c : cases) {
    dal::Where w;
    w.Range("n", c.begin, c.end);
    SCOPED_TRACE(testing::Message() << "begin " << c.begin.has_value() << " end " << c.end.has_value());
    EXPECT_EQ(w.Sql(), c.sql);
    EXPECT_EQ(w.Params(), c.params);
  }
}

TEST(WhereRanges, RangeTakesZeroAsABoundForEveryMemberType) {
  ExpectRangeRule<double>(0.0, 12.5);                       // seniority in years
  ExpectRangeRule<Decimal>(Decimal(), *Decimal::Parse("6000.5"));  // salaries, amounts, days
  ExpectRangeRule<std::int64_t>(0, 3);                      // payment counts
}

TEST(WhereRanges, RangesJoinTheOtherConditionsInOrder) {
  dal::Where w;
  w.Eq("status", "0");
  w.Between("create_time", "2024-01-01", "2024-01-31 23:59:59");
  w.Range<Decimal>("salary", std::nullopt, Decimal());
  EXPECT_EQ(w.Sql(), "WHERE (status = ?) AND (create_time BETWEEN ? AND ?) AND (salary <= ?)");
  EXPECT_EQ(w.Params(), dal::Args(std::string("0"), std::string("2024-01-01"),
                                  std::string("2024-01-31 23:59:59"), Decimal()));
}

}  // namespace
