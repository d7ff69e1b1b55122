// The staff charts over HTTP: fixed values, dictionaries, top departments, the flag, the
// seniority and age bands, exact shares, and what nobody to count gives.

#include <map>
#include <string>

#include "support.h"

namespace {

using dashtest::json;
using dashtest::Sql;

class ChartTest : public dashtest::DashboardTest {
 protected:
  json Chart(const std::string& type) const {
    json r = Get("/api/rsda/baseinfo/getChartDataByType?type=" + type);
    EXPECT_EQ(r["code"], 200) << type;
    return r["data"];
  }
  // name -> [count, percentage], in reply order as a list of names.
  static std::map<std::string, std::pair<int, double>> Entries(const json& data) {
    std::map<std::string, std::pair<int, double>> out;
    for (const auto& e : data) out[e["name"]] = {e["count"].get<int>(), e["percentage"].get<double>()};
    return out;
  }
  static std::vector<std::string> Names(const json& data) {
    std::vector<std::string> out;
    for (const auto& e : data) out.push_back(e["name"]);
    return out;
  }
};

TEST_F(ChartTest, SexCountsActiveStaffWithExactShares) {
  Sql("INSERT INTO baseinfo (bid, name, sex, sflz) VALUES ('1', 'a', '男', 0), ('2', 'b', '男', 0), "
      "('3', 'c', '', 0), ('4', 'd', '女', 1)");
  json data = Chart("sex");
  auto e = Entries(data);
  ASSERT_EQ(e.size(), 2u) << data;
  EXPECT_EQ(e["男"].first, 2);
  EXPECT_EQ(e["未知"].first, 1);
  // Division first, unrounded.
  EXPECT_EQ(e["男"].second, 2.0 / 3.0 * 100);
  EXPECT_EQ(e["未知"].second, 1.0 / 3.0 * 100);
  EXPECT_NE(data.dump().find("66.66666666666666"), std::string::npos) << data;
  EXPECT_NE(data.dump().find("33.33333333333333"), std::string::npos) << data;
  // Capitals, unknown words and no type at all are the sex chart.
  for (const char* other : {"GL", "Nation", "age", ""}) EXPECT_EQ(Chart(other), data) << other;
}

TEST_F(ChartTest, DictionaryEntriesInTableOrderAndTheRestUnknown) {
  Sql("INSERT INTO nation_set (id, nation) VALUES (1, '回族'), (2, '汉族'), (3, '满族');"
      "INSERT INTO baseinfo (bid, nation, sflz) VALUES ('1', '汉族', 0), ('2', '汉族', 0), "
      "('3', '回族', 0), ('4', '壮族', 0), ('5', '', 0), ('6', '汉族 ', 0), ('7', '满族', 1)");
  json data = Chart("nation");
  // 满族 only among the resigned: no entry. 壮族 (not in the dictionary), the empty value and
  // "汉族 " (compared exactly) are unknown.
  EXPECT_EQ(Names(data), (std::vector<std::string>{"回族", "汉族", "未知"})) << data;
  auto e = Entries(data);
  EXPECT_EQ(e["回族"].first, 1);
  EXPECT_EQ(e["汉族"].first, 2);
  EXPECT_EQ(e["未知"].first, 3);
  EXPECT_EQ(e["未知"].second, 3.0 / 6.0 * 100);

  // A text twice in a dictionary gives two equal entries.
  Sql("INSERT INTO major_set (id, major) VALUES (1, '会计'), (2, '会计');"
      "INSERT INTO baseinfo (bid, major, sflz) VALUES ('8', '会计', 0)");
  json major = Chart("major");
  ASSERT_EQ(major.size(), 3u) << major;  // 会计, 会计, 未知 (the six without a major)
  EXPECT_EQ(major[0], major[1]);
  EXPECT_EQ(major[0]["count"], 1);
  EXPECT_EQ(major[2]["name"], "未知");
  EXPECT_EQ(major[2]["count"], 6);
}

TEST_F(ChartTest, DepartmentsCountUnderTheirTopDepartment) {
  Sql("INSERT INTO department_set (dept_id, parent_id, ancestors, dept_name) VALUES "
      "(101, 100, '0,100', 'A'), (102, 100, '0,100', 'B'), (103, 100, '0,100', 'A_'), "
      "(104, 101, '0,100,101', 'Sales');"
      "INSERT INTO baseinfo (bid, department, sflz) VALUES ('1', 'A', 0), ('2', 'A/Sales', 0), "
      "('3', 'B/X/Y', 0), ('4', 'C', 0), ('5', 'AB', 0), ('6', 'A_/y', 0), ('7', 'AB/x', 0), "
      "('8', 'A', 1)");
  json data = Chart("department");
  EXPECT_EQ(Names(data), (std::vector<std::string>{"A", "B", "A_", "未知"})) << data;
  auto e = Entries(data);
  EXPECT_EQ(e["A"].first, 2);   // not AB, not the resigned one
  EXPECT_EQ(e["B"].first, 1);
  EXPECT_EQ(e["A_"].first, 1);  // the underscore is no wildcard: AB/x is not under A_
  EXPECT_EQ(e["未知"].first, 3);  // C, AB, AB/x
  EXPECT_EQ(e["A"].second, 2.0 / 7.0 * 100);
}

// The stored text is compared as the column compares it: letters without case, trailing spaces
// ignored by the equality but not by the prefix after a "/".
TEST_F(ChartTest, DepartmentsMatchAsTheColumnCompares) {
  Sql("INSERT INTO department_set (dept_id, parent_id, ancestors, dept_name) VALUES "
      "(101, 100, '0,100', 'Dev'), (102, 100, '0,100', 'Ops');"
      "INSERT INTO baseinfo (bid, department, sflz) VALUES ('1', 'dev', 0), ('2', 'DEV/x', 0), "
      "('3', 'Dev ', 0), ('4', 'Dev /x', 0), ('5', 'Ops/a/b', 0), ('6', 'ops/A/B', 0), "
      "('7', 'Dev', 0)");
  auto e = Entries(Chart("department"));
  EXPECT_EQ(e["Dev"].first, 4);  // dev, DEV/x, "Dev ", Dev; not "Dev /x"
  EXPECT_EQ(e["Ops"].first, 2);
  EXPECT_EQ(e["未知"].first, 1);
}

// The chart groups by the text before the first "/"; names and texts where that part alone
// does not decide: a name holding a "/" or a wildcard, blanks before a "/" or at the end of a
// long text, a head longer than any name.
TEST_F(ChartTest, DepartmentHeadsDecideOnlyWhereTheyCan) {
  const std::string longHead(60, 'L');
  Sql("INSERT INTO department_set (dept_id, parent_id, ancestors, dept_name) VALUES "
      "(101, 100, '0,100', 'A/B'), (102, 100, '0,100', 'A'), (103, 100, '0,100', 'C%'), "
      "(104, 100, '0,100', 'Dev'), (105, 100, '0,100', '" + longHead.substr(0, 50) + "');"
      "INSERT INTO baseinfo (bid, department, sflz) VALUES "
      "('1', 'A/B', 0), ('2', 'a/b/x', 0), ('3', 'A/BC', 0), ('4', 'A/x', 0), ('5', 'A', 0), "
      "('6', 'C%', 0), ('7', 'CX', 0), ('8', 'c%/y', 0), "
      "('9', CONCAT('Dev', REPEAT(' ', 80)), 0), ('10', 'Dev  /x', 0), "
      "('11', '" + longHead + "', 0), ('12', '" + longHead.substr(0, 50) + "/x', 0), "
      "('13', 'A/B', 1)");
  json data = Chart("department");
  auto e = Entries(data);
  EXPECT_EQ(e["A/B"].first, 2) << data;  // A/B, a/b/x; not A/BC
  EXPECT_EQ(e["A"].first, 5) << data;    // A and all four below it, A/B and a/b/x too
  EXPECT_EQ(e["C%"].first, 2) << data;   // C%, c%/y; the % is no wildcard
  EXPECT_EQ(e["Dev"].first, 1) << data;  // the blanks at the end; not the ones before a "/"
  EXPECT_EQ(e[longHead.substr(0, 50)].first, 1) << data;  // not the 60-letter text
  // The rest is the active staff less the entries: 12 - 11, as A/B and a/b/x count twice.
  EXPECT_EQ(e["未知"].first, 1) << data;
}

TEST_F(ChartTest, HouseholdFlagAndSeniorityBands) {
  Sql("INSERT INTO baseinfo (bid, hksfgk, gl, bdwgl, sflz) VALUES ('1', 1, 10, 0, 0), "
      "('2', 0, 10.5, 0, 0), ('3', 0, 11, 0, 0), ('4', 0, 41, 0, 0), ('5', 1, 20, 0, 1)");
  auto flag = Chart("hksfgk");
  EXPECT_EQ(Names(flag), (std::vector<std::string>{"是", "否"}));
  EXPECT_EQ(Entries(flag)["否"].first, 3);

  const std::vector<std::string> bands = {"0~10年", "11~20年", "21~30年", "31~40年", "41年以上"};
  json gl = Chart("gl");
  EXPECT_EQ(Names(gl), bands);
  std::vector<int> counts;
  for (const auto& b : gl) counts.push_back(b["count"]);
  EXPECT_EQ(counts, (std::vector<int>{1, 1, 0, 0, 1}));  // 10.5 lies between two bands
  EXPECT_EQ(gl[0]["percentage"], 25.0);
  EXPECT_EQ(gl[2]["percentage"], 0.0);
  // Nobody with this seniority above 0: the five bands stay, counted 0.
  json bdwgl = Chart("bdwgl");
  EXPECT_EQ(Names(bdwgl), bands);
  EXPECT_EQ(bdwgl[0]["count"], 4);
  EXPECT_EQ(bdwgl[1]["count"], 0);
}

TEST_F(ChartTest, AgeBandsOnTheYearEdges) {
  Today(2026, 7, 1);
  Sql("INSERT INTO baseinfo (bid, birth_date, sflz) VALUES ('1', '2007-01-01', 0), "
      "('2', '2006-12-31', 0), ('3', '1997-01-01', 0), ('4', '1996-12-31', 0), "
      "('5', '1967-01-01', 0), ('6', '1966-12-31', 0), ('7', '2030-05-05', 0), "
      "('8', NULL, 0), ('9', '1980-01-01', 1)");
  json nl = Chart("nl");
  EXPECT_EQ(Names(nl), (std::vector<std::string>{"20岁以下", "20-29岁", "30-39岁", "40-49岁",
                                                 "50-59岁", "60岁以上"}));
  std::vector<int> counts;
  for (const auto& b : nl) counts.push_back(b["count"]);
  // 2007-01-01 and the future date; 2006-12-31 and 1997-01-01; 1996-12-31; none; 1967-01-01;
  // 1966-12-31. No birth date: no band.
  EXPECT_EQ(counts, (std::vector<int>{2, 2, 1, 0, 1, 1}));
  EXPECT_EQ(nl[0]["percentage"], 2.0 / 8.0 * 100);
}

TEST_F(ChartTest, NobodyToCount) {
  Sql("INSERT INTO baseinfo (bid, sex, sflz) VALUES ('1', '男', 1)");
  for (const char* type : {"sex", "nation", "department", "hksfgk"}) {
    json r = Get(std::string("/api/rsda/baseinfo/getChartDataByType?type=") + type);
    EXPECT_EQ(r["code"], 200);
    ASSERT_TRUE(r.contains("data")) << type;
    EXPECT_TRUE(r["data"].is_null()) << type << r;
  }
  // The bands stay, with count 0 and share 0 (never NaN or null).
  for (const char* type : {"gl", "bdwgl", "nl"}) {
    json data = Chart(type);
    ASSERT_FALSE(data.empty()) << type;
    for (const auto& b : data) {
      EXPECT_EQ(b["count"], 0) << type;
      EXPECT_TRUE(b["percentage"].is_number()) << type << b;
      EXPECT_EQ(b["percentage"], 0.0) << type;
    }
  }
}

TEST_F(ChartTest, SignInIsNeeded) {
  kvtest::Api anonymous(app_, "");
  EXPECT_EQ(anonymous.Get("/api/rsda/baseinfo/getChartDataByType?type=sex")["code"], 401);
  EXPECT_EQ(anonymous.Get("/api/rsda/baseinfo/dashboardReminders")["code"], 401);
}

}  // namespace
