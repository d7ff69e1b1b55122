// Party-fee payments over HTTP: numbering on create and import (also for parallel creates of one
// person), the payment summary, the amount's exact text and its refusals, the ranges and the
// feeStartDateDateEnd key, the export of a zero amount.

#include <thread>
#include <vector>

#include "perperson/support.h"

namespace ppt {
namespace {

using kvtest::Count;
using kvtest::Texts;

// Most tests send a standard payment through Create, changing only the fields under test, and then
// read the table directly to see what was really stored. Numbering is the central rule: a create
// or import ignores the number sent and gives the payment the count of that person's stored
// payments plus one, while an update accepts the sent number. Since the endpoint files payments
// for stored persons only, tests add the person first.
class PartyFeeTest : public PerPersonTest {
 protected:
  // The amount is a json value so that tests can send it as a number or as text. The count of 42
  // is a deliberate wrong value: it shows up in the table if a create ever trusts it.
  static json Body(const std::string& bid, const json& amount = "100",
                   const std::string& payment = "2026-02-01") {
    return {{"bid", bid},          {"feeStartDate", "2026-01-01"}, {"feeEndDate", "2026-12-31"},
            {"amountPaid", amount}, {"paymentDate", payment},      {"totalPaymentCount", 42}};
  }
  static json Create(const json& body) { return Admin().Post("/api/rsda/partyFee/addPartyFee", body); }
  // Returns the numbers in insertion order, not sorted by number, so a repeated or out-of-order
  // number stays visible.
  static Strings Numbers(const std::string& bid) {
    return Texts("SELECT total_payment_count FROM party_fee_records WHERE bid = '" + bid +
                 "' ORDER BY id");
  }
};

TEST_F(PartyFeeTest, CreatesAndImportsNumberByTheStoredPayments) {
  AddPerson("001", "张三");
  ASSERT_EQ(Create(Body("001"))["code"], 200);
  EXPECT_EQ(kvtest::LastOperLog(), "新增[001_张三]的党费缴纳记录，时间：2026-01-01 ~ 2026-12-31|1");
  ASSERT_EQ(Create(Body("001"))["code"], 200);
  EXPECT_EQ(Numbers("001"), (Strings{"1", "2"})) << "the sent number is ignored";

  // Deleting the first payment leaves one row, which keeps its number 2. The next create counts
  // one stored row and also gets 2, so numbers can repeat after a delete.
  std::int64_t first = Count("SELECT MIN(id) FROM party_fee_records");
  ASSERT_EQ(Admin().Delete("/api/rsda/partyFee/" + std::to_string(first))["code"], 200);
  ASSERT_EQ(Create(Body("001"))["code"], 200);
  EXPECT_EQ(Numbers("001"), (Strings{"2", "2"})) << "a count, never a renumbering";

  // Empties the table so that numbering starts at 1 again; with the two rows left, the next create
  // would get 3.
  kv::dal::DB().ExecScript("TRUNCATE TABLE party_fee_records");
  ASSERT_EQ(Create(Body("001"))["code"], 200);
  // The import continues after the stored payment and counts its own earlier rows too, giving 2
  // and 3 in place of the sent 9. The amount 1e3 is accepted and stored as 1000.00.
  auto r = Import("partyFee",
                  json::array({json::array({"编号", "缴费周期起始日", "缴费周期截止日", "缴费金额", "缴费日期", "缴费次数"}),
                               json::array({"001", "2026-01-01", "2026-06-30", "1e3", "2026-02-01", 9}),
                               json::array({"001", "2026-07-01", "2026-12-31", "50.5", "2026-08-01", 9})}));
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(Numbers("001"), (Strings{"1", "2", "3"}));
  EXPECT_EQ(Texts("SELECT amount_paid FROM party_fee_records ORDER BY id"),
            (Strings{"100.00", "1000.00", "50.50"}));
  EXPECT_EQ(kvtest::LastOperLog(), "批量导入党费缴纳记录，共 2 条|5");
}

TEST_F(PartyFeeTest, ParallelCreatesForANewPersonGetDistinctConsecutiveNumbers) {
  // With no payment rows yet, all eight creates start from a count of zero. If counting and
  // inserting were not serialized per person, several of them could take number 1.
  AddPerson("NEW", "新人");  // stored, with no payment yet
  std::vector<std::thread> threads;
  // Sized before the threads start, so each thread writes its own element and the vector is not
  // resized while they run.
  std::vector<json> replies(8);
  for (int i = 0; i < 8; ++i) {
    // The index is captured by value because the loop changes i while the threads are running.
    threads.emplace_back([&, i] { replies[i] = Create(Body("NEW")); });
  }
  // All threads must finish before the replies and the table are read.
  for (auto& t : threads) t.join();
  for (const auto& r : replies) EXPECT_EQ(r["code"], 200) << r.dump();
  // Sorted by number because the order in which the requests finish is not fixed.
  EXPECT_EQ(Texts("SELECT total_payment_count FROM party_fee_records ORDER BY total_payment_count"),
            (Strings{"1", "2", "3", "4", "5", "6", "7", "8"}));
}

TEST_F(PartyFeeTest, PaymentSummary) {
  AddPerson("001", "张三");  // payments are filed for stored persons only
  auto missing = Admin().Get("/api/rsda/partyFee/getPaymentInfoByBid");
  EXPECT_EQ(missing["code"], 500);
  EXPECT_EQ(missing["msg"], "编号不能为空");
  // A person without payments gets a normal reply with an empty date and a zero count, not an
  // error.
  auto none = Admin().Get("/api/rsda/partyFee/getPaymentInfoByBid?bid=001");
  EXPECT_EQ(none["code"], 200) << none.dump();
  EXPECT_EQ(none["data"], json({{"lastPaymentDate", ""}, {"totalCount", 0}}));

  // The later payment day is stored first, so the highest id and the latest day belong to
  // different rows.
  ASSERT_EQ(Create(Body("001", "100", "2026-09-01"))["code"], 200);
  ASSERT_EQ(Create(Body("001", "100", "2026-03-01"))["code"], 200);
  auto newest = Admin().Get("/api/rsda/partyFee/getPaymentInfoByBid?bid=001");
  EXPECT_EQ(newest["data"], json({{"lastPaymentDate", "2026-03-01"}, {"totalCount", 2}}))
      << "the highest id counts, not the latest day";
  // A payment without its day cannot be filed any more, but older rows may lack it.
  EXPECT_EQ(Create(Body("001", "100", ""))["msg"], "缴费日期不能为空");
  // Written directly because the endpoint refuses a payment without its day. As the newest row it
  // decides the summary, so the date becomes empty instead of falling back to an earlier payment.
  kv::dal::DB().ExecScript(
      "INSERT INTO party_fee_records (bid, fee_start_date, amount_paid, total_payment_count) "
      "VALUES ('001', '2026-01-01', 100, 3)");
  newest = Admin().Get("/api/rsda/partyFee/getPaymentInfoByBid?bid=001");
  EXPECT_EQ(newest["data"], json({{"lastPaymentDate", ""}, {"totalCount", 3}}));
}

TEST_F(PartyFeeTest, AmountTravelsAsExactTextAndIsNeverRounded) {
  AddPerson("001", "张三");  // payments are filed for stored persons only
  // A JSON number and text are both accepted, and zero is a valid amount. The list returns text
  // without trailing fraction zeros, newest first, so 1000.50 comes back as 1000.5.
  ASSERT_EQ(Create(Body("001", 1000))["code"], 200);
  ASSERT_EQ(Create(Body("001", "1000.50"))["code"], 200);
  ASSERT_EQ(Create(Body("001", "0"))["code"], 200);
  auto list = Admin().Get("/api/rsda/partyFee/list?pageNum=1&pageSize=10");
  auto rows = list["rows"];
  ASSERT_EQ(rows.size(), 3u) << list.dump();
  EXPECT_EQ(rows[0]["amountPaid"], "0");
  EXPECT_EQ(rows[1]["amountPaid"], "1000.5");
  EXPECT_EQ(rows[2]["amountPaid"], "1000");
  // An unknown id is answered with success and an empty record, recognisable by its id of 0.
  auto detail = Admin().Get("/api/rsda/partyFee/999");
  EXPECT_EQ(detail["code"], 200);
  EXPECT_EQ(detail["data"]["id"], 0);
  EXPECT_EQ(detail["data"]["amountPaid"], "0");

  // Covers too many decimals, too large a value, a thousands separator and plain text. Each
  // refusal names the field, and the count below shows that no row was added.
  for (const json& bad : {json("0.001"), json("1e17"), json("1,000"), json("abc")}) {
    auto r = Create(Body("001", bad));
    EXPECT_EQ(r["code"], 500) << bad;
    EXPECT_NE(r["msg"].get<std::string>().find("amountPaid"), std::string::npos) << r.dump();
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM party_fee_records"), 3);
}

TEST_F(PartyFeeTest, RangesAndTheFeeStartDateDateEndKey) {
  AddPerson("001", "张三");  // payments are filed for stored persons only
  // The creates run in this order, so the amounts 0, 100 and 200 get the numbers 1, 2 and 3.
  for (const char* amount : {"0", "100", "200"}) ASSERT_EQ(Create(Body("001", amount))["code"], 200);
  // Moves one row to March so that the date range has exactly one match.
  kv::dal::DB().ExecScript("UPDATE party_fee_records SET fee_start_date = '2026-03-01' WHERE amount_paid = 200");
  struct Case {
    const char* query;
    int total;
  };
  // Number ranges accept a single bound, and 0 counts as a bound. The date range needs both:
  // feeStartDateEnd is not a known key, so that query has just a begin and returns all three rows,
  // as does an end alone.
  const Case cases[] = {
      {"amountPaidEnd=0", 1},
      {"amountPaidBegin=100", 2},
      {"amountPaidBegin=50&amountPaidEnd=150", 1},
      {"totalPaymentCountBegin=2&totalPaymentCountEnd=3", 2},
      {"totalPaymentCountEnd=1", 1},
      {"feeStartDateBegin=2026-02-01&feeStartDateDateEnd=2026-03-31", 1},
      {"feeStartDateBegin=2026-02-01&feeStartDateEnd=2026-03-31", 3},
      {"feeStartDateDateEnd=2026-03-31", 3},
  };
  for (const auto& c : cases) {
    auto r = Admin().Get(std::string("/api/rsda/partyFee/list?") + c.query);
    EXPECT_EQ(r["total"], c.total) << c.query << " " << r.dump();
  }
  EXPECT_EQ(Admin().Get("/api/rsda/partyFee/list?totalPaymentCountBegin=x")["code"], 500);
}

TEST_F(PartyFeeTest, UpdateKeepsTheBidAndMayChangeTheNumber) {
  AddPerson("001", "张三");
  ASSERT_EQ(Create(Body("001"))["code"], 200);
  // The foreign bid must not move the payment to another person, while the new amount and the
  // number 7 are stored as sent.
  json body = Body("OTHER", "300");
  body["id"] = Count("SELECT MAX(id) FROM party_fee_records");
  body["totalPaymentCount"] = 7;
  EXPECT_EQ(Admin().Put("/api/rsda/partyFee/updatePartyFee", body)["code"], 200);
  EXPECT_EQ(Texts("SELECT CONCAT(bid, ' ', amount_paid, ' ', total_payment_count) FROM party_fee_records"),
            (Strings{"001 300.00 7"}));
  // The log uses the sent bid, and no name is found for it.
  EXPECT_EQ(kvtest::LastOperLog(), "修改[OTHER_]的党费缴纳记录|2");
}

TEST_F(PartyFeeTest, ImportRowMessagesOnePerRow) {
  AddPerson("001", "张三");
  AddPerson("009", "离职者", true);
  json header = json::array({"编号", "缴费周期起始日", "缴费周期截止日", "缴费金额", "缴费日期"});
  // A row reports one problem at most, unlike the leave import. Row 4 has a reversed period, a bad
  // amount and a bad date, but gives the date format message alone. Equal start and end days are
  // refused, and 0.001 gets the same message as text that is not a number, while an empty amount
  // has its own.
  auto r = Import("partyFee",
                  json::array({header, json::array({"001", "2026-01-01", "2026-01-01", "100", "2026-02-01"}),
                               json::array({"001", "2026-01-01", "2026-12-31", "1,000", "2026-02-01"}),
                               json::array({"001", "2026-12-01", "2026-01-01", "x", "不是日期"}),
                               json::array({"009", "2026-01-01", "2026-12-31", "100", "2026-02-01"}),
                               json::array({"001", "2026-01-01", "2026-12-31", "0.001", "2026-02-01"}),
                               json::array({"001", "2026-01-01", "2026-12-31", "", "2026-02-01"})}));
  EXPECT_EQ(r["msg"],
            "导入失败，共 6 条数据错误：<br/>1、第 2 行的缴费周期截止日必须大于起始日！<br/>"
            "2、第 3 行的缴费金额格式不正确，请输入有效的数字！<br/>"
            "3、第 4 行的 缴费日期 格式不正确，请输入有效的日期格式！<br/>"
            "4、第 5 行的编号 009 在基础档案数据中不存在！<br/>"
            "5、第 6 行的缴费金额格式不正确，请输入有效的数字！<br/>"
            "6、第 7 行的缴费金额为空！");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM party_fee_records"), 0);
}

TEST_F(PartyFeeTest, ExportShowsAZeroAmountAsAnEmptyCell) {
  AddPerson("001", "张三");  // payments are filed for stored persons only
  ASSERT_EQ(Create(Body("001", "0"))["code"], 200);
  ASSERT_EQ(Create(Body("001", "1000.00"))["code"], 200);
  auto rows = Export("partyFee", {{"selections", "all"}});
  ASSERT_EQ(rows.size(), 3u);
  int amount = -1, count = -1;
  for (std::size_t i = 0; i < rows[0].size(); ++i) {
    if (rows[0][i] == "缴费金额") amount = static_cast<int>(i);
    if (rows[0][i] == "缴费次数") count = static_cast<int>(i);
  }
  // Both columns must be found before they are used as indexes, since they start at -1.
  ASSERT_GE(amount, 0);
  ASSERT_GE(count, 0);
  EXPECT_EQ(rows[1][amount], "1000");
  EXPECT_EQ(rows[1][count], "2");
  // The list shows this amount as 0, but the export leaves the cell blank. The payment number in
  // the same row is still written.
  EXPECT_EQ(rows[2][amount], "") << "a zero amount";
  EXPECT_EQ(rows[2][count], "1");
}

}  // namespace
}  // namespace ppt
