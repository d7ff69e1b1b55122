// The operation-log row: who, from where, and that a failed write never fails the change.
// Needs the private servers (scripts/test-env.sh).

#include <gtest/gtest.h>
#include <httplib.h>

#include <ctime>
#include <stdexcept>
#include <string>

#include "../geo/fake_services.h"
#include "app/model/system/sys_oper_log.h"
#include "app/service/system/oper_log_writer.h"
#include "app/token/token.h"
#include "common/utils/oper_log_info.h"
#include "framework/dal/redis.h"
#include "support/harness.h"

namespace kv {
namespace {

using model::system::SysOperLog;

// Sets up the shared environment once for the suite and empties the table before each test, so the
// row counts and indexes the tests expect are exact.
class OperLogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { kvtest::Env::Get(); }
  void SetUp() override {
    config::Data.services = {};
    kvtest::Env::Get().Sql("DELETE FROM sys_oper_log");
  }
  // The configuration is global, so service addresses set by one test would otherwise stay behind
  // after its FakeServices object is gone.
  void TearDown() override { config::Data.services = {}; }

  // A request as the engine hands it to a handler.
  httplib::Request Req(const std::string& peer, const httplib::Headers& headers = {}) {
    httplib::Request r;
    r.remote_addr = peer;
    r.headers = headers;
    return r;
  }
  // Sorted by id so that rows[0], rows[1] and so on follow the order in which a test wrote them.
  std::vector<SysOperLog> Rows() { return dal::Find<SysOperLog>(dal::DB(), "ORDER BY oper_id"); }
};

TEST_F(OperLogTest, InfoOfALoopbackClientStaysLocal) {
  auto req = Req("::1", {{"User-Agent", "Mozilla/5.0 (Windows NT 10.0) Chrome/120.0"}});
  httplib::Response res;
  web::Context c(req, res);
  utils::OperLogInfo info = utils::GetOperLogInfo(c, "admin");
  EXPECT_EQ(info.OperName, "admin");
  EXPECT_EQ(info.OperIp, "127.0.0.1");
  EXPECT_EQ(info.OperLocation, "内网地址");
}

TEST_F(OperLogTest, InfoOfAForwardedPublicClientIsPlaced) {
  testgeo::FakeServices geo;
  config::Data.services.geoUrls = {geo.Base("s1")};
  // The canned reply names a country, a province and a city; the expected location joins only the
  // last two, 浙江省 and 杭州市.
  geo.Set(
      "s1",
      {200,
       R"({"ret":200,"data":{"ip":"203.0.113.9","country":"中国","prov":"浙江省","city":"杭州市"}})",
       {}});
  auto req = Req("127.0.0.1", {{"X-Forwarded-For", "203.0.113.9, 10.0.0.1"}});
  httplib::Response res;
  web::Context c(req, res);
  utils::OperLogInfo info = utils::GetOperLogInfo(c, "");
  EXPECT_EQ(info.OperIp, "203.0.113.9");
  EXPECT_EQ(info.OperLocation, "浙江省杭州市");

  // A forwarded value that is no address is neither logged nor sent to a service.
  auto junk = Req("10.1.1.1", {{"X-Forwarded-For", "x&ip=1.1.1.1"}, {"X-Real-IP", "<b>"}});
  web::Context cj(junk, res);
  info = utils::GetOperLogInfo(cj, "");
  EXPECT_EQ(info.OperIp, "10.1.1.1");
  EXPECT_EQ(info.OperLocation, "内网地址");
  EXPECT_EQ(geo.Requests().size(), 1u);
}

TEST_F(OperLogTest, WritesOneRowWithStatusZeroAndLocalTime) {
  auto req = Req("192.168.3.4");
  httplib::Response res;
  web::Context c(req, res);
  // Taken before the write, so the stored time must lie between this value and the clock reading
  // made after it, both ends included.
  std::time_t before = std::time(nullptr);
  service::system::WriteOperLog(dal::DB(), c, "admin", "新增角色：财务",
                                model::system::BusinessTypeAdd);
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  const SysOperLog& r = rows[0];
  EXPECT_GT(r.OperId, 0);
  EXPECT_EQ(r.Title, "新增角色：财务");
  EXPECT_EQ(r.BusinessType, 1);
  EXPECT_EQ(r.OperName, "admin");
  EXPECT_EQ(r.OperIp, "192.168.3.4");
  EXPECT_EQ(r.OperLocation, "内网地址");
  EXPECT_EQ(r.Status, "0");
  EXPECT_GE(r.OperTime.Unix(), before);
  EXPECT_LE(r.OperTime.Unix(), std::time(nullptr));

  // The stored wall-clock text is Shanghai time.
  auto text =
      dal::Pluck(dal::DB(), "SELECT DATE_FORMAT(oper_time, '%Y-%m-%d %H') FROM sys_oper_log");
  // localtime_r uses the zone of the process, so the comparison relies on the tests running in
  // Shanghai time. A row stored in UTC would read eight hours earlier.
  std::tm tm{};
  localtime_r(&before, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H", &tm);
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0], buf);
}

TEST_F(OperLogTest, BusinessTypesAreTheStoredNumbers) {
  using namespace model::system;
  // The numbers are written to the rows, so renumbering a constant would change the meaning of
  // rows already stored; an import, for example, is kept as 5.
  EXPECT_EQ(BusinessTypeOther, 0);
  EXPECT_EQ(BusinessTypeAdd, 1);
  EXPECT_EQ(BusinessTypeEdit, 2);
  EXPECT_EQ(BusinessTypeDelete, 3);
  EXPECT_EQ(BusinessTypeGrant, 4);
  EXPECT_EQ(BusinessTypeImport, 5);
  EXPECT_EQ(BusinessTypeForceLogout, 6);
  EXPECT_EQ(BusinessTypeClean, 7);
}

TEST_F(OperLogTest, OverlongAndBrokenTextsStillLeaveTheRow) {
  auto req = Req("127.0.0.1");
  httplib::Response res;
  web::Context c(req, res);
  std::string names;
  // Each round adds 3 characters but 7 bytes of UTF-8, so with the five-character prefix the title
  // has 4505 characters. The stored title must be cut to exactly kOperLogTitleChars, counted in
  // characters and not in bytes.
  for (int i = 0; i < 1500; ++i) names += "张三,";
  // The name is cut to 128 characters, so the invalid byte at position 301 falls away with the
  // rest.
  service::system::WriteOperLog(dal::DB(), c, std::string(300, 'u') + "\xff", "删除人员：" + names,
                                model::system::BusinessTypeDelete);
  auto rows = Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Title.rfind("删除人员：张三,", 0), 0u);
  EXPECT_EQ(rows[0].OperName, std::string(128, 'u'));
  EXPECT_EQ(dal::QueryInt(dal::DB(), "SELECT CHAR_LENGTH(title) FROM sys_oper_log"),
            static_cast<std::int64_t>(model::system::kOperLogTitleChars));

  // The byte c3 opens a two-byte sequence, but "(" cannot continue it. Only the broken byte is
  // replaced, by U+FFFD (EF BF BD), and the "(" stays.
  service::system::WriteOperLog(dal::DB(), c, "bad\xc3(", "x", model::system::BusinessTypeEdit);
  rows = Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].OperName, "bad\xEF\xBF\xBD(");
}

// An executor whose every statement fails, as a lost connection would.
struct FailingDb : dal::Executor {
  // Both kinds of statement throw, so the write fails whichever of them it uses.
  dal::ResultSet Query(std::string_view, const dal::Params&, std::source_location) override {
    throw dal::DbError(2013, "Lost connection");
  }
  dal::ExecResult Exec(std::string_view, const dal::Params&, std::source_location) override {
    throw dal::DbError(2013, "Lost connection");
  }
};

TEST_F(OperLogTest, AFailedWriteIsIgnored) {
  auto req = Req("127.0.0.1");
  httplib::Response res;
  web::Context c(req, res);
  FailingDb db;
  EXPECT_NO_THROW(service::system::WriteOperLog(db, c, "admin", "修改用户", 2));
  // Rows reads through the real connection and not through the failing one, so this also shows
  // that the row was not written there instead.
  EXPECT_TRUE(Rows().empty());
}

TEST_F(OperLogTest, OperatorComesFromTheSessionAndIsEmptyWithoutOne) {
  auto claims = token::GetClaims();
  ASSERT_TRUE(claims) << claims.error;
  dto::system::UserTokenResponse user;
  user.UserId = 1;
  user.UserName = "admin";
  user.Status = "0";
  auto tok = token::GenerateToken(*claims.value, user);
  ASSERT_TRUE(tok) << tok.error;

  auto req = Req("127.0.0.1", {{"Authorization", "Bearer " + *tok.value}});
  httplib::Response res;
  web::Context c(req, res);
  // This overload is given neither a database nor an operator; the name has to come from the
  // session behind the bearer token.
  service::system::WriteOperLog(c, "修改角色", model::system::BusinessTypeEdit);

  // The session lapses before the next change is logged.
  httplib::Request req2 = req;
  // The copies of the request keep the Authorization header, so c3 presents the same token as c
  // after its session was deleted. The empty name in rows[1] therefore comes from the missing
  // session, while c4 covers a request with no token.
  web::Context c2(req2, res);
  token::DeleteToken(c2);
  httplib::Request req3 = req;
  web::Context c3(req3, res);
  service::system::WriteOperLog(c3, "删除角色", model::system::BusinessTypeDelete);

  httplib::Request none = Req("127.0.0.1");
  web::Context c4(none, res);
  service::system::WriteOperLog(c4, "导入", model::system::BusinessTypeImport);

  auto rows = Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].OperName, "admin");
  EXPECT_EQ(rows[1].OperName, "");
  EXPECT_EQ(rows[1].Title, "删除角色");
  EXPECT_EQ(rows[2].OperName, "");
  EXPECT_EQ(rows[2].BusinessType, 5);
}

}  // namespace
}  // namespace kv
