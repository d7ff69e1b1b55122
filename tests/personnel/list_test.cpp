// The personnel list and its lookups over HTTP: the filters, the selections and the page, the
// lookup of an active number and the detail.

#include <gtest/gtest.h>

#include "personnel_support.h"

namespace {

using kvtest::Api;
using nlohmann::json;

// Active 1, 2, 3, 5, 6, 7; resigned 4. 6 and 7 share a number.
const std::string kFixture =
    ptest::Person(1, "A001", "王", "hksfgk = 1, birth_date = '1980-01-01', gl = 10") +
    ptest::Person(2, "A002", "王五", "birth_date = '1980-12-31', gl = 5") +
    ptest::Person(3, "A003", "李王", "birth_date = '1981-01-01', gl = 15") +
    ptest::Person(4, "A004", "王", "sflz = 1, gl = 10") +
    ptest::Person(5, "A005", "x%y", "birth_date = '1979-12-31'") +
    ptest::Person(6, "A006", "赵", "gl = 30") + ptest::Person(7, "A006", "钱", "gl = 30");

class PersonnelList : public kvtest::ServerTest {
 protected:
  static void SetUpTestSuite() {
    StartServer();
    ptest::Reset(kFixture);
  }
  void SetUp() override { admin_ = As(1, "admin"); }
  Api admin_;
};

std::vector<std::int64_t> Ids(const json& rows) {
  std::vector<std::int64_t> out;
  for (const auto& r : rows) out.push_back(r["id"]);
  return out;
}

TEST_F(PersonnelList, FiltersSelectionsAndPages) {
  using V = std::vector<std::int64_t>;
  struct Case {
    httplib::Params query;
    V ids;
    std::int64_t total;
  };
  const std::string big = "100";
  const Case cases[] = {
      // Exact unless seachModle is exactly "1"; the resigned namesake never shows.
      {{{"name", "王"}, {"pageSize", big}}, V{1}, 1},
      {{{"name", "王"}, {"seachModle", "1"}, {"pageSize", big}}, V{1, 2, 3}, 3},
      {{{"name", "王"}, {"seachModle", "0"}, {"pageSize", big}}, V{1}, 1},
      {{{"name", "王"}, {"seachModle", "1 "}, {"pageSize", big}}, V{1}, 1},
      // A wildcard in the value matches itself only.
      {{{"name", "%"}, {"seachModle", "1"}, {"pageSize", big}}, V{5}, 1},
      // hksfgk by its words only, never a substring.
      {{{"hksfgk", "是"}, {"pageSize", big}}, V{1}, 1},
      {{{"hksfgk", "否"}, {"pageSize", big}}, V{2, 3, 5, 6, 7}, 5},
      {{{"hksfgk", "yes"}, {"pageSize", big}}, V{1, 2, 3, 5, 6, 7}, 6},
      // Date ranges need both ends; both ends count.
      {{{"birthDateBegin", "1980-01-01"}, {"pageSize", big}}, V{1, 2, 3, 5, 6, 7}, 6},
      {{{"birthDateEnd", "1980-12-31"}, {"pageSize", big}}, V{1, 2, 3, 5, 6, 7}, 6},
      {{{"birthDateBegin", "1980-01-01"}, {"birthDateEnd", "1980-12-31"}, {"pageSize", big}},
       V{1, 2}, 2},
      // Seniority bounds alone or together.
      {{{"glBegin", "10"}, {"pageSize", big}}, V{1, 3, 6, 7}, 4},
      {{{"glEnd", "10"}, {"pageSize", big}}, V{1, 2, 5}, 3},
      {{{"glBegin", "5"}, {"glEnd", "10"}, {"pageSize", big}}, V{1, 2}, 2},
      {{{"glBegin", "0"}, {"glEnd", "0"}, {"pageSize", big}}, V{5}, 1},
      {{{"sflz", "true"}, {"pageSize", big}}, V{4}, 1},
      // Selections: ids unpaged and counted, no ids at all = every filtered row, all = the page.
      {{{"selections", " 3 , x ,1"}}, V{1, 3}, 2},
      {{{"selections", " 3 , x ,1"}, {"name", "王"}}, V{1}, 1},
      {{{"selections", "x"}}, V{1, 2, 3, 5, 6, 7}, 6},
      {{{"selections", "all"}, {"pageNum", "2"}, {"pageSize", "2"}}, V{3, 5}, 6},
      {{{"pageNum", "2"}, {"pageSize", "2"}}, V{3, 5}, 6},
      {{}, V{}, 6},  // no pageSize: no rows, the full count
  };
  for (const auto& c : cases) {
    json r = admin_.FormJson("GET", "/api/rsda/baseinfo/list", c.query);
    std::string label = httplib::detail::params_to_query_str(c.query);
    ASSERT_EQ(r["code"], 200) << label << r.dump();
    EXPECT_EQ(Ids(r["rows"]), c.ids) << label;
    EXPECT_EQ(r["total"], c.total) << label;
  }
}

TEST_F(PersonnelList, UnboundQueriesAnswerTheBinderAndTheTwinNeedsNoPermission) {
  for (const char* q : {"sflz=maybe", "glBegin=abc", "pageNum=x"}) {
    json r = admin_.Get(std::string("/api/rsda/baseinfo/list?") + q);
    EXPECT_EQ(r["code"], 500) << q;
    EXPECT_FALSE(r["msg"].get<std::string>().empty()) << q;
  }
  Api noRoles = As(2, "nobody");
  EXPECT_EQ(noRoles.Get("/api/rsda/baseinfo/list?pageSize=5")["code"], 601);
  json twin = noRoles.Get("/api/rsda/baseinfo/listBaseInfoNoPermission?pageSize=5&bid=A002");
  EXPECT_EQ(Ids(twin["rows"]), (std::vector<std::int64_t>{2}));
}

TEST_F(PersonnelList, LookupsFindActiveRecordsOnly) {
  struct Case {
    std::string path;
    std::int64_t id;
  };
  const Case cases[] = {
      {"/api/rsda/baseinfo/getPeapleByBid?bid=A006", 7},  // two active: the higher id
      {"/api/rsda/baseinfo/getPeapleByBid?bid=A004", 0},  // resigned only
      {"/api/rsda/baseinfo/getPeapleByBid?bid=a001", 0},  // numbers compare exactly
      {"/api/rsda/baseinfo/getPeapleByBid?bid=A001%20", 0},
      {"/api/rsda/baseinfo/getPeapleByBid", 0},
      {"/api/rsda/baseinfo/4", 4},  // the detail reads resigned records too
      {"/api/rsda/baseinfo/abc", 0},
      {"/api/rsda/baseinfo/99", 0},
  };
  for (const auto& c : cases) {
    json r = admin_.Get(c.path);
    ASSERT_EQ(r["code"], 200) << c.path;
    EXPECT_EQ(r["data"]["id"], c.id) << c.path;
    if (c.id == 0) {
      EXPECT_EQ(r["data"]["bid"], "") << c.path;
      EXPECT_EQ(r["data"]["birthDate"], nullptr) << c.path;
    }
  }
  json one = admin_.Get("/api/rsda/baseinfo/1")["data"];
  EXPECT_EQ(one["birthDate"], "1980-01-01");
  EXPECT_EQ(one["hksfgk"], true);
  EXPECT_EQ(one["gl"], 10);
}

}  // namespace
