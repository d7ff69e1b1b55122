// Notices and the inbox over HTTP against the harness's MariaDB: the id shapes of release, mark
// read and delete; release targets, failures and skips; revoke, update, delete, detail and the
// export; the release permission; every inbox route of several users; and races of releases and
// of creations.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "app/service/system/annountcement_service.h"
#include "support/api_support.h"
#include "support/workbook.h"

namespace {

using nlohmann::json;
using Strings = std::vector<std::string>;

// Users 2 editor (role 2: notice list and add only), 3 bob, 4 carol, 5 dora (disabled).
// Notices 1 and 2 are drafts for bob and carol, 3 a draft for everyone.
constexpr const char* kFixture = R"SQL(
DELETE FROM sys_user WHERE user_id > 1;
DELETE FROM sys_role WHERE role_id > 1;
DELETE FROM sys_user_role WHERE user_id > 1 OR role_id > 1;
DELETE FROM sys_role_menu WHERE role_id > 1;
DELETE FROM sys_oper_log;
DELETE FROM sys_annountcement;
DELETE FROM sys_annountcement_send;
INSERT INTO sys_user (user_id, user_name, nick_name, status) VALUES
  (2, 'editor', 'Editor', '0'), (3, 'bob', 'Bob', '0'), (4, 'carol', 'Carol', '0'),
  (5, 'dora', 'Dora', '1');
INSERT INTO sys_role (role_id, role_name, role_sort, status) VALUES (2, 'editors', 2, '0');
INSERT INTO sys_user_role (user_id, role_id) VALUES (2, 2);
INSERT INTO sys_role_menu (role_id, menu_id) SELECT 2, menu_id FROM sys_menu
  WHERE perms IN ('system:annountcement:list', 'system:annountcement:add');
INSERT INTO sys_annountcement (id, title, msg_content, priority, msg_category, msg_type,
                               send_status, user_ids, create_by, create_time) VALUES
  (1, '停电通知', '周六停电', 'H', '1', 'USER', '0', 'bob,carol', 'admin', '2026-01-01 09:00:00'),
  (2, '体检安排', '周一体检', 'M', '2', 'USER', '0', 'bob, carol', 'admin', '2026-01-02 09:00:00'),
  (3, '放假通知', '元旦放假', 'L', '1', 'ALL', '0', '', 'admin', '2026-01-03 09:00:00');
)SQL";

// Builds on the fixed users and three drafts of the fixture. Tests act through the routes with
// admin_ and then read the tables directly with Status and Deliveries, so a wrong reply and a
// wrong effect are told apart.
class Notices : public kvtest::ServerTest {
 protected:
  // Also called in the middle of tests that loop over cases, to bring back the drafts and empty
  // the deliveries before each one.
  void SetUp() override {
    kvtest::Env::Get().Sql(kFixture);
    admin_ = As(1, "admin");
  }

  // Sends the body as text, so the id reaches the server in exactly the written shape.
  json Release(const std::string& body) {
    return admin_.PutRaw("/api/system/annountcement/doReleaseData", body);
  }
  // As the tests use it, '0' is a draft, '1' released and '2' revoked.
  static std::string Status(int id) {
    return kvtest::Text("SELECT send_status FROM sys_annountcement WHERE id = " + std::to_string(id));
  }
  // "annt:user" of every delivery, in order.
  static Strings Deliveries() {
    // One entry for each row and not for each user, so a notice delivered twice to someone appears
    // twice.
    return kvtest::Texts(
        "SELECT CONCAT(annt_id, ':', user_id) FROM sys_annountcement_send ORDER BY annt_id, user_id, id");
  }

  kvtest::Api admin_;
};

// Calls the parser directly, without a server. Unusable input gives an empty list rather than an
// error; the routes turn that into their own messages.
TEST(NoticeIds, ShapesOfTheIdValue) {
  struct Case {
    const char* json;
    std::vector<std::int64_t> ids;
  };
  // Fractions are cut toward zero, so -2.5 gives -2. A string is split at commas, and its parts
  // are trimmed. The strings inside an array are not: " 8" is dropped while "+3" counts. Repeated
  // ids are kept. Numbers beyond the signed 64-bit range, such as 2^64 - 1, give nothing.
  const Case cases[] = {
      {"5", {5}},
      {"5.9", {5}},
      {"-2.5", {-2}},
      {"\"5\"", {5}},
      {"\" 5 , ,7,x,\"", {5, 7}},
      {"\"\"", {}},
      {"\"all\"", {}},
      {R"([5, "7", 7.8, " 8", "", null, true, [1], {"a": 1}, "9x", "+3", 5])", {5, 7, 7, 3, 5}},
      {R"([" 5"])", {}},
      {"[]", {}},
      {"null", {}},
      {"true", {}},
      {R"({"id": 1})", {}},
      {"1e30", {}},
      {"18446744073709551615", {}},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(kv::service::system::ParseIdsFromInterface(json::parse(k.json)), k.ids) << k.json;
  }
}

// The same shapes through the route, where the effect counts: which drafts become released and who
// receives them.
TEST_F(Notices, ReleaseReadsEveryIdShape) {
  struct Case {
    const char* body;
    Strings statuses;  // of notices 1 and 2 afterwards
  };
  // 1.7 releases notice 1. In [1, 1] the second id meets a notice that is no longer a draft, so no
  // second set of deliveries appears.
  const Case cases[] = {
      {R"({"id": 1})", {"1", "0"}},
      {R"({"id": "1"})", {"1", "0"}},
      {R"({"id": 1.7})", {"1", "0"}},
      {R"({"id": "1, 2"})", {"1", "1"}},
      {R"({"id": [1, 2]})", {"1", "1"}},
      {R"({"id": [1, "2"]})", {"1", "1"}},
      {R"({"id": [1, 1]})", {"1", "0"}},
  };
  for (const auto& k : cases) {
    SetUp();
    json j = Release(k.body);
    EXPECT_EQ(j["code"], 200) << k.body << " " << j.dump();
    EXPECT_EQ((Strings{Status(1), Status(2)}), k.statuses) << k.body;
    // One delivery per receiver of each released notice, even when an id repeats.
    Strings expected = {"1:3", "1:4"};
    // Notice 2 is stored for "bob, carol", so its space must be trimmed for 2:4 to appear.
    if (k.statuses[1] == "1") expected.insert(expected.end(), {"2:3", "2:4"});
    EXPECT_EQ(Deliveries(), expected) << k.body;
  }
  // Notice 1 is released in the last case as in every other, and the sender is the user who
  // released it.
  EXPECT_EQ(kvtest::Text("SELECT sender FROM sys_annountcement WHERE id = 1"), "admin");
  EXPECT_NE(kvtest::Text("SELECT send_time FROM sys_annountcement WHERE id = 1"), "<none>");

  // These all come down to no id at all, including the array whose string has a leading space.
  // They get one common message.
  for (const char* body : {R"({"id": [" 1"]})", R"({"id": null})", R"({})", R"({"id": ""})"}) {
    json j = Release(body);
    EXPECT_EQ(j["code"], 500) << body;
    EXPECT_EQ(j["msg"], "请选择要发布的通告消息") << body;
  }
}

// An unknown id fails the whole request, while a notice that exists but is no draft is passed over
// quietly.
TEST_F(Notices, ReleaseFailsWholeOrSkipsWhatIsNoDraft) {
  // The unknown id stands in the middle, so notice 1 has its turn before the failure and must
  // still be a draft without deliveries afterwards.
  json j = Release(R"({"id": [1, 999, 2]})");
  EXPECT_EQ(j["code"], 500);
  EXPECT_EQ(j["msg"], "record not found");
  EXPECT_EQ((Strings{Status(1), Status(2)}), (Strings{"0", "0"}));
  EXPECT_TRUE(Deliveries().empty());
  EXPECT_EQ(kvtest::LastOperLog(), "<none>");

  ASSERT_EQ(Release(R"({"id": 1})")["code"], 200);
  EXPECT_EQ(kvtest::LastOperLog(), "发布通告消息[停电通知]|2");
  // Makes notice 2 a revoked one directly, so that the next request holds one released and one
  // revoked notice and no draft.
  kvtest::Env::Get().Sql("UPDATE sys_annountcement SET send_status = '2' WHERE id = 2");
  kvtest::Env::Get().Sql("DELETE FROM sys_oper_log");
  EXPECT_EQ(Release(R"({"id": [1, 2]})")["code"], 200);
  // Still the deliveries of the first release only, neither doubled nor joined by any of notice 2.
  EXPECT_EQ(Deliveries(), (Strings{"1:3", "1:4"}));
  EXPECT_EQ((Strings{Status(1), Status(2)}), (Strings{"1", "2"}));
  // The log names every requested notice, even though none of them changed.
  EXPECT_EQ(kvtest::LastOperLog(), "发布通告消息[停电通知, 体检安排]|2");
}

// The receivers are worked out from msg_type and user_ids at the time of release, so each case
// rewrites those columns first.
TEST_F(Notices, ReleaseTargets) {
  struct Case {
    const char* type;
    const char* names;
    Strings deliveries;
  };
  // Names are trimmed, and blank or unknown ones are skipped. A name listed twice is delivered
  // twice, so 1:3 appears two times. "BOB,bob " gives only one delivery, so the capital form
  // matches nobody. The type heeds case as well: "all" reaches no one.
  const Case cases[] = {
      // Every row of the user table, the disabled account included.
      {"ALL", "", {"1:1", "1:2", "1:3", "1:4", "1:5"}},
      {"USER", " bob , ,carol,nobody,bob", {"1:3", "1:3", "1:4"}},
      {"USER", "BOB,bob ", {"1:3"}},
      {"all", "", {}},
      {"", "bob", {}},
  };
  for (const auto& k : cases) {
    SetUp();
    kvtest::Env::Get().Sql(std::string("UPDATE sys_annountcement SET msg_type = '") + k.type +
                           "', user_ids = '" + k.names + "' WHERE id = 1");
    EXPECT_EQ(Release(R"({"id": 1})")["code"], 200) << k.type << k.names;
    // A notice without a single receiver still becomes released.
    EXPECT_EQ(Status(1), "1") << k.type << k.names;
    EXPECT_EQ(Deliveries(), k.deliveries) << k.type << "|" << k.names;
  }
}

// Revoking deletes the deliveries of that notice alone, and it is final: a later release leaves
// the status at '2'.
TEST_F(Notices, RevokeTakesEveryDeliveryBack) {
  ASSERT_EQ(Release(R"({"id": [1, 2]})")["code"], 200);
  // One delivery is already read, to show that revoking removes read ones as well as unread ones.
  kvtest::Env::Get().Sql("UPDATE sys_annountcement_send SET read_flag = '1' WHERE annt_id = 1 AND user_id = 3");

  // Here the id travels in the query and the request has no JSON body.
  json byQuery = admin_.FormJson("PUT", "/api/system/annountcement/doReovkeAnnountCement?id=1");
  EXPECT_EQ(byQuery["code"], 200) << byQuery.dump();
  EXPECT_EQ(Status(1), "2");
  // Only the deliveries of notice 2 remain.
  EXPECT_EQ(Deliveries(), (Strings{"2:3", "2:4"}));
  EXPECT_EQ(kvtest::LastOperLog(), "撤销通告消息[停电通知]|2");
  EXPECT_NE(kvtest::Text("SELECT cancel_time FROM sys_annountcement WHERE id = 1"), "<none>");
  EXPECT_EQ(kvtest::Text("SELECT update_by FROM sys_annountcement WHERE id = 1"), "admin");

  // A JSON body names the id instead.
  EXPECT_EQ(admin_.Put("/api/system/annountcement/doReovkeAnnountCement", {{"id", 2}})["code"], 200);
  EXPECT_TRUE(Deliveries().empty());
  // Released again: nothing happens.
  EXPECT_EQ(Release(R"({"id": 1})")["code"], 200);
  EXPECT_EQ(Status(1), "2");
  EXPECT_TRUE(Deliveries().empty());

  struct Refusal {
    std::string path;
    const char* msg;
  };
  const std::string base = "/api/system/annountcement/doReovkeAnnountCement";
  // An id of 0 counts as absent and gets the same message as no id. 999 is well formed and fails
  // only when the notice is looked up.
  const Refusal refusals[] = {
      {base + "?id=999", "通告消息不存在"},
      {base, "binding: field id is required"},
      {base + "?id=0", "binding: field id is required"},
  };
  for (const auto& r : refusals) {
    json j = admin_.FormJson("PUT", r.path);
    EXPECT_EQ(j["code"], 500) << r.path;
    EXPECT_EQ(j["msg"], r.msg) << r.path;
  }
  // Only the code is checked here, not the wording for an id that is no number.
  EXPECT_EQ(admin_.FormJson("PUT", base + "?id=x")["code"], 500);
}

// Follows notices through creation, update, detail and deletion, and checks the log entry of each
// change.
TEST_F(Notices, CreateUpdateDeleteAndDetail) {
  json created = admin_.Post("/api/system/annountcement/addAnnountCement",
                             {{"title", "新通知"}, {"msgContent", "内容"}, {"priority", "H"},
                              {"msgCategory", ""}, {"msgType", "USER"}, {"userIds", "bob"}});
  EXPECT_EQ(created["code"], 200);
  EXPECT_EQ(kvtest::LastOperLog(), "新增通告消息[新通知]|1");
  // The parts are status 0, an empty sender, an empty category, admin, and two ones for the times
  // that are NULL. CONCAT yields NULL if any part is NULL, so this also shows that sender and
  // category are stored as empty texts.
  EXPECT_EQ(kvtest::Text("SELECT CONCAT(send_status, '|', sender, '|', msg_category, '|', create_by, '|', "
                         "ISNULL(send_time), ISNULL(cancel_time)) FROM sys_annountcement WHERE title = '新通知'"),
            "0|||admin|11");

  // The fixture already has this title, and creation refuses a second notice with it.
  json again = admin_.Post("/api/system/annountcement/addAnnountCement", {{"title", "停电通知"}});
  EXPECT_EQ(again["code"], 500);
  EXPECT_EQ(again["msg"], "新增通告消息的标题：停电通知 失败，该标题已经存在！");
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_annountcement WHERE title = '停电通知'"), 1);

  // An update may take an existing title; the sender goes, the deliveries stay.
  ASSERT_EQ(Release(R"({"id": 2})")["code"], 200);
  // Notice 2 has been released to bob and carol, and the update now takes the title of notice 1
  // and the target ALL.
  json upd = admin_.Put("/api/system/annountcement/updateAnnountCement",
                        {{"id", 2}, {"title", "停电通知"}, {"msgContent", "改"}, {"priority", "L"},
                         {"msgCategory", "1"}, {"msgType", "ALL"}, {"userIds", ""}});
  EXPECT_EQ(upd["code"], 200);
  EXPECT_EQ(kvtest::LastOperLog(), "修改通告消息[停电通知]|2");
  // The notice stays released with its sender emptied.
  EXPECT_EQ(kvtest::Text("SELECT CONCAT(title, '|', sender, '|', send_status, '|', msg_type, '|', update_by) "
                         "FROM sys_annountcement WHERE id = 2"),
            "停电通知||1|ALL|admin");
  // The new target ALL sends nothing to further users; receivers are fixed at release.
  EXPECT_EQ(Deliveries(), (Strings{"2:3", "2:4"}));

  json detail = admin_.Get("/api/system/annountcement/2");
  EXPECT_EQ(detail["data"]["title"], "停电通知");
  EXPECT_EQ(detail["data"]["sendStatus"], "1");
  EXPECT_FALSE(detail["data"].contains("createBy"));
  // An unknown id and one that is no number both answer with success and a blank record whose id
  // is 0, so the code alone does not tell whether the notice exists.
  for (const char* missing : {"/api/system/annountcement/999", "/api/system/annountcement/x"}) {
    json d = admin_.Get(missing);
    EXPECT_EQ(d["code"], 200) << missing;
    EXPECT_EQ(d["data"]["id"], 0) << missing;
  }

  // The bad part stops the request before any row is deleted, so notice 1 is kept.
  json bad = admin_.Delete("/api/system/annountcement/1,x");
  EXPECT_EQ(bad["code"], 500);
  EXPECT_EQ(bad["msg"], "x转换失败：不是有效的整数");
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_annountcement WHERE id IN (1, 2)"), 2);
  EXPECT_EQ(admin_.Delete("/api/system/annountcement/2,1,999")["code"], 200);
  // Both names are the same because the update gave notice 2 the title of notice 1. The unknown
  // 999 adds no name.
  EXPECT_EQ(kvtest::LastOperLog(), "删除通告消息[停电通知, 停电通知]|3");
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_annountcement WHERE id IN (1, 2)"), 0);
  // Deleting a notice takes its deliveries with it.
  EXPECT_TRUE(Deliveries().empty());
}

TEST_F(Notices, ListSelectionsAndExport) {
  struct Case {
    httplib::Params q;
    std::vector<int> ids;
    int total;
  };
  // Newest first means 3, 2, 1. Chosen ids come unpaged with total 0, while "all" pages as usual,
  // so page 2 of size 2 holds only notice 1. Filters combine: the titles of 1 and 3 contain 通知,
  // and priority L leaves 3.
  const Case cases[] = {
      {{{"pageSize", "2"}}, {3, 2}, 3},
      {{{"pageSize", "2"}, {"selections", "all"}, {"pageNum", "2"}}, {1}, 3},
      {{{"pageSize", "1"}, {"selections", "1, 3"}}, {3, 1}, 0},
      {{{"pageSize", "1"}, {"selections", "x"}}, {3, 2, 1}, 0},
      {{{"pageSize", "-1"}}, {}, 3},
      {{{"pageSize", "0"}}, {}, 3},
      {{{"pageSize", "10"}, {"msgCategory", "1"}}, {3, 1}, 2},
      {{{"pageSize", "10"}, {"title", "通知"}, {"priority", "L"}}, {3}, 1},
  };
  for (const auto& k : cases) {
    json j = admin_.FormJson("GET", "/api/system/annountcement/list", k.q);
    std::vector<int> ids;
    for (const auto& r : j["rows"]) ids.push_back(r["id"]);
    std::string label = httplib::detail::params_to_query_str(k.q);
    EXPECT_EQ(ids, k.ids) << label;
    EXPECT_EQ(j["total"], k.total) << label;
  }

  ASSERT_EQ(Release(R"({"id": 3})")["code"], 200);
  // Sets a fixed release time that can be compared, and codes without a label, to see how the
  // export writes them.
  kvtest::Env::Get().Sql(
      "UPDATE sys_annountcement SET send_time = '2026-02-01 08:30:00', priority = 'X', "
      "msg_category = '7', msg_type = 'all' WHERE id = 3");
  auto res = admin_.Form("POST", "/api/system/annountcement/export", {{"selections", "all"}});
  ASSERT_TRUE(res);
  json cells = kvtest::OpenpyxlCells(res->body);
  // Three notices and the heading.
  ASSERT_EQ(cells.size(), 4u) << cells.dump();
  EXPECT_EQ(cells[0], json::parse(R"(["公告标题","消息内容","消息类型","发布人","优先级","通告对象",
                                      "发布状态","发布时间","撤销时间","发布指定的用户"])"));
  // An unknown category is given a word, but an unknown priority and an unknown target leave their
  // cells empty. Lower-case "all" is such an unknown target.
  EXPECT_EQ(cells[1], json::parse(R"(["放假通知","元旦放假","未知","admin",null,null,"已发布",
                                      "2026-02-01 08:30:00",null,null])"));
  // The oldest notice is last. It is an untouched draft, so sender and both times are empty, while
  // H and USER turn into words.
  EXPECT_EQ(cells[3], json::parse(R"(["停电通知","周六停电","通知公告",null,"高","指定用户","未发布",
                                      null,null,"bob,carol"])"));
  EXPECT_EQ(cells[2][2], "系统消息");
  EXPECT_EQ(cells[2][4], "中");
  json widths = kvtest::OpenpyxlWidths(res->body);
  // Only the whole part is compared, as a stored width can carry a fraction.
  EXPECT_EQ(std::floor(widths["A"].get<double>()), 25);
  EXPECT_EQ(std::floor(widths["J"].get<double>()), 20);
  // Looks only for the fixed start of the download's name.
  EXPECT_NE(res->get_header_value("Content-Disposition").find("annt_"), std::string::npos);
}

// The editor's role holds the list and add strings. Releasing, revoking and deleting must each be
// refused without touching the notice.
TEST_F(Notices, ReleaseNeedsItsOwnPermission) {
  auto editor = As(2, "editor");
  EXPECT_EQ(editor.Get("/api/system/annountcement/list")["code"], 200);
  EXPECT_EQ(editor.Post("/api/system/annountcement/addAnnountCement", {{"title", "编辑的"}})["code"], 200);
  // The detail route answers the editor too, whose role names only list and add.
  EXPECT_EQ(editor.Get("/api/system/annountcement/1")["data"]["id"], 1);
  json refused = editor.PutRaw("/api/system/annountcement/doReleaseData", R"({"id": 1})");
  EXPECT_EQ(refused["code"], 601);
  EXPECT_EQ(refused["msg"], "权限不足");
  // Reads the table, since a refusal sent after the work was done would look the same in the
  // reply.
  EXPECT_EQ(Status(1), "0");
  EXPECT_TRUE(Deliveries().empty());
  for (const auto& path : {std::string("/api/system/annountcement/doReovkeAnnountCement?id=1")}) {
    EXPECT_EQ(editor.FormJson("PUT", path)["code"], 601);
  }
  EXPECT_EQ(editor.Delete("/api/system/annountcement/1")["code"], 601);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_annountcement WHERE id = 1"), 1);
}

// Follows the same three notices through several inboxes, so the numbers build on each other and
// the order of the steps must be kept.
TEST_F(Notices, InboxOfEachUser) {
  // Notices 1 and 2 go to bob and carol, and 3 goes to everyone. That gives these two three
  // deliveries each.
  ASSERT_EQ(Release(R"({"id": [1, 2, 3]})")["code"], 200);
  auto bob = As(3, "bob");
  auto carol = As(4, "carol");
  // Asks the server each time, so the count shows the state after the latest change.
  auto unread = [](const kvtest::Api& a) { return a.Get("/api/system/annountcementSend/getUnreadCount")["data"]; };
  EXPECT_EQ(unread(bob), 3);
  EXPECT_EQ(unread(carol), 3);
  // dora gets only the notice for everyone; her account is disabled, but deliveries are made to it
  // all the same.
  EXPECT_EQ(unread(As(5, "dora")), 1);

  auto bobIds = [&](int annt) {
    // bob receives each notice once, so the pair of user and notice finds a single delivery.
    return kvtest::Text("SELECT id FROM sys_annountcement_send WHERE user_id = 3 AND annt_id = " +
                        std::to_string(annt));
  };
  std::string b1 = bobIds(1), b2 = bobIds(2), b3 = bobIds(3);
  // A delivery of carol's, used below to try changing it from bob's session.
  std::string c1 = kvtest::Text("SELECT id FROM sys_annountcement_send WHERE user_id = 4 AND annt_id = 1");

  json list = bob.Get("/api/system/annountcementSend/list?pageNum=1&pageSize=10");
  ASSERT_EQ(list["total"], 3);
  EXPECT_EQ(list["rows"][0]["anntId"], 3);  // newest delivery first
  EXPECT_EQ(list["rows"][2]["title"], "停电通知");
  EXPECT_EQ(list["rows"][2]["msgContent"], "周六停电");
  EXPECT_EQ(list["rows"][2]["sender"], "admin");
  EXPECT_EQ(list["rows"][2]["priority"], "H");
  EXPECT_EQ(list["rows"][2]["readFlag"], "0");
  EXPECT_FALSE(list["rows"][2]["sendTime"].is_null());

  // Mark read: each id shape, another user's id changes nothing.
  EXPECT_EQ(bob.Put("/api/system/annountcementSend/editAnnountCementSendById", {{"id", std::stoll(b1)}})["code"], 200);
  EXPECT_EQ(unread(bob), 2);
  // The array mixes a string with a number. The first is bob's own delivery and is marked; the
  // second is carol's and is passed over without an error.
  EXPECT_EQ(bob.Put("/api/system/annountcementSend/editAnnountCementSendById", {{"id", json::array({b2, std::stoll(c1)})}})["code"], 200);
  EXPECT_EQ(unread(bob), 1);
  EXPECT_EQ(unread(carol), 3);
  // The user who read the message is recorded on the delivery.
  EXPECT_EQ(kvtest::Text("SELECT update_by FROM sys_annountcement_send WHERE id = " + b2), "bob");
  // The x is dropped and the rest of the string is used, which brings bob to zero.
  EXPECT_EQ(bob.Put("/api/system/annountcementSend/editAnnountCementSendById", {{"id", b3 + ", x"}})["code"], 200);
  EXPECT_EQ(unread(bob), 0);
  // Each of these yields no id, which is an error here and not a request that does nothing.
  for (const char* body : {R"({"id": []})", R"({"id": null})", R"({})", R"({"id": [" 5"]})"}) {
    json j = bob.PutRaw("/api/system/annountcementSend/editAnnountCementSendById", body);
    EXPECT_EQ(j["code"], 500) << body;
    EXPECT_EQ(j["msg"], "请选择要设置为已读的消息") << body;
  }

  // Filters and id selections.
  struct Case {
    std::string query;
    std::size_t rows;
    int total;
  };
  // carol's id c1 is in the selection, but bob gets only his own two rows. A selection without a
  // usable id restricts nothing and returns all three. A negative page size gives no rows but
  // keeps the real total.
  const Case cases[] = {
      {"pageSize=10&readFlag=1", 3, 3},
      {"pageSize=10&readFlag=0", 0, 0},
      {"pageSize=10&title=%E9%80%9A%E7%9F%A5", 2, 2},  // 通知
      {"pageSize=1&selections=" + b1 + "," + b2 + "," + c1, 2, 0},
      {"pageSize=1&selections=x", 3, 0},
      {"pageSize=-1", 0, 3},
  };
  for (const auto& k : cases) {
    json j = bob.Get("/api/system/annountcementSend/list?" + k.query);
    EXPECT_EQ(j["rows"].size(), k.rows) << k.query;
    EXPECT_EQ(j["total"], k.total) << k.query;
  }

  // Delete: carol's own unread one, then refusals; bob's ids in carol's request change nothing.
  EXPECT_EQ(carol.Put("/api/system/annountcementSend/delCementSendById", {{"ids", json::array({std::stoll(c1), std::stoll(b3)})}})["code"], 200);
  // carol had three unread, and deleting her own unread one leaves two. bob's id in the same
  // request did nothing.
  EXPECT_EQ(unread(carol), 2);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_annountcement_send WHERE id = " + b3), 1);
  // Deleting a delivery removes it from one inbox and leaves the notice itself in place.
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_annountcement WHERE id = 1"), 1);
  // The second body uses id, the key of the mark-read route; this one reads ids, so it finds
  // nothing to delete.
  for (const char* body : {R"({"ids": []})", R"({"id": [1]})", R"({"ids": "x"})"}) {
    json j = carol.PutRaw("/api/system/annountcementSend/delCementSendById", body);
    EXPECT_EQ(j["code"], 500) << body;
    EXPECT_EQ(j["msg"], "请选择要删除的消息") << body;
  }

  // Revoking takes the notice out of every inbox.
  EXPECT_EQ(admin_.FormJson("PUT", "/api/system/annountcement/doReovkeAnnountCement?id=3")["code"], 200);
  // Of the two carol had left, notice 3 goes with the revocation.
  EXPECT_EQ(unread(carol), 1);
  EXPECT_EQ(unread(As(5, "dora")), 0);
  EXPECT_EQ(bob.Get("/api/system/annountcementSend/list?pageSize=10")["total"], 2);
  // Marking messages as read leaves no entry in the operation log.
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_oper_log WHERE title LIKE '%已读%'"), 0);

  // A delivery whose notice is gone shows empty notice fields.
  kvtest::Env::Get().Sql("DELETE FROM sys_annountcement WHERE id = 2");
  // The notice row was deleted directly, so the delivery is still there and must be listed rather
  // than lost.
  json orphan = bob.Get("/api/system/annountcementSend/list?pageSize=10&selections=" + b2);
  ASSERT_EQ(orphan["rows"].size(), 1u);
  EXPECT_EQ(orphan["rows"][0]["title"], "");
  EXPECT_TRUE(orphan["rows"][0]["sendTime"].is_null());
}

// Two requests at once must have the effect of one. For releases this shows in the number of
// deliveries, for creations in the number of rows with the title.
TEST_F(Notices, RacingReleasesDeliverOnceAndRacingCreatesMakeOneNotice) {
  for (int round = 0; round < 10; ++round) {
    // Puts notice 3 back to a draft and removes the notice the previous round created, since
    // either would settle the race beforehand.
    SetUp();
    std::vector<std::thread> ts;
    // The replies are not compared: the later release finds no draft and still answers with
    // success.
    for (int i = 0; i < 2; ++i) ts.emplace_back([&] { Release(R"({"id": 3})"); });
    for (auto& t : ts) t.join();
    // One delivery for each of the five users; if both releases had gone through there would be
    // ten.
    EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_annountcement_send WHERE annt_id = 3"), 5)
        << "round " << round;

    // Sized before the threads start, so each writes its own element and the vector never grows
    // under them.
    std::vector<json> replies(2);
    std::vector<std::thread> cs;
    for (int i = 0; i < 2; ++i)
      cs.emplace_back([&, i] {
        // The index is captured by value, because the loop variable moves on while the threads
        // run.
        replies[i] = admin_.Post("/api/system/annountcement/addAnnountCement", {{"title", "同题"}});
      });
    for (auto& t : cs) t.join();
    EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_annountcement WHERE title = '同题'"), 1)
        << "round " << round;
    // Each comparison adds 0 or 1. The creation that loses must report a failure, and not a
    // success for a notice that was never stored.
    int ok = (replies[0]["code"] == 200) + (replies[1]["code"] == 200);
    EXPECT_EQ(ok, 1) << replies[0].dump() << replies[1].dump();
  }
}

}  // namespace
