// Sign-in over HTTP against the private MariaDB and Redis: captcha, login with lock-out,
// sessions and their renewal, the user's information and route tree, logout, the login log,
// the permission guard and the group's chain.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

#include "app/middleware/auth.h"
#include "app/middleware/cors.h"
#include "app/router/router.h"
#include "app/token/jwt.h"
#include "app/token/token.h"
#include "common/password/password.h"
#include "common/uuid/uuid.h"
#include "config/config.h"
#include "config/redis_key.h"
#include "framework/dal/db.h"
#include "framework/dal/redis.h"
#include "framework/response/response.h"
#include "support/harness.h"

namespace {

using nlohmann::json;
namespace rk = kv::rediskey;

// The text names both Chrome and Safari, so a session that reports "Chrome" shows that the
// classification picks the right one of the two.
constexpr const char* kChromeUa =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.0.0 Safari/537.36";

// Users: 1 admin (no roles of its own needed), 2 alice with an enabled and a disabled role,
// 3 bob (disabled), 4 carol (no roles). Menus: a directory with a page, entry 102, a button,
// a top-level page, the inbox entry, a disabled entry and a top-level inner link.
const char* kFixture = R"SQL(
DELETE FROM sys_user WHERE user_id > 1;
DELETE FROM sys_role WHERE role_id > 1;
DELETE FROM sys_user_role; DELETE FROM sys_role_menu; DELETE FROM sys_menu;
DELETE FROM sys_logininfor;
INSERT INTO sys_user (user_id, user_name, nick_name, password, status) VALUES
  (2, 'alice', 'Alice', '@PW@', '0'),
  (3, 'bob', 'Bob', '@PW@', '1'),
  (4, 'carol', 'Carol', '@PW@', '0');
INSERT INTO sys_role (role_id, role_name, role_sort, status) VALUES
  (2, 'clerk', 2, '0'), (3, 'retired', 3, '1');
INSERT INTO sys_user_role VALUES (1, 1), (2, 2), (2, 3);
INSERT INTO sys_menu (menu_id, menu_name, parent_id, order_num, path, component, is_frame,
                      is_cache, menu_type, visible, perms, icon, status) VALUES
  (1, '系统管理', 0, 1, 'system', '', 1, 0, 'M', '0', '', 'system', '0'),
  (100, '用户管理', 1, 1, 'user', 'system/user/index', 1, 0, 'C', '0', 'system:user:list', 'user', '0'),
  (102, '菜单管理', 1, 2, 'menu', 'system/menu/index', 1, 0, 'C', '0', 'system:menu:list', 'tree', '0'),
  (103, '用户新增', 100, 1, '', '', 1, 0, 'F', '0', 'system:user:add', '#', '0'),
  (2000, '首页', 0, 0, 'index', 'dashboard/index', 1, 1, 'C', '0', 'dash:view', 'home', '0'),
  (2001, '我的消息', 0, 5, 'message', 'system/message/index', 1, 0, 'C', '1', '', 'message', '0'),
  (2002, '停用', 0, 6, 'off', '', 1, 0, 'M', '0', 'off:view', '#', '1'),
  (2003, '官网', 0, 7, 'https://a.b', '', 1, 0, 'M', '0', '', 'link', '0');
INSERT INTO sys_role_menu VALUES (2, 1), (2, 100), (2, 102), (2, 103), (3, 2000);
UPDATE sys_user SET password = '@PW@' WHERE user_id = 1;
)SQL";

// The plain password of every fixture user, the administrator included; its hash replaces @PW@ in
// the SQL above.
constexpr const char* kPassword = "Secret#123";

// Replaces every occurrence and resumes the search behind the inserted text, so a replacement that
// contains the searched text is not replaced again. The searched text must not be empty, because
// an empty one is found at every position and the loop would not end.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
  return s;
}

// One server and one password hash serve the whole suite, while the tables, the Redis keys and the
// common settings are set anew before each test. The server runs inside the test process, so a
// test can change a setting or the random source directly and the next request sees it.
class SignIn : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    kvtest::Env::Get();
    // One hash is enough, as all fixture users share the same password.
    hash_ = kv::password::Generate(kPassword);
    app_ = new kvtest::AppServer([](kv::web::Engine& e) {
      kv::router::Register(e);
      // A guarded route of the shape later families register, to exercise the guard.
      kv::web::Group g = e.NewGroup("/api");
      g.Use(kv::middleware::Cors);
      // Authentication runs for the whole group, ahead of the guard listed on a route. A request
      // without a session therefore ends with 401 before any permission is looked at, and a
      // refusing guard keeps the final handler from answering.
      g.Use(&kv::middleware::AuthMiddleware);
      auto ok = [](kv::web::Context& c) { kv::response::NewSuccess().Json(c); };
      g.GET("/test/userList", {kv::middleware::HasPerm("system:user:list"), ok});
      g.GET("/test/either", {kv::middleware::HasPerm("x:y:z", "system:user:add"), ok});
      g.GET("/test/disabledRole", {kv::middleware::HasPerm("dash:view"), ok});
      g.GET("/test/open", {ok});
    });
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }

  void SetUp() override {
    // The hash is filled in here because it exists only once the suite has started.
    kvtest::Env::Get().Sql(Replace(kFixture, "@PW@", hash_));
    auto& r = kv::dal::Redis();
    auto keys = r.Scan(kv::config::Data.kvsoft.name + ":*");
    // Redis refuses a DEL without keys, so an empty scan result must skip the call.
    if (!keys.empty()) r.Del(keys);
    // Some tests change the retry limit or the token lifetime, so the values are put back here.
    // The lock time of 10 is the number of minutes the expected lock message quotes.
    kv::config::Data.user.password.maxRetryCount = 5;
    kv::config::Data.user.password.lockTime = 10;
    kv::config::Data.token.expireTime = 30;
  }

  httplib::Client Client() { return app_->Client(); }

  // A fresh captcha id and its answer as the store holds it.
  std::pair<std::string, std::string> Captcha() {
    // The picture is never read: the answer comes straight from Redis under the returned id, and
    // is empty if the key is missing.
    auto j = kvtest::Json(Client().Get("/api/captchaImage"));
    std::string id = j["uuid"];
    auto answer = kv::dal::Redis().Get(rk::CaptchaCodeKey + id);
    return {id, answer.value_or("")};
  }

  // Fetches a new captcha for every attempt, since an attempt uses up its answer. The whole reply
  // is returned, so callers can check refusals as well as successes.
  json Login(const std::string& user, const std::string& pw, const char* ua = kChromeUa) {
    auto [id, answer] = Captcha();
    json body = {{"username", user}, {"password", pw}, {"code", answer}, {"uuid", id}};
    httplib::Headers h = {{"User-Agent", ua}};
    return kvtest::Json(Client().Post("/api/login", h, body.dump(), "application/json"));
  }

  std::string Token(const std::string& user) {
    json j = Login(user, kPassword);
    // An ASSERT would need a function returning void, so a failed login is only recorded here and
    // the caller goes on with an empty token.
    EXPECT_EQ(j["code"], 200) << j.dump();
    return j.value("token", "");
  }

  json Get(const std::string& path, const std::string& token) {
    httplib::Headers h;
    // With an empty token the header is left out altogether, which is a different request from one
    // with an empty "Bearer" value.
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    return kvtest::Json(Client().Get(path, h));
  }

  // The token itself is not part of the Redis key; the key is the prefix followed by the session
  // id found in the token's claims. The token must still verify with the current secret for the id
  // to be read.
  static std::string SessionKey(const std::string& token) {
    auto r = kv::token::ParseHS256(token, kv::config::Data.token.secret, std::time(nullptr));
    return rk::UserTokenKey + r.claims.Uuid;
  }

  static json Session(const std::string& token) {
    // Gives a null value when the session is gone, so callers that need a record must have a live
    // session.
    auto v = kv::dal::Redis().Get(SessionKey(token));
    return v ? json::parse(*v) : json();
  }

  static std::int64_t Count(const std::string& sql) {
    return kv::dal::QueryInt(kv::dal::DB(), sql);
  }

  // The login-log rows are written in the background.
  static bool WaitForRows(const std::string& where, std::int64_t n) {
    // Polls up to 200 times with 20 ms between, about 4 seconds in all. It returns as soon as n
    // rows exist, so it proves a minimum; a test that needs an exact number has to count again
    // afterwards.
    for (int i = 0; i < 200; ++i) {
      if (Count("SELECT COUNT(*) FROM sys_logininfor WHERE " + where) >= n) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  static std::string hash_;
  static kvtest::AppServer* app_;
};

std::string SignIn::hash_;
kvtest::AppServer* SignIn::app_ = nullptr;

TEST_F(SignIn, CaptchaLoginInfoRoutersLogout) {
  auto cap = kvtest::Json(Client().Get("/api/captchaImage"));
  EXPECT_EQ(cap["code"], 200);
  EXPECT_EQ(cap["msg"], "成功");
  EXPECT_EQ(cap["captchaEnabled"], true);
  EXPECT_EQ(cap["uuid"].get<std::string>().size(), 20u);
  std::string img = cap["img"];
  EXPECT_EQ(img.rfind("iVBOR", 0), 0u) << "base64 of a PNG without the data-URL prefix";
  // The answer must expire by itself: a key without a lifetime reports a negative TTL and would
  // fail here too.
  EXPECT_EQ(kv::dal::Redis().Ttl(rk::CaptchaCodeKey + cap["uuid"].get<std::string>()) > 290, true);

  json login = Login("admin", kPassword);
  ASSERT_EQ(login["code"], 200) << login.dump();
  EXPECT_EQ(login["msg"], "成功");
  std::string tok = login["token"];

  // The session record: the user part, the client as classified, never the password.
  json s = Session(tok);
  EXPECT_EQ(s["userId"], 1);
  EXPECT_EQ(s["userName"], "admin");
  EXPECT_EQ(s["os"], "Windows");
  EXPECT_EQ(s["browser"], "Chrome");
  EXPECT_EQ(s["ipaddr"], "127.0.0.1");
  EXPECT_FALSE(s.contains("password"));
  std::vector<std::string> keys;
  // An ordered parse keeps the keys as they stand in the stored text, whereas the default json
  // type sorts them. This is what lets the next check pin the order of the fields as well as their
  // names.
  auto stored = nlohmann::ordered_json::parse(*kv::dal::Redis().Get(SessionKey(tok)));
  for (const auto& item : stored.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"userId", "userName", "nickName", "status", "ipaddr",
                                            "os", "browser", "expireTime", "loginTime"}));
  // Searching the raw text for the bcrypt prefix finds a stored hash under whatever key it might
  // sit.
  EXPECT_EQ(kv::dal::Redis().Get(SessionKey(tok))->find("$2b$"), std::string::npos);
  // The lifetime is 30 minutes, so a fresh session has more than 29 left; the minute of slack
  // covers the time the test itself takes.
  EXPECT_GT(kv::dal::Redis().Ttl(SessionKey(tok)), 29 * 60);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user WHERE user_id = 1 AND login_ip = '127.0.0.1' "
                  "AND login_date > NOW() - INTERVAL 1 MINUTE"),
            1);

  json info = Get("/api/getInfo", tok);
  ASSERT_EQ(info["code"], 200) << info.dump();
  EXPECT_EQ(info["roles"], json::array({"admin"}));
  // The administrator gets the one wildcard permission instead of a list gathered from roles and
  // menu rows.
  EXPECT_EQ(info["permissions"], json::array({"*:*:*"}));
  EXPECT_EQ(info["user"]["userId"], 1);
  EXPECT_EQ(info["user"]["admin"], true);
  EXPECT_EQ(info["user"]["roles"].size(), 1u);
  EXPECT_EQ(info["user"]["roles"][0]["roleId"], 1);
  EXPECT_EQ(info["user"]["roles"][0]["menuCheckStrictly"], true);
  EXPECT_EQ(info["user"]["roles"][0]["flag"], false);
  // The whole reply is searched, so a password key nested in the user or a role would be caught
  // too.
  EXPECT_EQ(info.dump().find("password"), std::string::npos);

  json routers = Get("/api/getRouters", tok);
  ASSERT_EQ(routers["code"], 200);
  // Top-level entries follow order_num: the index page with 0, the system directory with 1, the
  // inbox with 5 and the link with 7. The entry with 6 is disabled and drops out.
  json data = routers["data"];
  // Every enabled directory and page but entry 102, whatever the roles hold.
  ASSERT_EQ(data.size(), 4u) << data.dump();
  // Top-level page "index": outer Layout record with the page as its one child.
  EXPECT_EQ(data[0]["path"], "/");
  EXPECT_EQ(data[0]["name"], "");
  EXPECT_EQ(data[0]["component"], "Layout");
  EXPECT_EQ(data[0]["children"][0]["name"], "Index");
  EXPECT_EQ(data[0]["children"][0]["path"], "index");
  EXPECT_EQ(data[0]["children"][0]["component"], "dashboard/index");
  EXPECT_EQ(data[0]["children"][0]["meta"]["noCache"], true);
  // Directory "system" with its page; the menu page 102 and the button are not routes.
  EXPECT_EQ(data[1]["path"], "/system");
  EXPECT_EQ(data[1]["name"], "System");
  EXPECT_EQ(data[1]["alwaysShow"], true);
  EXPECT_EQ(data[1]["redirect"], "noRedirect");
  ASSERT_EQ(data[1]["children"].size(), 1u);
  EXPECT_EQ(data[1]["children"][0]["path"], "user");
  EXPECT_EQ(data[1]["children"][0]["name"], "User");
  EXPECT_EQ(data[1]["children"][0]["component"], "system/user/index");
  EXPECT_TRUE(data[1]["children"][0]["children"].is_null());
  EXPECT_EQ(data[2]["children"][0]["path"], "message");
  // The row's visible value of '1' hides the outer record, which is the one a menu would show; the
  // wrapped page inside stays unhidden.
  EXPECT_EQ(data[2]["hidden"], true) << "the hidden inbox page";
  EXPECT_EQ(data[2]["children"][0]["hidden"], false);
  // Top-level inner link.
  EXPECT_EQ(data[3]["name"], "Https://a.b");
  EXPECT_EQ(data[3]["path"], "/");
  EXPECT_EQ(data[3]["children"][0]["path"], "a/b");
  EXPECT_EQ(data[3]["children"][0]["component"], "InnerLink");
  EXPECT_EQ(data[3]["children"][0]["meta"]["link"], "https://a.b");

  httplib::Headers h = {{"Authorization", "Bearer " + tok}};
  json out = kvtest::Json(Client().Post("/api/logout", h, "", "application/json"));
  EXPECT_EQ(out["code"], 200);
  EXPECT_EQ(out["msg"], "成功");
  // The token is still correctly signed and unexpired after logout. It is refused because its
  // session key is gone, which the next request shows.
  EXPECT_FALSE(kv::dal::Redis().Exists(SessionKey(tok)));
  EXPECT_EQ(Get("/api/getInfo", tok)["code"], 401);

  // Both rows are awaited before the exact count below, because that count could otherwise run
  // ahead of the background writer.
  EXPECT_TRUE(WaitForRows("user_name = 'admin' AND status = '0' AND msg = '登录成功'", 1));
  EXPECT_TRUE(WaitForRows("user_name = 'admin' AND status = '0' AND msg = '退出成功'", 1));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_logininfor WHERE ipaddr = '127.0.0.1' AND "
                  "login_location = '内网地址' AND login_time > NOW() - INTERVAL 1 MINUTE"),
            2);
}

TEST_F(SignIn, CaptchaRefusals) {
  auto [id, answer] = Captcha();
  auto post = [&](const json& body) {
    return kvtest::Json(Client().Post("/api/login", body.dump(), "application/json"));
  };
  json wrong = post({{"username", "admin"}, {"password", kPassword}, {"code", "x"}, {"uuid", id}});
  EXPECT_EQ(wrong["code"], 500);
  EXPECT_EQ(wrong["msg"], "验证码错误");
  // The wrong attempt consumed the answer: the right code no longer passes.
  json again =
      post({{"username", "admin"}, {"password", kPassword}, {"code", answer}, {"uuid", id}});
  EXPECT_EQ(again["msg"], "验证码错误");
  // The id is unknown and the code is empty, so a missing stored answer must not be treated as an
  // empty one that matches.
  json unknown =
      post({{"username", "admin"}, {"password", kPassword}, {"code", ""}, {"uuid", "nope"}});
  EXPECT_EQ(unknown["msg"], "验证码错误");

  // Blanks around the right digits pass.
  auto [id2, answer2] = Captcha();
  json padded = post({{"username", "admin"},
                      {"password", kPassword},
                      {"code", " " + answer2 + " "},
                      {"uuid", id2}});
  EXPECT_EQ(padded["code"], 200) << padded.dump();

  // A lapsed captcha.
  auto [id3, answer3] = Captcha();
  // Cutting the lifetime to one second and waiting 1.2 seconds lets Redis expire the key itself,
  // without waiting out the real lifetime.
  kv::dal::Redis().Expire(rk::CaptchaCodeKey + id3, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  json lapsed =
      post({{"username", "admin"}, {"password", kPassword}, {"code", answer3}, {"uuid", id3}});
  EXPECT_EQ(lapsed["msg"], "验证码错误");

  // Four attempts were refused: the wrong code, the used-up one, the unknown id and the lapsed
  // one. The padded code logged in, so its row has status '0' and is not counted.
  EXPECT_TRUE(WaitForRows("user_name = 'admin' AND status = '1' AND msg = '验证码错误'", 4));
}

TEST_F(SignIn, UnknownDisabledAndOtherSpellings) {
  // A column collation that ignores case and trailing blanks would find alice for "Alice" and
  // "alice ", so the login has to insist on the exact stored spelling. All five cases get the same
  // message, which does not reveal whether a name exists.
  const struct {
    const char* user;
    const char* why;
  } cases[] = {{"nobody", "unknown"},
               {"bob", "disabled"},
               {"Alice", "other case"},
               {"alice ", "trailing blank"},
               {"", "empty"}};
  for (const auto& c : cases) {
    json j = Login(c.user, kPassword);
    EXPECT_EQ(j["code"], 500) << c.why;
    EXPECT_EQ(j["msg"], "用户不存在或被禁用") << c.why;
  }
  // A disabled user's wrong passwords are not counted.
  Login("bob", "wrong");
  // The disabled account is turned away before its password counts, so no counter key may appear.
  EXPECT_FALSE(kv::dal::Redis().Exists(rk::LoginPasswordErrorKey + "bob"));
}

TEST_F(SignIn, WrongPasswordsLockTheStoredName) {
  const std::string counter = rk::LoginPasswordErrorKey + "alice";
  // The fifth wrong password is still answered as wrong and brings the counter to 5; it is the
  // sixth attempt that meets the lock.
  for (int i = 1; i <= 5; ++i) {
    json j = Login("alice", "wrong");
    EXPECT_EQ(j["msg"], "密码错误") << i;
    EXPECT_EQ(kv::dal::Redis().Get(counter).value_or(""), std::to_string(i));
  }
  // The counter carries the lock time of 10 minutes as its lifetime, so the lock needs no cleaning
  // up: it ends when Redis drops the key.
  EXPECT_GT(kv::dal::Redis().Ttl(counter), 9 * 60);
  const std::string locked = "密码错误次数超过限制，请10分钟后重试";
  // While the name is locked even the right password is refused, with the same answer as a wrong
  // one.
  EXPECT_EQ(Login("alice", kPassword)["msg"], locked);
  EXPECT_EQ(Login("alice", "wrong")["msg"], locked);
  EXPECT_EQ(kv::dal::Redis().Get(counter).value_or(""), "5") << "locked attempts are not counted";

  // The lock lapses with the counter.
  kv::dal::Redis().Expire(counter, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  json ok = Login("alice", kPassword);
  EXPECT_EQ(ok["code"], 200) << ok.dump();
  EXPECT_FALSE(kv::dal::Redis().Exists(counter)) << "a good password resets the counter";

  EXPECT_TRUE(WaitForRows("user_name = 'alice' AND status = '1' AND msg = '密码错误'", 5));
  // The two locked attempts are logged with the lock message, apart from the five rows for wrong
  // passwords.
  EXPECT_TRUE(WaitForRows("user_name = 'alice' AND status = '1' AND msg = '" + locked + "'", 2));
}

TEST_F(SignIn, ConcurrentWrongPasswordsAreAllCounted) {
  // The limit is raised far above eight so that no attempt is locked out and each one has to show
  // up in the counter.
  kv::config::Data.user.password.maxRetryCount = 100;
  std::vector<std::pair<std::string, std::string>> caps;
  // The captchas are fetched beforehand, so the threads have nothing to do but log in and overlap
  // as much as possible.
  for (int i = 0; i < 8; ++i) caps.push_back(Captcha());
  std::vector<std::thread> threads;
  for (auto& [id, answer] : caps) {
    // Structured bindings cannot be captured by name before C++20, so each thread takes copies
    // under the same names.
    threads.emplace_back([&, id = id, answer = answer] {
      json body = {{"username", "alice"}, {"password", "wrong"}, {"code", answer}, {"uuid", id}};
      Client().Post("/api/login", body.dump(), "application/json");
    });
  }
  for (auto& t : threads) t.join();
  // Exactly 8 means that no increment was lost. A counter that was read and then written back in
  // two steps could end lower.
  EXPECT_EQ(kv::dal::Redis().Get(rk::LoginPasswordErrorKey + "alice").value_or(""), "8");
}

// Parallel guesses: each attempt is counted before its password is checked, so a burst well
// over the limit gets at most maxRetryCount password checks, and a right password sent with
// the burst finds the name locked.
TEST_F(SignIn, BurstOfGuessesChecksAtMostTheLimit) {
  const int limit = kv::config::Data.user.password.maxRetryCount;
  // With the limit of 5 this makes 15 guesses. The loops run up to and including burst, so there
  // are 16 requests, and the one at index 15 is the right password.
  const int burst = limit + 10;
  std::vector<std::pair<std::string, std::string>> caps;
  for (int i = 0; i <= burst; ++i) caps.push_back(Captcha());
  std::vector<std::string> msgs(burst + 1);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i <= burst; ++i) {
    threads.emplace_back([&, i] {
      // The last one carries the right password, sent once every guess is on its way.
      json body = {{"username", "alice"},
                   {"password", i == burst ? kPassword : "wrong"},
                   {"code", caps[i].second},
                   {"uuid", caps[i].first}};
      while (!go) std::this_thread::yield();
      // The delay gives the guesses time to use up the limit first; otherwise the right password
      // could be among the first five and log in.
      if (i == burst) std::this_thread::sleep_for(std::chrono::milliseconds(300));
      // Each thread writes only its own element of a vector that is already full size, so no lock
      // is needed.
      msgs[i] = kvtest::Json(Client().Post("/api/login", body.dump(), "application/json"))
                    .value("msg", "");
    });
  }
  // The threads spin until this point, so they send their requests at nearly the same moment
  // instead of one after another as they are created.
  go = true;
  for (auto& t : threads) t.join();
  const std::string locked = "密码错误次数超过限制，请10分钟后重试";
  int checked = 0;
  for (int i = 0; i < burst; ++i) {
    // Any answer other than "wrong password" must be the lock message, so an unexpected error
    // cannot slip through uncounted.
    if (msgs[i] == "密码错误") ++checked;
    else EXPECT_EQ(msgs[i], locked) << i;
  }
  // Five of the fifteen guesses had their password checked and the other ten met the lock.
  EXPECT_EQ(checked, limit);
  EXPECT_EQ(msgs[burst], locked) << "the right password within the burst";
  // The counter ends at the limit, so the refused attempts of the burst leave no trace in it.
  EXPECT_EQ(kv::dal::Redis().Get(rk::LoginPasswordErrorKey + "alice").value_or(""),
            std::to_string(limit));
}

// A forwarding header from a peer that is no trusted proxy does not decide the recorded
// address: the session, the user row and the login log keep the connection's own address.
TEST_F(SignIn, ForwardedAddressFromAnUntrustedPeerIsIgnored) {
  // SetUp does not reset this setting, so the test keeps the old list and puts it back at the end.
  auto saved = kv::config::Data.server.trustedProxies;
  for (const bool trusted : {false, true}) {
    // The test client connects from the loopback address. The first round trusts some other host,
    // so the header is ignored; the second trusts the loopback address, so the forwarded address
    // is the one recorded. The second round shows that the header was understood at all.
    kv::config::Data.server.trustedProxies =
        trusted ? std::vector<std::string>{"127.0.0.1"} : std::vector<std::string>{"10.1.1.1"};
    const std::string want = trusted ? "203.0.113.9" : "127.0.0.1";
    // The log is emptied for each round, so the wait below can only be satisfied by a row this
    // round wrote.
    kv::dal::DB().Exec("TRUNCATE TABLE sys_logininfor");
    auto [id, answer] = Captcha();
    json body = {{"username", "alice"}, {"password", kPassword}, {"code", answer}, {"uuid", id}};
    httplib::Headers h = {{"User-Agent", kChromeUa}, {"X-Forwarded-For", "203.0.113.9"}};
    json j = kvtest::Json(Client().Post("/api/login", h, body.dump(), "application/json"));
    ASSERT_EQ(j["code"], 200) << j.dump();
    EXPECT_EQ(Session(j["token"])["ipaddr"], want) << trusted;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user WHERE user_name = 'alice' AND login_ip = '" +
                    want + "'"),
              1)
        << trusted;
    EXPECT_TRUE(WaitForRows("user_name = 'alice' AND ipaddr = '" + want + "'", 1)) << trusted;
  }
  kv::config::Data.server.trustedProxies = saved;
}

TEST_F(SignIn, ZeroRetriesLocksEveryLogin) {
  kv::config::Data.user.password.maxRetryCount = 0;
  // The password is right and no earlier attempt exists, yet a limit of 0 refuses the very first
  // one.
  EXPECT_EQ(Login("admin", kPassword)["msg"], "密码错误次数超过限制，请10分钟后重试");
}

TEST_F(SignIn, SecondLoginEndsTheFirstSession) {
  std::string first = Token("alice");
  std::string other = Token("carol");
  std::string second = Token("alice");
  // The first token still verifies; it fails because the newer login removed the session behind
  // it.
  EXPECT_EQ(Get("/api/getInfo", first)["code"], 401);
  EXPECT_EQ(Get("/api/getInfo", first)["msg"], "未登录");
  EXPECT_EQ(Get("/api/getInfo", second)["code"], 200);
  EXPECT_EQ(Get("/api/getInfo", other)["code"], 200) << "other users keep their sessions";
}

TEST_F(SignIn, LoginAdjustsTheRolesAndUserInfo) {
  std::string tok = Token("alice");
  // Entry 102 left every role of alice's; the inbox entry joined each of them, once.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_role_menu WHERE menu_id = 102"), 0);
  // The fixture links the inbox entry to neither role, so both rows, the one for the disabled role
  // 3 included, come from the login.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_role_menu WHERE menu_id = 2001 AND role_id IN (2, 3)"),
            2);
  // Logging in again must find the links in place and not add them a second time.
  Token("alice");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_role_menu WHERE menu_id = 2001"), 2);

  json info = Get("/api/getInfo", Token("alice"));
  ASSERT_EQ(info["code"], 200);
  // A user who is not the administrator gets the fixed role text "common" here, not the names of
  // the roles held.
  EXPECT_EQ(info["roles"], json::array({"common"}));
  EXPECT_EQ(info["user"]["admin"], false);
  ASSERT_EQ(info["user"]["roles"].size(), 1u) << "only enabled roles";
  EXPECT_EQ(info["user"]["roles"][0]["roleName"], "clerk");
  // Perms of every linked enabled entry, a disabled role's included, empty texts kept.
  auto perms = info["permissions"].get<std::vector<std::string>>();
  // The reply promises no order, so the list is sorted before it is compared.
  std::sort(perms.begin(), perms.end());
  // The list keeps duplicates. The three empty texts come from entry 1 through role 2 and from the
  // inbox entry 2001 through roles 2 and 3. "dash:view" comes from entry 2000, linked only to the
  // disabled role 3.
  EXPECT_EQ(perms, (std::vector<std::string>{"", "", "", "dash:view", "system:user:add",
                                             "system:user:list"}));

  json routers = Get("/api/getRouters", Token("alice"));
  json data = routers["data"];
  // Routes are stricter than the permission list: entry 2000 is linked only through a disabled
  // role and gives no route. What remains is the system directory and the inbox page.
  ASSERT_EQ(data.size(), 2u) << data.dump();
  EXPECT_EQ(data[0]["path"], "/system");
  EXPECT_EQ(data[0]["children"].size(), 1u);
  EXPECT_EQ(data[1]["children"][0]["path"], "message");

  // No roles: nothing at all.
  std::string carol = Token("carol");
  // A user without roles gets an empty array rather than null, so a client can loop over it
  // without a check.
  EXPECT_EQ(Get("/api/getRouters", carol)["data"], json::array());
  EXPECT_EQ(Get("/api/getInfo", carol)["permissions"], json::array());
}

TEST_F(SignIn, PermissionGuard) {
  std::string admin = Token("admin");
  std::string alice = Token("alice");
  std::string carol = Token("carol");
  // The link is removed after the logins, so the first case passes only if the guard admits the
  // administrator for who it is, not for a role.
  kvtest::Env::Get().Sql("DELETE FROM sys_user_role WHERE user_id = 1");
  // The cases for alice set the guard apart from getInfo: "dash:view" is listed among her
  // permissions there through a disabled role, yet the guard refuses it here.
  const struct {
    const std::string* token;
    const char* path;
    int code;
  } cases[] = {
      {&admin, "/api/test/userList", 200},  // the super administrator, without any role
      {&alice, "/api/test/userList", 200},
      {&alice, "/api/test/either", 200},        // one of two strings suffices
      {&alice, "/api/test/disabledRole", 601},  // a disabled role grants nothing here
      {&carol, "/api/test/userList", 601},
      {&carol, "/api/test/open", 200},
  };
  for (const auto& c : cases) {
    json j = Get(c.path, *c.token);
    EXPECT_EQ(j["code"], c.code) << c.path;
    if (c.code == 601) {
      EXPECT_EQ(j["msg"], "权限不足");
    }
  }
  // Without a token the answer is 401, not 601, because authentication comes before the guard.
  EXPECT_EQ(Get("/api/test/userList", "")["code"], 401);
}

TEST_F(SignIn, RenewalBelowTwentyMinutesLeft) {
  std::string tok = Token("alice");
  const std::string key = SessionKey(tok);
  // Moves the end of the session in both places that hold it, the record's expireTime and the
  // lifetime of the Redis key, so that the two agree. The returned text lets the caller see
  // whether a later request changed it.
  auto rewrite = [&](int minutesLeft) {
    json s = Session(tok);
    auto expire = kv::datetime::TimePoint::Now().AddSeconds(minutesLeft * 60);
    s["expireTime"] = expire.String();
    kv::dal::Redis().Set(key, s.dump(), minutesLeft * 60);
    return expire.String();
  };

  // With 21 minutes left the session is above the threshold, so the request must leave both the
  // record and the key's lifetime as they are.
  std::string kept = rewrite(21);
  ASSERT_EQ(Get("/api/getInfo", tok)["code"], 200);
  EXPECT_EQ(Session(tok)["expireTime"], kept);
  EXPECT_LE(kv::dal::Redis().Ttl(key), 21 * 60);

  // With 19 minutes left the request renews the session to the full 30 minutes, which the lifetime
  // check below sees as more than 29.
  std::string old = rewrite(19);
  ASSERT_EQ(Get("/api/getInfo", tok)["code"], 200);
  EXPECT_NE(Session(tok)["expireTime"], old);
  EXPECT_GT(kv::dal::Redis().Ttl(key), 29 * 60);
  // The renewal rewrites the record, so this makes sure the user part survived.
  EXPECT_EQ(Session(tok)["userName"], "alice");

  // With a lifetime of 20 minutes or less, every request renews.
  kv::config::Data.token.expireTime = 20;
  std::string shortLived = Token("carol");
  // Only the key's lifetime is shortened, to 10 minutes. A value above 19 minutes afterwards can
  // therefore come only from a renewal.
  kv::dal::Redis().Expire(SessionKey(shortLived), 600);
  ASSERT_EQ(Get("/api/getInfo", shortLived)["code"], 200);
  EXPECT_GT(kv::dal::Redis().Ttl(SessionKey(shortLived)), 19 * 60);
}

TEST_F(SignIn, RenewalNeverRevivesAnEndedSession) {
  std::string tok = Token("alice");
  const std::string key = SessionKey(tok);
  // A request that authenticated just before a logout renews just after it.
  httplib::Request req;
  req.headers.emplace("Authorization", "Bearer " + tok);
  httplib::Response res;
  // The context is built by hand because a request over HTTP cannot be halted between its
  // authentication and its renewal.
  kv::web::Context c(req, res);
  auto session = kv::token::GetAuthUser(c);
  ASSERT_TRUE(session);
  // Deleting the key here plays the part of the logout that falls between the two steps.
  kv::dal::Redis().Del({key});
  kv::token::RefreshToken(c, *session.value);
  // The renewal may only extend a key that still exists. A plain write would bring the session
  // back and the logged-out token would work again.
  EXPECT_FALSE(kv::dal::Redis().Exists(key));
  EXPECT_EQ(Get("/api/getInfo", tok)["code"], 401);
}

TEST_F(SignIn, DisabledSessionIs601) {
  std::string tok = Token("alice");
  json s = Session(tok);
  // Only the session record changes while the user's row stays enabled, so the refusal shows that
  // the status is read from the session.
  s["status"] = "1";
  kv::dal::Redis().Set(SessionKey(tok), s.dump(), 600);
  json j = Get("/api/getInfo", tok);
  EXPECT_EQ(j["code"], 601);
  EXPECT_EQ(j["msg"], "用户被禁用");
}

// Sessions are answered from the Redis client's cache; a change made by another server (here a
// connection of its own) reaches the next requests within 100 ms.
TEST_F(SignIn, ASessionChangedFromOutsideIsRefusedWithin100ms) {
  using Clock = std::chrono::steady_clock;
  // Each change builds the arguments of one Redis command from the session key and the current
  // record. The expected code is 401 when the session is gone and 601 when it is present but
  // disabled.
  const struct {
    const char* what;
    std::function<std::vector<std::string>(const std::string& key, json session)> change;
    int code;
  } cases[] = {
      {"deleted", [](const std::string& k, json) { return std::vector<std::string>{"DEL", k}; },
       401},
      {"expired", [](const std::string& k, json) {
         return std::vector<std::string>{"PEXPIRE", k, "1"};
       }, 401},
      {"user disabled in place", [](const std::string& k, json s) {
         s["status"] = "1";
         // A plain SET would drop the key's lifetime; KEEPTTL changes the record and nothing else.
         return std::vector<std::string>{"SET", k, s.dump(), "KEEPTTL"};
       }, 601},
  };
  // Waits up to 5 seconds for the client's cache to be in use, since the command count below only
  // makes sense once it is.
  for (int i = 0; i < 500 && !kv::dal::Redis().CacheLive(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(kv::dal::Redis().CacheLive());
  for (const auto& k : cases) {
    std::string tok = Token("alice");
    ASSERT_EQ(Get("/api/test/open", tok)["code"], 200) << k.what;
    // The request before this one has brought the session into the cache, so the next must be
    // answered without a single Redis command. This proves the cache is really used before the
    // test checks that it is brought up to date.
    const auto before = kv::dal::Redis().CommandCount();
    ASSERT_EQ(Get("/api/test/open", tok)["code"], 200) << k.what;
    EXPECT_EQ(kv::dal::Redis().CommandCount(), before) << k.what << ": the session was read again";
    // The command goes through a separate connection, so the application's client does not learn
    // of the change from its own traffic.
    kvtest::OutsideRedis(k.change(SessionKey(tok), Session(tok)));
    const auto at = Clock::now();
    int code = 0;
    // Asks again every millisecond until the answer is no longer 200 or 100 ms have passed; the
    // last code seen is the one checked, so a stale session shows up as 200.
    while ((code = Get("/api/test/open", tok)["code"]) == 200 &&
           Clock::now() - at < std::chrono::milliseconds(100))
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(code, k.code)
        << k.what << " after "
        << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - at).count() << " ms";
  }
}

TEST_F(SignIn, TokenRefusals) {
  std::string tok = Token("alice");
  // The forged tokens reuse the genuine claims, so they point to a live session. Their refusal
  // must then come from the signature or the start time, not from a session that cannot be found.
  auto claims =
      kv::token::ParseHS256(tok, kv::config::Data.token.secret, std::time(nullptr)).claims;
  auto wrongSecret = *kv::token::SignHS256(claims, "another-secret");
  auto later = claims;
  // One hour ahead, which is far beyond any small difference between clocks.
  later.NotBefore = std::time(nullptr) + 3600;
  auto notYet = *kv::token::SignHS256(later, kv::config::Data.token.secret);

  const struct {
    const char* what;
    std::string header;
  } cases[] = {
      {"missing", ""},
      {"malformed", "Bearer alpha.beta.gamma"},
      {"wrong secret, live session id", "Bearer " + wrongSecret},
      {"not yet valid, live session id", "Bearer " + notYet},
      {"lower-case scheme", "bearer " + tok},
      {"two blanks", "Bearer  " + tok},
      {"no scheme", tok},
  };
  for (const auto& c : cases) {
    httplib::Headers h;
    // The missing case sends no header at all instead of an empty one.
    if (!c.header.empty()) h.emplace("Authorization", c.header);
    json j = kvtest::Json(Client().Get("/api/getInfo", h));
    EXPECT_EQ(j["code"], 401) << c.what;
    EXPECT_EQ(j["msg"], "未登录") << c.what;
  }
  // Refused tokens that carry this session's id must not have ended the session.
  EXPECT_EQ(Get("/api/getInfo", tok)["code"], 200) << "the genuine token still works";
}

TEST_F(SignIn, FailingRandomSourceFailsTheLogin) {
  auto before = kv::dal::Redis().Scan(rk::UserTokenKey + "*").size();
  // The captcha is taken while the random source still works, so that the login is the step that
  // meets the failure.
  auto [id, answer] = Captcha();
  kv::uuid::SetRandomSource([](void*, std::size_t, std::string* e) {
    if (e) *e = "读取随机数失败: 测试";
    return false;
  });
  json body = {{"username", "carol"}, {"password", kPassword}, {"code", answer}, {"uuid", id}};
  json j = kvtest::Json(Client().Post("/api/login", body.dump(), "application/json"));
  // Reset straight after the request, ahead of the checks, so that later tests can draw random ids
  // again.
  kv::uuid::SetRandomSource(nullptr);
  EXPECT_EQ(j["code"], 500);
  EXPECT_EQ(j["msg"], "读取随机数失败: 测试");
  EXPECT_FALSE(j.contains("token"));
  EXPECT_EQ(kv::dal::Redis().Scan(rk::UserTokenKey + "*").size(), before);
  // A login that went on with an empty id would have stored its session under the bare prefix.
  EXPECT_FALSE(kv::dal::Redis().Exists(rk::UserTokenKey));
}

TEST_F(SignIn, BodiesThatDoNotBind) {
  // The last body is well-formed JSON with a name of 9000 characters, so it is its size that gets
  // it refused.
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"empty", ""},
      {"not JSON", "username=admin"},
      {"wrong type", R"({"username": 5})"},
      {"too large", R"({"username":")" + std::string(9000, 'a') + R"("})"},
  };
  for (const auto& c : cases) {
    json j = kvtest::Json(Client().Post("/api/login", c.body, "application/json"));
    EXPECT_EQ(j["code"], 400) << c.what;
    // The text depends on what went wrong with the body, so only its presence is checked.
    EXPECT_FALSE(j["msg"].get<std::string>().empty()) << c.what;
  }
  // Give the writer a moment: nothing may arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // A body that does not bind is no login attempt, so unlike a refused login it leaves no row.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_logininfor"), 0);
}

namespace {

// The most memory this process has held since ResetPeakMemory, in KiB.
std::int64_t PeakMemoryKb() {
  // Linux reports the peak resident size in the VmHWM line. The offset 6 skips the label and its
  // colon, and atoll then skips the blanks and stops before the unit. The result is -1 if the line
  // is not found.
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6);
  return -1;
}

// Writing 5 to clear_refs sets the peak back to the current resident size, so a later reading
// shows only growth since this call. The temporary stream closes at the end of the statement,
// which flushes the write.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace

// A login body beyond the cap is dropped while it arrives: the reply is the recorder's refusal,
// the server never holds the body, and the connection goes on serving.
TEST_F(SignIn, OversizedBodiesAreDroppedWhileRead) {
  // The sizes are 160 MiB and 48 MiB, both far above the 16 MiB of growth allowed below, so a body
  // held in memory would show.
  const struct {
    const char* what;
    bool chunked;
    std::size_t size;
  } cases[] = {
      {"declared by Content-Length", false, std::size_t(160) << 20},
      {"chunked, counted as it arrives", true, std::size_t(48) << 20},
  };
  // The opening JSON text is 13 characters long, so the piece is exactly 64 KiB. Client and server
  // share one process, so the client sends this one piece again and again; building the whole body
  // would itself raise the measured peak.
  const std::string piece = R"({"username":")" + std::string(64 * 1024 - 13, 'a');
  for (const auto& c : cases) {
    auto cli = Client();
    cli.set_keep_alive(true);
    cli.set_write_timeout(60, 0);
    auto provide = [&](std::size_t offset, httplib::DataSink& sink) {
      // The last piece is shortened so that exactly the declared number of bytes is sent.
      std::size_t n = std::min(piece.size(), c.size - offset);
      return sink.write(piece.data(), n);
    };
    ResetPeakMemory();
    // Read right after the reset, this is about the memory in use now and serves as the base for
    // the growth check.
    std::int64_t before = PeakMemoryKb();
    httplib::Result res =
        c.chunked ? cli.Post("/api/login",
                             [&](std::size_t offset, httplib::DataSink& sink) {
                               // A chunked body has no declared length, so the provider has to
                               // announce the end itself; returning false would abort the request
                               // instead.
                               if (offset >= c.size) {
                                 sink.done();
                                 return true;
                               }
                               return provide(offset, sink);
                             },
                             "application/json")
                  : cli.Post("/api/login", c.size,
                             [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               return provide(offset, sink);
                             },
                             "application/json");
    ASSERT_TRUE(res) << c.what << ": " << httplib::to_string(res.error());
    // A refusal travels as HTTP status 200 with its own code in the JSON body.
    EXPECT_EQ(res->status, 200) << c.what;
    json j = kvtest::Json(res);
    EXPECT_EQ(j["code"], 400) << c.what;
    EXPECT_EQ(j["msg"], "请求体过大") << c.what;
    EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), "*") << c.what;
    EXPECT_LT(PeakMemoryKb() - before, 16 * 1024) << c.what << ": the body was held in memory";
    // The same keep-alive client asks again; bytes of the dropped body left unread on the
    // connection would be taken for the start of this request.
    auto next = cli.Get("/api/captchaImage");
    ASSERT_TRUE(next) << c.what << ": the connection goes on";
    EXPECT_EQ(kvtest::Json(next)["code"], 200) << c.what;
  }
  // Bodies within the cap still reach the login whole, in every form httplib reads.
  for (bool chunked : {false, true}) {
    auto [id, answer] = Captcha();
    std::string body =
        json{{"username", "admin"}, {"password", kPassword}, {"code", answer}, {"uuid", id}}.dump();
    // The chunked form sends 7 bytes at a time, so the login succeeds only if the server puts the
    // many small chunks together again.
    auto res = chunked ? Client().Post("/api/login",
                                       [&](std::size_t offset, httplib::DataSink& sink) {
                                         if (offset >= body.size()) {
                                           sink.done();
                                           return true;
                                         }
                                         return sink.write(body.data() + offset,
                                                           std::min<std::size_t>(7, body.size() - offset));
                                       },
                                       "application/json")
                       : Client().Post("/api/login", body, "application/json");
    EXPECT_EQ(kvtest::Json(res)["code"], 200) << (chunked ? "chunked" : "with Content-Length");
  }
  // A multipart form is no login either way, but only an oversized one is refused for its size.
  httplib::MultipartFormDataItems small = {{"username", "admin", "", ""}};
  json j = kvtest::Json(Client().Post("/api/login", small));
  EXPECT_EQ(j["code"], 400);
  // The small form fails for another reason than its size, so the size message must not appear;
  // the 1 MiB form after it has to get exactly that message.
  EXPECT_NE(j["msg"], "请求体过大");
  httplib::MultipartFormDataItems large = {{"file", std::string(1 << 20, 'x'), "a.bin", ""}};
  EXPECT_EQ(kvtest::Json(Client().Post("/api/login", large))["msg"], "请求体过大");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_logininfor WHERE msg = '请求体过大'"), 0);
}

TEST_F(SignIn, LogoutWithoutSessionWritesNothing) {
  json j = kvtest::Json(Client().Post("/api/logout", "", "application/json"));
  EXPECT_EQ(j["code"], 401);
  // An absent row proves something only after the background writer has had time to write one.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_logininfor"), 0);
}

TEST_F(SignIn, OddUserNamesStillLeaveTheirRow) {
  // An overlong name is cut to the column rather than losing the attempt's row.
  std::string longName(300, 'z');
  EXPECT_EQ(Login(longName, "x")["msg"], "用户不存在或被禁用");
  // The 300 letters are cut to 128. The comparison is with exactly that text, so a name cut
  // shorter or longer would not be found.
  EXPECT_TRUE(WaitForRows("user_name = REPEAT('z', 128) AND status = '1'", 1));
}

TEST_F(SignIn, ChainAndMatching) {
  auto c = Client();
  // A preflight request is answered in full before any login: status 204, an empty body and the
  // cross-origin headers a browser asks for.
  auto pre = c.Options("/api/login");
  ASSERT_TRUE(pre);
  EXPECT_EQ(pre->status, 204);
  EXPECT_EQ(pre->body, "");
  EXPECT_EQ(pre->get_header_value("Access-Control-Allow-Origin"), "*");
  EXPECT_TRUE(pre->has_header("Access-Control-Allow-Methods"));
  EXPECT_TRUE(pre->has_header("Access-Control-Allow-Headers"));
  EXPECT_TRUE(pre->has_header("Access-Control-Expose-Headers"));
  EXPECT_TRUE(pre->has_header("Access-Control-Allow-Credentials"));

  // A lambda without a return value, as ASSERT_TRUE leaves the function with a plain return.
  auto notFound = [&](httplib::Result res) {
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    EXPECT_EQ(res->body, "404 page not found");
  };
  // A known path with a method it was not registered for counts as unmatched and gives 404, not
  // 405. The same holds for a trailing slash, which is not redirected to the path without it.
  notFound(c.Patch("/api/getInfo", "", "application/json"));
  notFound(c.Get("/api/nope"));
  notFound(c.Get("/api/getInfo/"));
  notFound(c.Get("/api/login"));
  auto info = c.Get("/api/getInfo");
  ASSERT_TRUE(info);
  // A matched route reports its refusal inside the body with HTTP status 200, while an unmatched
  // one gives a real 404.
  EXPECT_EQ(info->status, 200);
  EXPECT_EQ(kvtest::Json(info)["code"], 401);
  // The header is present on a refusal too; without it a page from another origin could not read
  // the 401.
  EXPECT_EQ(info->get_header_value("Access-Control-Allow-Origin"), "*");
}

TEST(SignInStart, EmptySecretStopsRegistration) {
  // This test does not use the fixture class, so it makes sure of the environment itself before it
  // touches the configuration.
  kvtest::Env::Get();
  std::string secret = kv::config::Data.token.secret;
  kv::config::Data.token.secret = "";
  // The server object must fail while it is being built, so an application without a signing
  // secret does not come up at all.
  EXPECT_THROW(kvtest::AppServer app, std::invalid_argument);
  // The secret is put back because the configuration is shared by all tests of the process.
  kv::config::Data.token.secret = secret;
}

}  // namespace
