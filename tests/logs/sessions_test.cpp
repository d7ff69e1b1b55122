// Online sessions over HTTP, from real sign-ins: the list with its filters and in-memory paging,
// forced logouts of one and of several sessions with their log rows, one session per account
// name, and a renewal racing a forced logout.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/token/token.h"
#include "common/password/password.h"
#include "config/config.h"
#include "framework/dal/redis.h"
#include "framework/datetime/datetime.h"
#include "logs/support.h"

namespace {

using nlohmann::json;
namespace rk = kv::rediskey;

// Every test begins with exactly two sessions, both of admin: one behind admin_ and one behind
// adminToken_. Token signs a user in and returns the secret for StatusWith, while TokenIdOf finds
// the id that the logout routes and the Redis keys use.
class Sessions : public kvtest::ServerTest {
 protected:
  static void SetUpTestSuite() {
    StartServer();
    hash_ = kv::password::Generate(logtest::kPassword);
  }

  // Sessions left by an earlier test are swept away before the two admin sessions are made, since
  // the list totals count every session in Redis.
  void SetUp() override {
    std::string people = logtest::kPeople;
    // Each pass removes one four-character marker, so the search can start again from the
    // beginning until none is left.
    for (std::size_t p = people.find("@PW@"); p != std::string::npos; p = people.find("@PW@"))
      people.replace(p, 4, hash_);
    kvtest::Env::Get().Sql(people);
    auto& r = kv::dal::Redis();
    auto keys = r.Scan(kv::config::Data.kvsoft.name + ":*");
    if (!keys.empty()) r.Del(keys);
    // Minutes a session lasts. The expiry test computes with this 30, and it is set before the
    // first session is made.
    kv::config::Data.token.expireTime = 30;
    admin_ = As(1, "admin");
    adminToken_ = kvtest::SessionFor(1, "admin");
  }

  // A failed sign-in is recorded as a test failure and yields an empty token, so the caller still
  // runs on.
  std::string Token(const std::string& user) {
    json j = logtest::SignIn(*app_, user, logtest::kPassword);
    EXPECT_EQ(j["code"], 200) << user << " " << j.dump();
    return j.value("token", "");
  }

  json List(const httplib::Params& q) {
    return admin_.FormJson("GET", "/api/system/onlineuser/list", q);
  }

  // The session id of a user name's only session in the list.
  std::string TokenIdOf(const std::string& user) {
    // Stays empty when the name has no session; callers assert on that before they build a path or
    // key from it.
    std::string id;
    // The name filter finds substrings, so the loop compares the whole name before it takes an id.
    json list = List({{"userName", user}, {"pageSize", "100"}});
    for (const auto& r : list["rows"])
      if (r["userName"] == user) id = r["tokenId"].get<std::string>();
    return id;
  }

  // Reads the code from the reply body: 200 while the session lives, 401 once it has ended.
  int StatusWith(const std::string& token) {
    return kvtest::Json(app_->Client().Get("/api/getInfo", kvtest::AuthHeaders(token)))["code"];
  }

  // Takes the body as text, so that a test can send tokenIds of the wrong type.
  json Batch(const std::string& body) {
    httplib::Client client = app_->Client();
    return kvtest::Json(kvtest::Send(client, "DELETE", "/api/system/onlineuser/batch",
                                     kvtest::AuthHeaders(adminToken_), body, "application/json"));
  }

  // A multiset ignores the order of the rows but keeps repeated names, so a second session of the
  // same user would be noticed.
  static std::multiset<std::string> Names(const json& reply) {
    std::multiset<std::string> out;
    for (const auto& r : reply["rows"]) out.insert(r["userName"].get<std::string>());
    return out;
  }

  static inline std::string hash_;
  kvtest::Api admin_;
  std::string adminToken_;
};

TEST_F(Sessions, ListFiltersAndPagesInMemory) {
  Token("alice");
  Token("alicia");
  Token("bob");
  // Sessions: two of admin (made directly, without an address), alice, alicia and bob; a key
  // that does not decode is no session.
  kv::dal::Redis().Set(rk::UserTokenKey + "garbled", "{not json", 600);
  json all = List({});
  // Two of admin and one each for alice, alicia and bob. The undecodable key does not count.
  EXPECT_EQ(all["total"], 5);
  // Checks each row against the record stored in Redis under the row's own id.
  for (const auto& r : all["rows"]) {
    std::string key = rk::UserTokenKey + r["tokenId"].get<std::string>();
    auto stored = kv::dal::Redis().Get(key);
    ASSERT_TRUE(stored) << key;
    kv::token::UserTokenResponse rec;
    // UnmarshalBinary returns an error text, and an empty one means that the record was decoded.
    ASSERT_EQ(rec.UnmarshalBinary(*stored), "");
    EXPECT_EQ(r["loginTime"], rec.LoginTime.String());
    EXPECT_EQ(r["expireTime"], rec.ExpireTime.String());
    // The two admin sessions have no address and so an unknown place. The real sign-ins come from
    // the local host, which counts as an internal address.
    EXPECT_EQ(r["loginLocation"], rec.Ipaddr.empty() ? "未知" : "内网地址") << r.dump();
  }

  struct Case {
    httplib::Params q;
    std::size_t rows;
    int total;
  };
  // The name filter heeds case, and both filters must match. Zero or negative paging values fall
  // back to usable ones rather than giving an empty page. With page and size both at the 64-bit
  // maximum, their product would overflow, yet the answer is an empty page with the full total.
  const Case cases[] = {
      {{{"userName", "ali"}}, 2, 2},
      {{{"userName", "ALI"}}, 0, 0},
      {{{"ipaddr", "127.0.0"}}, 3, 3},
      {{{"ipaddr", "127.0.0"}, {"userName", "b"}}, 1, 1},
      {{{"userName", "ali"}, {"pageNum", "0"}, {"pageSize", "0"}}, 2, 2},
      {{{"userName", "ali"}, {"pageNum", "-3"}, {"pageSize", "-5"}}, 2, 2},
      {{{"userName", "ali"}, {"pageNum", "2"}, {"pageSize", "1"}}, 1, 2},
      {{{"userName", "ali"}, {"pageNum", "3"}, {"pageSize", "1"}}, 0, 2},
      {{{"pageNum", "9223372036854775807"}, {"pageSize", "9223372036854775807"}}, 0, 5},
      {{{"pageNum", "1"}, {"pageSize", "9223372036854775807"}}, 5, 5},
  };
  for (const auto& k : cases) {
    json j = List(k.q);
    std::string label = httplib::detail::params_to_query_str(k.q);
    ASSERT_EQ(j["code"], 200) << label;
    EXPECT_TRUE(j["rows"].is_array()) << label;
    EXPECT_EQ(j["rows"].size(), k.rows) << label;
    EXPECT_EQ(j["total"], k.total) << label;
  }
  // Two pages of one make up both sessions.
  auto first = Names(List({{"userName", "ali"}, {"pageNum", "1"}, {"pageSize", "1"}}));
  auto second = Names(List({{"userName", "ali"}, {"pageNum", "2"}, {"pageSize", "1"}}));
  // Neither page is tied to a name, because the test does not rely on an order. Together they must
  // hold both names once.
  first.insert(second.begin(), second.end());
  EXPECT_EQ(first, (std::multiset<std::string>{"alice", "alicia"}));
  EXPECT_EQ(List({{"pageNum", "x"}})["code"], 500);
}

// bob signs in twice; the first token must die at the second sign-in without any logout request.
TEST_F(Sessions, SignInEndsTheEarlierSessionOfTheName) {
  std::string first = Token("bob");
  std::string second = Token("bob");
  EXPECT_EQ(StatusWith(first), 401);
  EXPECT_EQ(StatusWith(second), 200);
  EXPECT_EQ(Names(List({{"userName", "bob"}})), std::multiset<std::string>{"bob"});
}

TEST_F(Sessions, ForcedLogoutsEndSessionsAndLogThem) {
  std::string bob = Token("bob");
  std::string alice = Token("alice");
  // The ids are read before any logout, because an ended session is no longer in the list.
  std::string bobId = TokenIdOf("bob"), aliceId = TokenIdOf("alice");
  ASSERT_FALSE(bobId.empty());
  ASSERT_FALSE(aliceId.empty());

  EXPECT_EQ(admin_.Delete("/api/system/onlineuser/" + bobId)["code"], 200);
  EXPECT_EQ(kvtest::LastOperLog(), "强制退出用户[bob]|6");
  EXPECT_EQ(StatusWith(bob), 401);
  // Ending bob's session must leave other users signed in.
  EXPECT_EQ(StatusWith(alice), 200);

  std::int64_t rows = kvtest::Count("SELECT COUNT(*) FROM sys_oper_log");
  // The same id a second time: its key is gone, so the request fails and writes no log row.
  json unknown = admin_.Delete("/api/system/onlineuser/" + bobId);
  EXPECT_EQ(unknown["code"], 500);
  EXPECT_EQ(unknown["msg"], "redis: nil");
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_oper_log"), rows);

  // A batch deletes every named key, known or not, and names only the known ones.
  kv::dal::Redis().Set(rk::UserTokenKey + "garbled", "{not json", 600);
  // One live session, one id without a key, and one key whose content cannot be decoded.
  json batch = Batch(json({{"tokenIds", {aliceId, "nope", "garbled"}}}).dump());
  EXPECT_EQ(batch["code"], 200);
  EXPECT_EQ(kvtest::LastOperLog(), "批量强制退出用户[alice]|6");
  EXPECT_EQ(StatusWith(alice), 401);
  EXPECT_FALSE(kv::dal::Redis().Exists(rk::UserTokenKey + "garbled"));

  // An empty list is accepted and still logged, with nothing between the brackets.
  EXPECT_EQ(Batch(R"({"tokenIds": []})")["code"], 200);
  EXPECT_EQ(kvtest::LastOperLog(), "批量强制退出用户[]|6");

  rows = kvtest::Count("SELECT COUNT(*) FROM sys_oper_log");
  // A string in place of the array is refused before anything is logged.
  EXPECT_EQ(Batch(R"({"tokenIds": "abc"})")["code"], 500);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_oper_log"), rows);
}

// The list shows when a session began and, under its own title, when it lapses; a renewal moves
// the expiry and keeps the beginning.
TEST_F(Sessions, ListShowsTheSignInTimeAndTheExpiryApart) {
  namespace dt = kv::datetime;
  // Turns a time into the text form the list uses. The text runs from year to second in fixed
  // width, so comparing strings compares times.
  auto text = [](const dt::TimePoint& t) { return dt::Datetime(t).String(); };
  // Cut to the whole second, since the list shows no fractions. A sign-in at 10:00:00.7 may appear
  // as 10:00:00, which must not count as earlier than this bound.
  const dt::TimePoint before = dt::TimePoint::FromUnix(dt::TimePoint::Now().Unix());
  std::string token = Token("alice");
  const dt::TimePoint after = dt::TimePoint::Now().AddSeconds(1);
  // Fetches alice's row anew on each call, so it can be read before and after the renewal.
  auto row = [&] {
    json list = List({{"userName", "alice"}});
    EXPECT_EQ(list["total"], 1) << list.dump();
    return list["rows"][0];
  };
  json first = row();
  const std::string signedIn = first["loginTime"];
  EXPECT_GE(signedIn, text(before));
  EXPECT_LE(signedIn, text(after));
  auto began = dt::ParseLayoutDatetime(signedIn);
  ASSERT_TRUE(began) << signedIn;
  EXPECT_EQ(first["expireTime"], text(began->AddSeconds(30 * 60))) << "30 minutes a session";

  // Due for renewal: one minute left; the next request renews it.
  const std::string key = rk::UserTokenKey + first["tokenId"].get<std::string>();
  kv::token::UserTokenResponse record;
  // A missing key becomes an empty text, which then fails to decode instead of being read through
  // an empty optional.
  ASSERT_EQ(record.UnmarshalBinary(kv::dal::Redis().Get(key).value_or("")), "");
  record.ExpireTime = dt::Datetime(dt::TimePoint::Now().AddSeconds(60));
  // The key's lifetime is set to the same 60 seconds as the expiry inside the record.
  kv::dal::Redis().Set(key, record.MarshalBinary(), 60);
  const dt::TimePoint renewing = dt::TimePoint::FromUnix(dt::TimePoint::Now().Unix());
  ASSERT_EQ(StatusWith(token), 200);
  json renewed = row();
  EXPECT_EQ(renewed["loginTime"], signedIn);
  // Only a lower bound: the renewal happens at or after renewing, so the new expiry is at least 30
  // minutes beyond it.
  EXPECT_GE(renewed["expireTime"].get<std::string>(), text(renewing.AddSeconds(30 * 60)));
}

// A renewal reads a session and writes it back, so a logout that falls in between could be undone
// by the write. The test starts both together and checks that the session is gone whichever came
// first.
TEST_F(Sessions, ARenewalNeverBringsBackAForcedLogout) {
  std::string token = Token("racer");
  std::string id = TokenIdOf("racer");
  ASSERT_FALSE(id.empty());
  const std::string key = rk::UserTokenKey + id;
  auto stored = kv::dal::Redis().Get(key);
  ASSERT_TRUE(stored);
  kv::token::UserTokenResponse record;
  ASSERT_EQ(record.UnmarshalBinary(*stored), "");

  // The interleaving is left to chance, hence many rounds. Each one writes the session back, since
  // the previous logout deleted it.
  for (int round = 0; round < 40; ++round) {
    // Due for renewal: one minute left.
    record.ExpireTime = kv::datetime::Datetime(kv::datetime::TimePoint::Now().AddSeconds(60));
    kv::dal::Redis().Set(key, record.MarshalBinary(), 60);
    // The result is ignored, because the request may rightly succeed or be refused, depending on
    // which thread is first.
    std::thread renew([&] { StatusWith(token); });
    std::thread logout([&] { admin_.Delete("/api/system/onlineuser/" + id); });
    renew.join();
    logout.join();
    // Checked after both threads have ended, when no late write can follow.
    ASSERT_FALSE(kv::dal::Redis().Exists(key)) << "round " << round;
    EXPECT_EQ(StatusWith(token), 401) << "round " << round;
  }
}

}  // namespace
