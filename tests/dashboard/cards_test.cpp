// The four cards of the home page over HTTP: month windows on their first and last days,
// January against the previous December, and the card texts.

#include <string>

#include "support.h"

namespace {

using dashtest::json;
using dashtest::Sql;

// Stores rows on the edges of the month windows, fixes the date with Today and compares whole
// cards from the dashboard reply with ones built by Card. The trend is this month's count less
// last month's in each expectation. Cards asks the server again on every call, so a test can add
// rows and look once more.
class CardsTest : public dashtest::DashboardTest {
 protected:
  json Cards() const {
    json r = Get("/api/rsda/baseinfo/dashboardStats");
    EXPECT_EQ(r["code"], 200);
    return r["data"];
  }
  static json Card(std::int64_t value, std::int64_t trend, const std::string& text) {
    return {{"value", value}, {"trend", trend}, {"trendText", text}};
  }
};

TEST_F(CardsTest, MonthWindowsIncludeTheirFirstAndLastDays) {
  Today(2026, 3, 31);
  Sql("INSERT INTO baseinfo (bid, create_time, sflz) VALUES "
      "('1', '2026-03-01', 0), ('2', '2026-03-31', 0), ('3', '2026-03-15', 0), "  // this month
      "('4', '2026-02-01', 0), ('5', '2026-02-28', 0), "                           // last month
      "('6', '2026-01-31', 0), ('7', '2026-04-01', 0), ('8', NULL, 0), "
      "('9', '2026-03-10', 1), ('10', '2026-02-10', 1);"  // resigned since: not counted
      "INSERT INTO contracts (bid, contract_number, status, sign_date) VALUES "
      "('1', 'C1', '履行中', '2026-03-31'), ('2', 'C2', '履行中', '2026-02-01'), "
      "('3', 'C3', '履行中', '2026-02-28'), ('4', 'C4', '履行中', '2025-06-01'), "
      "('5', 'C5', '已终止', '2026-03-05'), ('6', 'C6', '已终止', '2026-02-05');"
      "INSERT INTO training (training_id, start_time) VALUES ('T1', '2026-02-01'), "
      "('T2', '2026-02-28'), ('T3', '2026-04-01'), ('T4', '2025-03-15');"
      "INSERT INTO certificate (bid, current_status, end_date) VALUES "
      "('1', '有效', '2026-03-01'), ('2', '即将到期', '2026-03-31'), ('3', '有效', '2026-03-20'), "
      "('4', '即将到期', '2026-03-02'), ('5', '已过期', '2026-03-10'), ('6', '待复审', '2026-03-11'), "
      "('7', '有效', '2026-02-28'), ('8', '有效', '2026-04-01');");
  json cards = Cards();
  // Ten people less the two resigned give 8, counting those created in January, in April or at no
  // known time. Three fall in March and two in February, so the trend is 1.
  EXPECT_EQ(cards["staffTotal"], Card(8, 1, "本月新增3，上月新增2")) << cards;
  // Only contracts in force count: C1 is signed in March, C2 and C3 on the first and last day of
  // February, giving 1 - 2 = -1. C5 and C6 are terminated and appear nowhere.
  EXPECT_EQ(cards["laborContract"], Card(4, -1, "本月新增1，上月新增2")) << cards;
  // The total takes in a future training and one from March 2025, but the latter is not new this
  // month: the year must match too.
  EXPECT_EQ(cards["trainingCount"], Card(4, -2, "本月新增0，上月新增2")) << cards;
  // Only valid and expiring certificates; value = this month's count.
  EXPECT_EQ(cards["certExpiryCount"], Card(4, 3, "较上月新增3")) << cards;
}

TEST_F(CardsTest, JanuaryComparesWithDecember) {
  Today(2027, 1, 1);
  Sql("INSERT INTO certificate (bid, current_status, end_date) VALUES "
      "('1', '有效', '2027-01-31'), ('2', '有效', '2026-12-01'), ('3', '有效', '2026-12-31'), "
      "('4', '有效', '2026-11-30');"
      "INSERT INTO baseinfo (bid, create_time, sflz) VALUES ('1', '2026-12-31', 0), ('2', '2027-01-01', 0)");
  json cards = Cards();
  // One certificate ends in January and two on the edges of December; the one of 30 November is
  // outside both windows, so the trend is 1 - 2 = -1.
  EXPECT_EQ(cards["certExpiryCount"], Card(1, -1, "较上月减少1")) << cards;
  EXPECT_EQ(cards["staffTotal"], Card(2, 0, "本月新增1，上月新增1")) << cards;

  // A second January certificate evens the months at 2 each, and a trend of 0 has its own text.
  Sql("INSERT INTO certificate (bid, current_status, end_date) VALUES ('5', '即将到期', '2027-01-15')");
  EXPECT_EQ(Cards()["certExpiryCount"], Card(2, 0, "需尽快处理持平"));
}

TEST_F(CardsTest, EmptyTablesGiveFourZeroCards) {
  Today(2026, 6, 15);
  json cards = Cards();
  EXPECT_EQ(cards["staffTotal"], Card(0, 0, "本月新增0，上月新增0"));
  EXPECT_EQ(cards["certExpiryCount"], Card(0, 0, "需尽快处理持平"));
  // The size is checked because only two of the four cards are compared here.
  EXPECT_EQ(cards.size(), 4u);
}

}  // namespace
