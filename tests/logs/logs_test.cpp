// The login-log and operation-log administration over HTTP: ordering, filters, selections and
// paging, deletion and clean-ups, unlock after real wrong sign-ins, the exports as openpyxl reads
// them, and the action permissions.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/password/password.h"
#include "config/config.h"
#include "config/redis_key.h"
#include "framework/dal/redis.h"
#include "framework/datetime/datetime.h"
#include "logs/support.h"
#include "support/workbook.h"

namespace {

using nlohmann::json;
using logtest::Ids;

// Replaces every occurrence of from, left to right. The search resumes behind the inserted text,
// so a replacement that itself contains from is not expanded again. from must not be empty,
// because an empty search string matches at every position.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

// The server is started once for the suite, while rows, Redis keys and the admin session are
// rebuilt before each test. Tests may therefore delete rows, lock accounts or move the clock
// without regard to the tests that follow.
class LogAdmin : public kvtest::ServerTest {
 protected:
  // Hashes the password once. SetUp puts the same hash into every user row, so all accounts sign
  // in with the one password.
  static void SetUpTestSuite() {
    StartServer();
    hash_ = kv::password::Generate(logtest::kPassword);
  }

  // The order matters: kPeople empties both log tables, so the log rows with their fixed ids go in
  // after it. admin_ comes last, because the key sweep before it would take away a session made
  // earlier.
  void SetUp() override {
    auto& env = kvtest::Env::Get();
    env.Sql(Replace(logtest::kPeople, "@PW@", hash_));
    env.Sql(logtest::kLoginRows);
    env.Sql(logtest::kOperRows);
    auto& r = kv::dal::Redis();
    auto keys = r.Scan(kv::config::Data.kvsoft.name + ":*");
    // Redis rejects a DEL that names no key, so an empty scan result skips the call.
    if (!keys.empty()) r.Del(keys);
    admin_ = As(1, "admin");
  }
  // Takes back the fixed time of the clean-up test. It also runs after a test that stopped at a
  // failed ASSERT, so a set clock cannot leak into the next test.
  void TearDown() override { kv::datetime::SetClock(std::nullopt); }

  // log is the path segment, "logininfor" or "operlog". The parameters go out as given, so a test
  // can leave some away or send malformed ones.
  json List(const std::string& log, const httplib::Params& q) {
    return admin_.FormJson("GET", "/api/system/" + log + "/list", q);
  }

  static inline std::string hash_;
  kvtest::Api admin_;
};

// A column that is not sortable does not fail the request: the sort falls back to the time, while
// isAsc still sets the direction. That is why the rejected columns below expect byTimeAsc and not
// the default order, newest first.
TEST_F(LogAdmin, OrderingLetsOnlyTheSortableColumnsThrough) {
  struct Case {
    const char* column;
    const char* isAsc;
    std::vector<long long> ids;
  };
  // By name the fixture runs alice 2, bob 1, carol 3, dave 5; by time it runs 3, 1, 2, 5 from
  // January 1 to 4. The orders differ, so the ids alone show which column sorted.
  const std::vector<long long> byNameAsc = {2, 1, 3, 5}, byNameDesc = {5, 3, 1, 2};
  const std::vector<long long> byTimeAsc = {3, 1, 2, 5}, byTimeDesc = {5, 2, 1, 3};
  const Case cases[] = {
      {"userName", "ascending", byNameAsc},
      {"userName", "descending", byNameDesc},
      {"user_name", "ascending", byNameAsc},  // no capital to convert: already the column
      {"userName desc", "ascending", byTimeAsc},
      {"ipaddr", "ascending", byTimeAsc},
      {"userName`,(SELECT SLEEP(1))#", "asc", byTimeAsc},
      {"userName; DROP TABLE sys_logininfor", "ascending", byTimeAsc},
      {"userName", "Ascending", byNameDesc},  // only a lower-case "asc" ascends
      {"loginTime", "asc", byTimeAsc},
      {"", "", byTimeDesc},
  };
  for (const auto& k : cases) {
    json j = List("logininfor", {{"pageNum", "1"}, {"pageSize", "10"}, {"orderByColumn", k.column},
                                 {"isAsc", k.isAsc}});
    EXPECT_EQ(j["code"], 200) << k.column;
    EXPECT_EQ(Ids(j, "infoId"), k.ids) << k.column << " / " << k.isAsc;
    // The total must stay at four, so a strange column text neither filters rows nor breaks the
    // count.
    EXPECT_EQ(j["total"], 4) << k.column;
  }
  // One of the column texts above holds a DROP TABLE statement; the table still being there with
  // four rows shows that it was not run.
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_logininfor"), 4);

  // The operation log sorts by operator and time only.
  json byOper = List("operlog", {{"pageSize", "10"}, {"orderByColumn", "operName"}, {"isAsc", "asc"}});
  // The operators in order are ann 2, ben 4, cid 5, dan 1 and eve 3.
  EXPECT_EQ(Ids(byOper, "operId"), (std::vector<long long>{2, 4, 5, 1, 3}));
  json byTitle = List("operlog", {{"pageSize", "10"}, {"orderByColumn", "title"}, {"isAsc", "asc"}});
  // title is no sortable column, so this is time order again: row 2 of January 1 first, row 1 of
  // January 5 last.
  EXPECT_EQ(Ids(byTitle, "operId"), (std::vector<long long>{2, 4, 3, 5, 1}));
}

// Only a selections value that holds something other than "all" switches paging off and reports
// total 0. Empty, absent and "all" give an ordinary page with the real total.
TEST_F(LogAdmin, SelectionsFiltersAndPages) {
  struct Case {
    httplib::Params q;
    std::vector<long long> ids;
    int total;
  };
  // Without a sort column the order is newest first: 5, 2, 1, 3. "3, 5,x" is trimmed and loses x,
  // leaving 5 and 3, while "x" alone leaves no id and so restricts nothing. The name filter finds
  // substrings, so "a" hits dave, alice and carol, and "%" is taken literally. A time range needs
  // both ends: with the begin alone, row 3 of January 1 still shows.
  const Case cases[] = {
      // Ids are answered unpaged (page size 1 notwithstanding) with total 0.
      {{{"selections", "3, 5,x"}, {"pageSize", "1"}}, {5, 3}, 0},
      {{{"selections", "x"}, {"pageSize", "1"}}, {5, 2, 1, 3}, 0},
      {{{"selections", "all"}, {"pageSize", "2"}}, {5, 2}, 4},
      {{{"selections", ""}, {"pageSize", "2"}, {"pageNum", "2"}}, {1, 3}, 4},
      {{{"pageSize", "0"}}, {}, 4},
      {{}, {}, 4},
      {{{"pageSize", "-1"}}, {}, 4},
      {{{"pageSize", "10"}, {"pageNum", "9223372036854775807"}}, {}, 4},
      // Filters, with ids only among the matching rows.
      {{{"pageSize", "10"}, {"userName", "a"}}, {5, 2, 3}, 3},
      {{{"pageSize", "10"}, {"status", "1"}}, {2}, 1},
      {{{"pageSize", "10"}, {"ipaddr", "192.168"}, {"selections", "1,3"}}, {3}, 0},
      {{{"pageSize", "10"}, {"userName", "%"}}, {}, 0},
      {{{"pageSize", "10"},
        {"loginTimeBegin", "2026-01-02 00:00:00"},
        {"loginTimeEnd", "2026-01-03 23:59:59"}},
       {2, 1},
       2},
      {{{"pageSize", "10"}, {"loginTimeBegin", "2026-01-02 00:00:00"}}, {5, 2, 1, 3}, 4},
  };
  for (const auto& k : cases) {
    json j = List("logininfor", k.q);
    // The encoded query names the failing case in the output, since the parameters have no
    // printable form of their own here.
    std::string label = httplib::detail::params_to_query_str(k.q);
    ASSERT_EQ(j["code"], 200) << label;
    // An empty page must be [] and not null. Ids cannot tell the two apart, because iterating over
    // a null value yields nothing.
    EXPECT_TRUE(j["rows"].is_array()) << label;
    EXPECT_EQ(Ids(j, "infoId"), k.ids) << label;
    EXPECT_EQ(j["total"], k.total) << label;
  }

  // The operation log's own filters; the status goes out as a number.
  json deletes = List("operlog", {{"pageSize", "10"}, {"businessType", "6"}});
  EXPECT_EQ(Ids(deletes, "operId"), std::vector<long long>{3});
  // The column holds the text '2', so comparing with the number 2 checks the conversion in the
  // reply.
  EXPECT_EQ(deletes["rows"][0]["status"], 2);
  EXPECT_EQ(deletes["rows"][0]["operTime"], "2026-01-03 10:00:00");
  EXPECT_EQ(Ids(List("operlog", {{"pageSize", "10"}, {"operLocation", "外"}}), "operId"),
            std::vector<long long>{3});
  // A page number that is no number is refused, unlike the huge one above, which merely lies
  // behind the last page.
  EXPECT_EQ(List("operlog", {{"pageNum", "x"}})["code"], 500);
}

// Runs each days value against both logs. An accepted value deletes what is older than that many
// days and logs the clean-up; a refused one deletes nothing and logs nothing.
TEST_F(LogAdmin, CleanUpByAgeReadsDaysWholeAndLogsItself) {
  // Now 2026-06-15 12:00 local: row 11 is 31 days old, row 12 exactly 30, row 13 29 days old.
  kv::datetime::SetClock(*kv::datetime::TimePoint::Local(2026, 6, 15, 12, 0, 0));
  // title is in the form LastOperLog returns, the logged title and the business type joined by a
  // bar, with %s standing for the number of days.
  struct Log {
    const char* name;
    const char* insert;
    const char* table;
    const char* idColumn;
    const char* title;
  };
  const Log logs[] = {
      {"logininfor",
       "INSERT INTO sys_logininfor (info_id, user_name, login_time) VALUES "
       "(11, 'old', '2026-05-15 12:00:00'), (12, 'edge', '2026-05-16 12:00:00'), "
       "(13, 'young', '2026-05-17 12:00:00')",
       "sys_logininfor", "info_id", "清理登录日志[保留%s天内]|7"},
      {"operlog",
       "INSERT INTO sys_oper_log (oper_id, title, oper_time) VALUES "
       "(11, 'old', '2026-05-15 12:00:00'), (12, 'edge', '2026-05-16 12:00:00'), "
       "(13, 'young', '2026-05-17 12:00:00')",
       "sys_oper_log", "oper_id", "清理操作日志[保留%s天内]|7"},
  };
  struct Case {
    const char* days;  // nullptr: not sent
    bool accepted;
    std::vector<std::string> left;  // of 11, 12, 13
  };
  const std::vector<std::string> all = {"11", "12", "13"};
  // With 30 days the limit is May 16 12:00, and row 12, exactly on it, stays. 4294967297 is 2^32 +
  // 1: cut to 32 bits it would become 1 and delete all three rows. The largest 64-bit value is
  // accepted and deletes nothing, while the 20-digit one no longer fits and is refused. A leading
  // plus is allowed, but spaces are not trimmed.
  const Case cases[] = {
      {"30", true, {"12", "13"}}, {"+30", true, {"12", "13"}}, {"4294967297", true, all},
      {"9223372036854775807", true, all}, {"0", false, all},  {"-1", false, all},
      {"abc", false, all},        {" 30", false, all},         {"30 ", false, all},
      {"", false, all},           {nullptr, false, all},       {"99999999999999999999", false, all},
  };
  for (const auto& log : logs) {
    for (const auto& k : cases) {
      std::string label = std::string(log.name) + " days=" + (k.days ? k.days : "(none)");
      // Clears what the previous case left above id 10, so that rows 11 to 13 can be inserted
      // again under the same ids.
      kvtest::Env::Get().Sql(std::string("DELETE FROM ") + log.table + " WHERE " + log.idColumn +
                             " > 10");
      kvtest::Env::Get().Sql(log.insert);
      // Drops the log row of an earlier clean-up, and the fixture's own row with such a title.
      // Otherwise the zero count expected after a refused value would fail.
      kvtest::Env::Get().Sql("DELETE FROM sys_oper_log WHERE title LIKE '清理%'");
      std::string path = std::string("/api/system/") + log.name + "/cleanHistory";
      // The value must be encoded: a bare plus in a query is read as a space, so "+30" would
      // arrive as " 30" and be refused. A null value leaves out the parameter altogether.
      json j = admin_.FormJson("DELETE", k.days ? path + "?days=" + httplib::detail::encode_query_param(k.days) : path);
      // The range keeps the January rows of the fixture out of the comparison and, for the
      // operation log, the row that the clean-up writes about itself.
      std::string sqlIds = std::string("SELECT ") + log.idColumn + " FROM " + log.table + " WHERE " +
                           log.idColumn + " BETWEEN 11 AND 13 ORDER BY 1";
      EXPECT_EQ(kvtest::Texts(sqlIds), k.left) << label;
      if (k.accepted) {
        EXPECT_EQ(j["code"], 200) << label;
        // The logged title shows the parsed number, so for "+30" the pointer moves past the sign
        // and "保留30天内" is expected.
        EXPECT_EQ(kvtest::LastOperLog(), Replace(log.title, "%s", k.days[0] == '+' ? k.days + 1 : k.days))
            << label;
      } else {
        EXPECT_EQ(j["code"], 500) << label;
        EXPECT_EQ(j["msg"], "参数错误：天数必须为正整数") << label;
        EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_oper_log WHERE title LIKE '清理%'"), 0)
            << label;
      }
    }
  }
}

TEST_F(LogAdmin, RemoveAndCleanDeleteWithoutLogRows) {
  const std::string operRows = "SELECT COUNT(*) FROM sys_oper_log";
  // Taken after the fixture is loaded, so that a log row written by one of the deletions would
  // show up as a difference.
  std::int64_t before = kvtest::Count(operRows);

  // %20 arrives as a space, and ids in the path are not trimmed as those in selections are. The
  // bad second id stops the whole request, so row 1 is kept too.
  json bad = admin_.Delete("/api/system/logininfor/1,%202");
  EXPECT_EQ(bad["code"], 500);
  EXPECT_EQ(bad["msg"], " 2转换失败：不是有效的整数");
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_logininfor"), 4);

  // The unknown id 99 is passed over without an error.
  EXPECT_EQ(admin_.Delete("/api/system/logininfor/1,2,99")["code"], 200);
  EXPECT_EQ(kvtest::Texts("SELECT info_id FROM sys_logininfor ORDER BY 1"),
            (std::vector<std::string>{"3", "5"}));
  EXPECT_EQ(admin_.Delete("/api/system/operlog/4")["code"], 200);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_oper_log WHERE oper_id = 4"), 0);
  // One less, and not the same number: row 4 is gone and no row was added for either deletion.
  EXPECT_EQ(kvtest::Count(operRows), before - 1);

  EXPECT_EQ(admin_.Delete("/api/system/logininfor/clean")["code"], 200);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_logininfor"), 0);
  EXPECT_EQ(kvtest::Count(operRows), before - 1);
  EXPECT_EQ(admin_.Delete("/api/system/operlog/clean")["code"], 200);
  // Zero also shows that emptying the operation log leaves no entry about itself.
  EXPECT_EQ(kvtest::Count(operRows), 0);
}

// Goes through real sign-ins, so the lock comes from the server's own counting of failures and not
// from a key written by the test.
TEST_F(LogAdmin, UnlockLetsALockedAccountSignInAgain) {
  // Fixes the limits the test relies on: five failures lead to the lock, and the 10 returns in the
  // message about the wait.
  kv::config::Data.user.password.maxRetryCount = 5;
  kv::config::Data.user.password.lockTime = 10;
  auto login = [&](const std::string& pw) { return logtest::SignIn(*app_, "bob", pw); };
  // All five wrong tries, the fifth included, still answer with the plain wrong-password text.
  // Only the sixth try meets the lock, and it does so with the correct password.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(login("wrong")["msg"], "密码错误") << i;
  json locked = login(logtest::kPassword);
  EXPECT_EQ(locked["msg"], "密码错误次数超过限制，请10分钟后重试");

  std::int64_t before = kvtest::Count("SELECT COUNT(*) FROM sys_oper_log");
  EXPECT_EQ(admin_.Get("/api/system/logininfor/unlock/bob")["code"], 200);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_oper_log"), before);
  json ok = login(logtest::kPassword);
  EXPECT_EQ(ok["code"], 200) << ok.dump();

  // A name that is not locked, or not a user at all, unlocks as well.
  EXPECT_EQ(admin_.Get("/api/system/logininfor/unlock/nobody")["code"], 200);
}

// For an export "all" means every row, whereas the list pages such a request. Without selections
// the export holds just the requested page.
TEST_F(LogAdmin, ExportsAsOpenpyxlReadsThem) {
  auto login = admin_.Form("POST", "/api/system/logininfor/export",
                           {{"selections", "all"}, {"orderByColumn", "userName"}, {"isAsc", "asc"}});
  // Stops here if the request failed, since the body is read through this result.
  ASSERT_TRUE(login);
  json cells = kvtest::OpenpyxlCells(login->body);
  // Four log rows and the heading.
  ASSERT_EQ(cells.size(), 5u) << cells.dump();
  EXPECT_EQ(cells[0], json::parse(R"(["访问编号","操作用户","操作 IP","操作地点","操作系统",
                                      "浏览器","状态","描述","访问时间"])"));
  // alice comes first by name, and her status '1' is written out as the word for a failure.
  EXPECT_EQ(cells[1], json::parse(R"([2,"alice","10.0.0.2","内网地址","Linux","Firefox","失败",
                                      "密码错误","2026-01-03 10:00:00"])"));
  EXPECT_EQ(cells[2][6], "成功");
  // Stored column widths can carry a fraction, so only their whole part is compared.
  json widths = kvtest::OpenpyxlWidths(login->body), floors = json::object();
  for (auto& [col, w] : widths.items()) floors[col] = std::floor(w.get<double>());
  EXPECT_EQ(floors, json::parse(R"({"A":14,"B":14,"C":20,"D":15,"E":15,"F":15,"G":12,"H":15,"I":22})"));

  // No selections: the current page only.
  auto page = admin_.Form("POST", "/api/system/logininfor/export", {{"pageNum", "1"}, {"pageSize", "2"}});
  ASSERT_TRUE(page);
  json pageCells = kvtest::OpenpyxlCells(page->body);
  ASSERT_EQ(pageCells.size(), 3u);
  EXPECT_EQ(pageCells[1][0], 5);
  EXPECT_EQ(pageCells[2][0], 2);

  auto oper = admin_.Form("POST", "/api/system/operlog/export", {{"selections", "1,2,3,4,5"}});
  ASSERT_TRUE(oper);
  json o = kvtest::OpenpyxlCells(oper->body);
  ASSERT_EQ(o.size(), 6u) << o.dump();
  EXPECT_EQ(o[0], json::parse(R"(["日志序号","日志内容","操作类型","操作人员","操作IP","操作地点",
                                  "操作状态","操作时间"])"));
  // Newest first: 1 (type 0, status 0), 5 (9, 0), 3 (6, 2), 4 (7, 0), 2 (5, 1).
  std::vector<json> types, statuses;
  // Starts at 1 to pass over the heading row.
  for (std::size_t i = 1; i < o.size(); ++i) {
    types.push_back(o[i][2]);
    statuses.push_back(o[i][6]);
  }
  // Type 9 has no label and leaves its cell empty, which is read back as null. An unknown status,
  // as in row 3, gets a word of its own.
  EXPECT_EQ(json(types), json::parse(R"(["其它", null, "强退", "清空数据", "导入"])"));
  EXPECT_EQ(json(statuses), json::parse(R"(["正常", "正常", "未知", "正常", "失败"])"));
  EXPECT_EQ(o[1][7], "2026-01-05 10:00:00");
}

// Each forbidden call is aimed at something that exists, so a missing check would show in the
// final counts and keys as well as in the reply.
TEST_F(LogAdmin, ListStringsAloneChangeNothing) {
  auto viewer = As(2, "viewer");
  std::string bobToken = kvtest::SessionFor(3, "bob");
  auto bobSession = viewer.Get("/api/system/onlineuser/list")["rows"];
  std::string bobId;
  // The logout route needs the session's id, which the viewer's own list supplies.
  for (const auto& r : bobSession)
    if (r["userName"] == "bob") bobId = r["tokenId"].get<std::string>();
  ASSERT_FALSE(bobId.empty());
  // Sets a failure count for bob, so that a wrongly permitted unlock would have a key to delete.
  kv::dal::Redis().Set(kv::rediskey::LoginPasswordErrorKey + "bob", "5", 600);
  std::int64_t operRows = kvtest::Count("SELECT COUNT(*) FROM sys_oper_log");

  // Both lists answer first, which shows that the viewer's session works and that the refusals
  // below come from the missing permissions.
  EXPECT_EQ(viewer.Get("/api/system/logininfor/list")["code"], 200);
  EXPECT_EQ(viewer.Get("/api/system/operlog/list")["code"], 200);
  struct Call {
    const char* method;
    std::string path;
  };
  const Call calls[] = {
      {"DELETE", "/api/system/logininfor/1"},
      {"DELETE", "/api/system/logininfor/clean"},
      {"DELETE", "/api/system/logininfor/cleanHistory?days=1"},
      {"GET", "/api/system/logininfor/unlock/bob"},
      {"POST", "/api/system/logininfor/export"},
      {"DELETE", "/api/system/operlog/1"},
      {"DELETE", "/api/system/operlog/clean"},
      {"DELETE", "/api/system/operlog/cleanHistory?days=1"},
      {"POST", "/api/system/operlog/export"},
      {"DELETE", "/api/system/onlineuser/" + bobId},
      {"DELETE", "/api/system/onlineuser/batch"},
  };
  for (const auto& call : calls) {
    json j = viewer.FormJson(call.method, call.path, {{"selections", "all"}});
    EXPECT_EQ(j["code"], 601) << call.path;
    EXPECT_EQ(j["msg"], "权限不足") << call.path;
  }
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_logininfor"), 4);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_oper_log"), operRows);
  // Neither the forced logout nor the unlock got as far as deleting its key.
  EXPECT_TRUE(kv::dal::Redis().Exists(kv::rediskey::UserTokenKey + bobId));
  EXPECT_TRUE(kv::dal::Redis().Exists(kv::rediskey::LoginPasswordErrorKey + "bob"));
}

}  // namespace
