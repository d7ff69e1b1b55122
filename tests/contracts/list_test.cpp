// The contract list and detail: order, filters, selections and paging, the person join.

#include "contracts_support.h"

namespace contracttest {
namespace {

// Checks which contracts the list returns, in which order and with which person data, against five
// contracts seeded for every test. The expected ids are written in list order, so each filter case
// checks the sorting as well. The seed data is chosen to separate similar rules: two contracts
// share an expiry date, one has no expiry and a salary of 0, and one belongs to a bid without a
// person. Changing a seeded value therefore affects the expectations of several tests.
class ContractListTest : public ContractsTest {
 protected:
  void SetUp() override {
    ContractsTest::SetUp();
    Person(1, "001", "张三", false, "技术部/前端", "2020-03-01");
    Person(2, "002", "李四", false, "财务部", "2021-06-01");
    Person(3, "003", "王五", false, "技术部", "2019-01-01");
    // In force: 2025-03-01 (id 1), 2025-01-01 (ids 2 and 4, a tie), expired 2024-01-01 (id 3),
    // terminated without expiry (id 5).
    Contract(1, "001", "HT-1", "履行中", "2025-03-01", "8000");
    Contract(2, "002", "HT-2", "履行中", "2025-01-01", "5000");
    // This type contains the text "固定期限" of the other contracts, so an exact filter must leave it
    // out while a partial one would find it.
    Contract(3, "003", "HT-3", "已到期", "2024-01-01", "3000", "无固定期限");
    // No person has the bid 004, which makes this the contract with empty person fields.
    Contract(4, "004", "HT-4", "履行中", "2025-01-01", "6000");
    Contract(5, "001", "HT-5", "已终止", "", "0");
  }
  json List(const std::string& query) { return admin.Get("/api/rsda/labor/list?" + query); }
};

TEST_F(ContractListTest, OrdersContractsInForceFirstByExpiryThenId) {
  json r = List("pageNum=1&pageSize=10");
  ASSERT_EQ(r["code"], 200);
  // Contracts 2 and 4 tie on expiry and fall back to id, then comes 1. Among those no longer in
  // force, 5 precedes 3 because a NULL expiry sorts first in ascending order.
  EXPECT_EQ(Ids(r), (std::vector<std::int64_t>{2, 4, 1, 5, 3}));
  EXPECT_EQ(r["total"], 5);
  // Pages of two never repeat a contract of the tie.
  std::vector<std::int64_t> paged;
  for (int page = 1; page <= 3; ++page) {
    auto ids = Ids(List("pageNum=" + std::to_string(page) + "&pageSize=2"));
    paged.insert(paged.end(), ids.begin(), ids.end());
  }
  EXPECT_EQ(paged, (std::vector<std::int64_t>{2, 4, 1, 5, 3}));
}

// The order's first key follows a contract's status when the status changes.
TEST_F(ContractListTest, TheOrderFollowsAChangedStatus) {
  Sql("UPDATE contracts SET status = '已到期' WHERE id = 2;"
      "UPDATE contracts SET status = '履行中' WHERE id = 3");
  // Contract 3, now in force, leads with its 2024 expiry, and contract 2 drops behind the NULL
  // expiry of contract 5.
  EXPECT_EQ(Ids(List("pageNum=1&pageSize=10")), (std::vector<std::int64_t>{3, 4, 1, 5, 2}));
  EXPECT_EQ(Ids(List("pageNum=2&pageSize=2")), (std::vector<std::int64_t>{1, 5}));
}

TEST_F(ContractListTest, RowsCarryThePersonOrNothing) {
  json r = List("pageNum=1&pageSize=10&contractNumber=HT-1");
  ASSERT_EQ(r["rows"].size(), 1u);
  const json& row = r["rows"][0];
  EXPECT_EQ(row["name"], "张三");
  EXPECT_EQ(row["department"], "技术部/前端");
  EXPECT_EQ(row["employDate"], "2020-03-01");
  EXPECT_EQ(row["expiryDate"], "2025-03-01");
  EXPECT_EQ(std::stod(row["salary"].get<std::string>()), 8000);  // an exact decimal, as text
  EXPECT_TRUE(row["probationPeriodStart"].is_null());

  // Without a person the text fields come back as empty strings, but the employment date as null.
  json orphan = List("pageNum=1&pageSize=10&bid=004")["rows"][0];
  EXPECT_EQ(orphan["name"], "");
  EXPECT_EQ(orphan["department"], "");
  EXPECT_TRUE(orphan["employDate"].is_null());
}

TEST_F(ContractListTest, FiltersAsTheyAreGiven) {
  struct Case {
    std::string query;
    std::vector<std::int64_t> ids;
  } cases[] = {
      {"name=张", {}},  // exact unless seachModle is "1"
      {"name=张&seachModle=1", {1, 5}},
      {"name=张三", {1, 5}},
      {"department=技术部&seachModle=1", {1, 5, 3}},
      {"department=技术部", {3}},
      {"contractType=期限&seachModle=1", {2, 4, 1, 5, 3}},
      {"contractType=固定期限", {2, 4, 1, 5}},
      {"contractNumber=HT-%25&seachModle=1", {}},       // a "%" of the value is no wildcard
      {"contractNumber=ht-1", {}},                      // numbers compare exactly
      {"expiryDateBegin=2025-01-01", {2, 4, 1, 5, 3}},  // one bound alone filters nothing
      {"expiryDateBegin=2025-01-01&expiryDateEnd=2025-02-01", {2, 4}},
      {"employDateBegin=2020-01-01&employDateEnd=2021-12-31", {2, 1, 5}},
      {"salaryEnd=5000", {2, 5, 3}},
      {"salaryBegin=5000", {2, 4, 1}},
      {"salaryBegin=4000&salaryEnd=6000.5", {2, 4}},
      // 0 is a bound like any other (HT-5 pays 0).
      {"salaryEnd=0", {5}},
      {"salaryBegin=0&salaryEnd=0", {5}},
      {"salaryBegin=0", {2, 4, 1, 5, 3}},
      {"salaryBegin=0&salaryEnd=5000", {2, 5, 3}},
      {"statusNotIn=已终止,已续签", {2, 4, 1, 3}},
      {"status=已到期", {3}},
  };
  for (const auto& c : cases) {
    json r = List("pageNum=1&pageSize=10&" + c.query);
    EXPECT_EQ(r["code"], 200) << c.query;
    EXPECT_EQ(Ids(r), c.ids) << c.query;
    EXPECT_EQ(r["total"], c.ids.size()) << c.query;
  }
  // A salary that is not a number is an error, whereas an unusable selection is ignored.
  EXPECT_EQ(List("salaryBegin=abc")["code"], 500);
}

TEST_F(ContractListTest, SelectionsAndPageSize) {
  struct Case {
    std::string query;
    std::vector<std::int64_t> ids;
    // The total counts the rows after filtering and selection but before paging, so page size 0
    // gives no rows and a total of 5. A selection other than "all" switches paging off, even when
    // "x" leaves no id to filter by. Ids combine with the other filters: of 1 and 2, only contract
    // 1 has the bid 001.
    int total;
  } cases[] = {
      {"pageNum=1&pageSize=1&selections=3,x,5", {5, 3}, 2},  // ids: unpaged, counted
      {"pageNum=1&pageSize=1&selections=x", {2, 4, 1, 5, 3}, 5},
      {"pageNum=1&pageSize=2&selections=all", {2, 4}, 5},
      {"pageNum=1&pageSize=0", {}, 5},
      {"pageNum=1&pageSize=10&selections=1,2&status=履行中&bid=001", {1}, 1},
  };
  for (const auto& c : cases) {
    json r = List(c.query);
    EXPECT_EQ(Ids(r), c.ids) << c.query;
    EXPECT_EQ(r["total"], c.total) << c.query;
  }
}

TEST_F(ContractListTest, ABidSharedByAResignedAndAnActivePersonListsOnce) {
  // A plain join would repeat contracts 1, 5 and 4 once more each and give 8 rows. One person is
  // chosen per bid instead: an active one before a resigned one, even against a higher id.
  Person(10, "001", "张三旧", true, "旧部门");
  Person(11, "004", "赵六旧", true, "离职部");
  Person(12, "004", "赵六", true, "后来离职");
  json r = List("pageNum=1&pageSize=10");
  EXPECT_EQ(Ids(r), (std::vector<std::int64_t>{2, 4, 1, 5, 3}));
  EXPECT_EQ(r["total"], 5);
  EXPECT_EQ(r["rows"][2]["name"], "张三");  // the active record
  EXPECT_EQ(r["rows"][1]["name"], "赵六");  // no active one: the highest id
  // The name filter looks only at the chosen person, so the name of the resigned record finds
  // nothing.
  EXPECT_EQ(List("pageNum=1&pageSize=10&name=张三旧")["total"], 0);
}

TEST_F(ContractListTest, DetailOfAContractOrAnEmptyRecord) {
  json d = admin.Get("/api/rsda/labor/3");
  ASSERT_EQ(d["code"], 200);
  EXPECT_EQ(d["data"]["contractNumber"], "HT-3");
  EXPECT_EQ(d["data"]["name"], "王五");
  // An unknown id and a non-numeric one both answer with code 200 and a blank record, so a caller
  // recognises a missing contract by id 0 and not by the code.
  for (const char* id : {"99", "abc"}) {
    json e = admin.Get(std::string("/api/rsda/labor/") + id);
    EXPECT_EQ(e["code"], 200) << id;
    EXPECT_EQ(e["data"]["id"], 0) << id;
    EXPECT_EQ(e["data"]["contractNumber"], "") << id;
    EXPECT_TRUE(e["data"]["expiryDate"].is_null()) << id;
  }
}

TEST_F(ContractListTest, TheListNeedsItsPermission) {
  EXPECT_EQ(clerk.Get("/api/rsda/labor/list?pageNum=1&pageSize=10")["code"], 601);
  GrantClerk("files:labor:list");
  EXPECT_EQ(clerk.Get("/api/rsda/labor/list?pageNum=1&pageSize=10")["total"], 5);
}

}  // namespace
}  // namespace contracttest
