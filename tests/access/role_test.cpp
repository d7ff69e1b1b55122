// Role administration over HTTP: list and export, create and update with the role's menu
// entries, status, delete, the users of a role, and how grants reach a user's information,
// route tree and guards at once.

#include <gtest/gtest.h>

#include <algorithm>

#include "access_support.h"
#include "app/router/router.h"
#include "common/excel/xlsx_reader.h"

namespace {

using kvtest::Api;
using kvtest::Count;
using kvtest::LastOperLog;
using kvtest::Text;
using kvtest::Texts;
using nlohmann::json;

// Roles 2 clerks (clerk), 5 archivists (enabled, sort 5), 6 auditors (disabled), 7 temps; users
// 4 ann and 5 ben without roles, 6 cat holding a deleted role 99.
constexpr const char* kRoles = R"SQL(
INSERT INTO sys_role (role_id, role_name, role_sort, status, remark, create_time) VALUES
  (5, 'archivists', 5, '0', 'files room', '2024-03-01 09:00:00'),
  (6, 'auditors', 6, '1', 'yearly', '2024-04-01 09:00:00'),
  (7, 'temps', 7, '0', '', '2024-05-01 09:00:00');
INSERT INTO sys_user (user_id, user_name, nick_name, phonenumber, status) VALUES
  (4, 'ann', 'Ann', '13700000004', '0'), (5, 'ben', 'Ben', '13600000005', '1'),
  (6, 'cat', 'Cat', '13500000006', '0');
INSERT INTO sys_user_role VALUES (6, 99), (4, 5), (5, 5);
INSERT INTO sys_role_menu VALUES (5, 100), (5, 200);
)SQL";

// Gives each test five roles, 1, 2, 5, 6 and 7, with known names, states, users and menu links;
// the expected ids and totals below are worked out from these rows.
class Roles : public kvtest::ServerTest {
 protected:
  // The order matters: the people script removes users, roles and links above 1 and empties the
  // log, so the fixed ids of the second script do not collide with what an earlier test left.
  void SetUp() override {
    kvtest::Env::Get().Sql(accesstest::kPeople);
    kvtest::Env::Get().Sql(kRoles);
    admin_ = As(1, "admin");
  }
  // Collects one number per row in reply order, so comparing the result checks the sorting as
  // well. Each row must carry the key.
  static std::vector<std::int64_t> Ids(const json& rows, const char* key) {
    std::vector<std::int64_t> out;
    for (const auto& r : rows) out.push_back(r[key]);
    return out;
  }
  // The role's menu ids as text, sorted, with duplicate links kept: two links to 200 show as two
  // entries.
  static std::vector<std::string> MenusOf(int roleId) {
    return Texts("SELECT menu_id FROM sys_role_menu WHERE role_id = " + std::to_string(roleId) +
                 " ORDER BY menu_id");
  }
  Api admin_;
};

// Checks which roles come back and which total is reported, which are two separate things: a
// request without a page size has no rows but the full total, and a list picked by ids reports 0.
TEST_F(Roles, ListFiltersPagingAndSelections) {
  // Page 2 of size 2 skips 1 and 2 and gives 5 and 6. The time range includes its end, so role 7,
  // created exactly then, is in; a begin without an end is ignored and all five come back. In
  // selections, spaces are trimmed and "x" is skipped, so "2,x, 5 " gives 2 and 5 even with page
  // size 1. If no id remains, as in "x,y", nothing is filtered. The word "all" leaves normal
  // paging in force.
  struct Case {
    std::string query;
    std::vector<std::int64_t> ids;
    std::int64_t total;
  } cases[] = {
      {"pageNum=1&pageSize=10", {1, 2, 5, 6, 7}, 5},
      {"pageNum=2&pageSize=2", {5, 6}, 5},
      {"pageNum=1", {}, 5},  // no page size: no rows, full count
      {"pageNum=1&pageSize=10&status=1", {6}, 1},
      {"pageNum=1&pageSize=10&roleName=or", {6}, 1},
      {"pageNum=1&pageSize=10&remark=room", {5}, 1},
      {"pageNum=1&pageSize=10&createTimeBegin=2024-03-15%2000:00:00&createTimeEnd=2024-05-01%2009:"
       "00:00",
       {6, 7},
       2},
      {"pageNum=1&pageSize=10&createTimeBegin=2024-03-15%2000:00:00", {1, 2, 5, 6, 7}, 5},
      {"pageNum=1&pageSize=1&selections=2,x,%205%20", {2, 5}, 0},
      {"pageNum=1&pageSize=1&selections=x,y", {1, 2, 5, 6, 7}, 0},
      {"pageNum=1&pageSize=2&selections=all", {1, 2}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    json r = admin_.Get("/api/system/role/list?" + c.query);
    ASSERT_EQ(r["code"], 200) << r.dump();
    // Rows and total are compared on their own, as neither follows from the other.
    EXPECT_EQ(Ids(r["rows"], "roleId"), c.ids);
    EXPECT_EQ(r["total"], c.total);
  }
  json row =
      admin_.Get("/api/system/role/list?pageNum=1&pageSize=10&roleName=archivists")["rows"][0];
  EXPECT_EQ(row["createTime"], "2024-03-01 09:00:00");
  EXPECT_EQ(row["flag"], false);
  EXPECT_EQ(admin_.Get("/api/system/role/list?pageNum=x")["code"], 500);
}

// Reads one role, then tries names: one held by another role is refused on create and on update,
// while a role may keep its own.
TEST_F(Roles, DetailAndNameChecks) {
  json d = admin_.Get("/api/system/role/5");
  // Compares the whole record, so an added field such as createTime would fail here. The role
  // script does not set menuCheckStrictly; true is what the table gives.
  EXPECT_EQ(d["data"], json({{"roleId", 5},
                             {"roleName", "archivists"},
                             {"roleSort", 5},
                             {"menuCheckStrictly", true},
                             {"status", "0"},
                             {"remark", "files room"}}));
  // An id that is no number reads as an empty record with id 0.
  EXPECT_EQ(admin_.Get("/api/system/role/abc")["data"]["roleId"], 0);

  json dup =
      admin_.Post("/api/system/role", {{"roleName", "temps"}, {"roleSort", 9}, {"menuIds", {100}}});
  EXPECT_EQ(dup["code"], 500);
  EXPECT_EQ(dup["msg"], "新增角色temps失败，该角色名称已经存在！");
  json taken = admin_.Put("/api/system/role", {{"roleId", 5}, {"roleName", "temps"}});
  EXPECT_EQ(taken["msg"], "修改成角色 temps 失败，该角色名已经存在！");
  // The role's own row must not count as a duplicate, or no update that repeats the name could
  // succeed.
  json own =
      admin_.Put("/api/system/role", {{"roleId", 5}, {"roleName", "archivists"}, {"roleSort", 8}});
  EXPECT_EQ(own["code"], 200) << own.dump();
  // The log text is the title and, after the bar, the kind of action: 2 for a change here, 1 for a
  // creation, 3 for a deletion and 4 for a grant or its withdrawal in the tests below.
  EXPECT_EQ(LastOperLog(), "角色修改[archivists]|2");
  EXPECT_EQ(Text("SELECT role_sort FROM sys_role WHERE role_id = 5"), "8");
}

// A creation stores the role and its menu links together. Menu ids may be left out, but a value of
// the wrong type stops the request before a role is stored.
TEST_F(Roles, CreateLinksTheMenusInOneTransaction) {
  // The empty status asks for the default, and 200 is listed twice to see what happens to a
  // duplicate.
  json r = admin_.Post("/api/system/role", {{"roleName", "通用"},
                                            {"roleSort", 3},
                                            {"status", ""},
                                            {"menuCheckStrictly", false},
                                            {"menuIds", {200, 100, 200}}});
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(LastOperLog(), "新增角色[通用]|1");
  // The new id is looked up by name and then used to read the role's row and its links.
  std::string id = Text("SELECT role_id FROM sys_role WHERE role_name = '通用'");
  // The parts are status 0 in place of the empty one, strict check 0 for false, the creator, and 1
  // for a creation time that is set.
  EXPECT_EQ(
      Text("SELECT CONCAT_WS('|', status, menu_check_strictly, create_by, create_time IS NOT NULL) "
           "FROM sys_role WHERE role_id = " +
           id),
      "0|0|admin|1");
  // Both links to 200 are stored; duplicates in the request are not merged.
  EXPECT_EQ(MenusOf(std::stoi(id)), (std::vector<std::string>{"100", "200", "200"}));

  json noMenus = admin_.Post("/api/system/role", {{"roleName", "空"}});
  EXPECT_EQ(noMenus["code"], 200);
  // A comma-separated text is not taken for a list of ids, unlike the form fields of the user
  // grants.
  json badBody = admin_.Post("/api/system/role", {{"roleName", "坏"}, {"menuIds", "1,2"}});
  EXPECT_EQ(badBody["code"], 500);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_role WHERE role_name = '坏'"), 0);
}

// The menu list has to tell "not sent" from "sent empty": absent and null keep the links, a list
// replaces them and an empty list removes them. Treating [] like null would make it impossible to
// take away a role's last entry.
TEST_F(Roles, UpdateMenuIdsAbsentNullEmptyOrListed) {
  struct Case {
    const char* what;
    json body;
    std::vector<std::string> menus;
  } cases[] = {
      {"absent keeps", {{"roleId", 5}, {"remark", "x"}}, {"100", "200"}},
      {"null keeps", {{"roleId", 5}, {"remark", "x"}, {"menuIds", nullptr}}, {"100", "200"}},
      {"listed replaces", {{"roleId", 5}, {"remark", "x"}, {"menuIds", {1, 3}}}, {"1", "3"}},
      {"[] removes all", {{"roleId", 5}, {"remark", "x"}, {"menuIds", json::array()}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from links 100 and 200 again, because the one before may have replaced
    // them.
    kvtest::Env::Get().Sql(
        "DELETE FROM sys_role_menu WHERE role_id = 5;"
        "INSERT INTO sys_role_menu VALUES (5, 100), (5, 200)");
    json r = admin_.Put("/api/system/role", c.body);
    ASSERT_EQ(r["code"], 200) << r.dump();
    EXPECT_EQ(MenusOf(5), c.menus);
  }
  // Sort 0 and an empty remark leave the stored ones.
  admin_.Put("/api/system/role",
             {{"roleId", 5}, {"roleSort", 0}, {"remark", ""}, {"roleName", ""}});
  // Zero and empty values count as not sent for these columns, unlike the menu update, which
  // clears what is missing. The x is the remark stored by the cases above.
  EXPECT_EQ(
      Text("SELECT CONCAT_WS('|', role_name, role_sort, remark) FROM sys_role WHERE role_id = 5"),
      "archivists|5|x");
  // A role id without a row changes nothing and links nothing.
  json ghost =
      admin_.Put("/api/system/role", {{"roleId", 4242}, {"roleName", "ghost"}, {"menuIds", {1}}});
  // An unknown role is a success without effect. Its menu list must not create links that point to
  // no role.
  EXPECT_EQ(ghost["code"], 200);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_role_menu WHERE role_id = 4242"), 0);
}

// Any role but the default one takes the status it is given; role 1 has to stay enabled, whichever
// of the two update routes is used.
TEST_F(Roles, StatusChangeAndTheDefaultRole) {
  // 2 is not one of the known states. It is stored as sent, and the log shows it as unknown with
  // the value in brackets.
  json r = admin_.Put("/api/system/role/changeStatus", {{"roleId", 5}, {"status", "2"}});
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(Text("SELECT status FROM sys_role WHERE role_id = 5"), "2");
  EXPECT_EQ(LastOperLog(), "设置角色[archivists]的角色状态为：未知状态(2)|2");
  admin_.Put("/api/system/role/changeStatus", {{"roleId", 5}, {"status", "1"}});
  EXPECT_EQ(LastOperLog(), "设置角色[archivists]的角色状态为：停用|2");
  // Disabling keeps the menu links, so enabling the role again restores what it granted.
  EXPECT_EQ(MenusOf(5), (std::vector<std::string>{"100", "200"}));
  json missing = admin_.Put("/api/system/role/changeStatus", {{"roleId", 4242}, {"status", "1"}});
  EXPECT_EQ(missing["msg"], "角色不存在");

  // Data clearing keeps role 1 with its links: it is neither disabled nor deleted.
  for (const json& body :
       {json{{"roleId", 1}, {"status", "1"}}, json{{"roleId", 1}, {"status", "x"}}}) {
    // Both "1" and "x" are refused for role 1, so the check does not look for the disabled value
    // alone. The same body is then sent to the general update, which must not be a way round it.
    json off = admin_.Put("/api/system/role/changeStatus", body);
    EXPECT_EQ(off["code"], 500);
    EXPECT_EQ(off["msg"], "系统默认角色【超级管理员】不能停用");
    EXPECT_EQ(admin_.Put("/api/system/role", body)["msg"], "系统默认角色【超级管理员】不能停用");
  }
  EXPECT_EQ(Text("SELECT status FROM sys_role WHERE role_id = 1"), "0");
  // Setting the status it already has is accepted.
  EXPECT_EQ(admin_.Put("/api/system/role/changeStatus", {{"roleId", 1}, {"status", "0"}})["code"],
            200);
  // An update without a status does not count as disabling, so the remark of role 1 can be
  // changed.
  EXPECT_EQ(admin_.Put("/api/system/role", {{"roleId", 1}, {"remark", "默认"}})["code"], 200);

  // 5 could be deleted and 1 could not. The list is refused as a whole, and both rows must still
  // be there, although 5 comes first.
  json del = admin_.Delete("/api/system/role/5,1");
  EXPECT_EQ(del["code"], 500);
  EXPECT_EQ(del["msg"], "选中的角色名称【超级管理员】为系统默认，不能被删除！");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_role WHERE role_id IN (1, 5)"), 2) << "nothing deleted";
}

// The ids are read as one list before anything is deleted, so a bad one stops the request; an id
// without a role is passed over.
TEST_F(Roles, RemoveDeletesRolesAndTheirMenusButNotTheirUsers) {
  json r = admin_.Delete("/api/system/role/5,4242");
  ASSERT_EQ(r["code"], 200) << r.dump();
  // The log names the role that was found and leaves out 4242.
  EXPECT_EQ(LastOperLog(), "删除角色[archivists]|3");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_role WHERE role_id = 5"), 0);
  EXPECT_EQ(MenusOf(5), std::vector<std::string>{});
  // Ann and Ben keep their links to the deleted role. Such a left-over link still counts when
  // users without a role are looked up, as the next test shows with cat.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user_role WHERE role_id = 5"), 2);
  // Role 6 is valid and comes first, yet it must survive the failed conversion of x.
  json bad = admin_.Delete("/api/system/role/6,x");
  EXPECT_EQ(bad["code"], 500);
  EXPECT_NE(bad["msg"].get<std::string>().find("转换失败"), std::string::npos);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_role WHERE role_id = 6"), 1);
}

// The two lists are not opposites: the first holds the users of the given role, the second the
// users who have no role at all.
TEST_F(Roles, AllocatedAndUnallocatedUsers) {
  json a = admin_.Get("/api/system/role/authUser/allocatedList?roleId=5&pageNum=1&pageSize=10");
  ASSERT_EQ(a["code"], 200) << a.dump();
  EXPECT_EQ(Ids(a["rows"], "userId"), (std::vector<std::int64_t>{4, 5})) << "disabled users too";
  EXPECT_EQ(a["total"], 2);
  EXPECT_FALSE(a["rows"][0].contains("password"));
  // A part of the number is enough: 136 is in Ben's 13600000005 and not in Ann's 13700000004.
  json byPhone = admin_.Get(
      "/api/system/role/authUser/allocatedList?roleId=5&pageNum=1&pageSize=10&phonenumber=136");
  EXPECT_EQ(Ids(byPhone["rows"], "userId"), std::vector<std::int64_t>{5});

  // Users without any role link are offered, whatever the role; cat holds a deleted role.
  for (const char* role : {"5", "7", "4242"}) {
    json u = admin_.Get(
        std::string("/api/system/role/authUser/unallocatedList?pageNum=1&pageSize=10&roleId=") +
        role);
    // The clerk, Ann and Ben hold roles and cat still has the link to 99, which leaves user 3 for
    // each of the three roles, even for 4242, which does not exist.
    EXPECT_EQ(Ids(u["rows"], "userId"), std::vector<std::int64_t>{3}) << role;
    EXPECT_EQ(u["total"], 1);
  }
  // An empty name is no filter. The second page of size 1 holds the second of the two users, and
  // the total stays 2.
  json paged =
      admin_.Get("/api/system/role/authUser/allocatedList?roleId=5&pageNum=2&pageSize=1&userName=");
  EXPECT_EQ(Ids(paged["rows"], "userId"), std::vector<std::int64_t>{5});
  EXPECT_EQ(paged["total"], 2);
  // %25 arrives as a single percent sign, which would match both users if it were used as a
  // pattern.
  json byName = admin_.Get(
      "/api/system/role/authUser/allocatedList?roleId=5&pageNum=1&pageSize=10&userName=%25");
  EXPECT_EQ(byName["total"], 0) << "wildcards are taken literally";
}

// Grants and withdrawals for several users take form fields with comma-separated ids, while the
// single withdrawal takes a JSON body. The holders are read from the table after the calls,
// because a reply alone does not show what was stored.
TEST_F(Roles, GrantCancelAndCancelAll) {
  // The users linked to a role as sorted text, whether or not the role still exists; 99 below does
  // not.
  auto holders = [](int role) {
    return Texts("SELECT user_id FROM sys_user_role WHERE role_id = " + std::to_string(role) +
                 " ORDER BY user_id");
  };
  // Cat already holds the deleted role 99, and that link does not stand in the way of a new one.
  json g = admin_.FormJson("PUT", "/api/system/role/authUser/selectAll",
                           {{"roleId", "7"}, {"userIds", "3,6"}});
  ASSERT_EQ(g["code"], 200) << g.dump();
  EXPECT_EQ(LastOperLog(), "给角色[temps]分配用户|4");
  EXPECT_EQ(holders(7), (std::vector<std::string>{"3", "6"}));

  EXPECT_EQ(admin_.FormJson("PUT", "/api/system/role/authUser/selectAll",
                            {{"roleId", "4242"}, {"userIds", "3"}})["msg"],
            "角色不存在");
  // The empty piece between the commas makes the whole list invalid, so neither 4 nor 5 is added.
  json badIds = admin_.FormJson("PUT", "/api/system/role/authUser/selectAll",
                                {{"roleId", "7"}, {"userIds", "4,,5"}});
  EXPECT_EQ(badIds["code"], 500);
  EXPECT_EQ(holders(7), (std::vector<std::string>{"3", "6"}));
  // An empty list is accepted and changes nothing, other than an empty piece inside a list.
  EXPECT_EQ(admin_.FormJson("PUT", "/api/system/role/authUser/selectAll",
                            {{"roleId", "7"}, {"userIds", ""}})["code"],
            200);

  // One withdrawal: the role id travels as a JSON string.
  json number = admin_.Put("/api/system/role/authUser/cancel", {{"roleId", 7}, {"userId", 3}});
  // The number 7 fails to bind, so the user keeps the role; the same request with "7" goes
  // through.
  EXPECT_EQ(number["code"], 500);
  EXPECT_EQ(holders(7), (std::vector<std::string>{"3", "6"}));
  json text = admin_.Put("/api/system/role/authUser/cancel", {{"roleId", "7"}, {"userId", 3}});
  ASSERT_EQ(text["code"], 200) << text.dump();
  EXPECT_EQ(LastOperLog(), "给角色[temps]取消授权|4");
  EXPECT_EQ(holders(7), (std::vector<std::string>{"6"}));
  EXPECT_EQ(
      admin_.Put("/api/system/role/authUser/cancel", {{"roleId", "4242"}, {"userId", 6}})["msg"],
      "角色不存在");

  // User 6 does not hold role 5. Withdrawing it all the same is no error, and the log has one
  // entry for the whole request.
  json all = admin_.FormJson("PUT", "/api/system/role/authUser/cancelAll",
                             {{"roleId", "5"}, {"userIds", "4,5,6"}});
  ASSERT_EQ(all["code"], 200) << all.dump();
  EXPECT_EQ(LastOperLog(), "给角色[archivists]取消授权|4");
  EXPECT_EQ(holders(5), std::vector<std::string>{});
  // Cat was in the list above, so this shows that the withdrawal is limited to the given role.
  EXPECT_EQ(holders(99), std::vector<std::string>{"6"}) << "other roles untouched";
  EXPECT_EQ(holders(7), std::vector<std::string>{"6"});
}

// Follows one signed-in user from no rights to a grant, a disabled role and a withdrawal. The same
// client and token are used throughout, so rights must be looked up for each request and not fixed
// at sign-in.
TEST_F(Roles, AGrantReachesInfoRoutesAndGuardsAtOnce) {
  Api nobody(app_, kvtest::TokenFor(3, "nobody"));
  // Without a role the lists are empty arrays, not null.
  EXPECT_EQ(nobody.Get("/api/getInfo")["permissions"], json::array());
  EXPECT_EQ(nobody.Get("/api/getRouters")["data"], json::array());
  EXPECT_EQ(nobody.Get("/api/system/role/list?pageNum=1&pageSize=10")["code"], 601);
  EXPECT_EQ(nobody.Get("/api/system/role/list?pageNum=1&pageSize=10")["msg"], "权限不足");

  // Role 7 gets the system directory, the role page and its add button; user 3 gets role 7.
  std::int64_t add =
      std::stoll(Text("SELECT menu_id FROM sys_menu WHERE perms = 'system:role:add'"));
  // The links are stored before the user gets the role; the button's id is looked up by its
  // permission string instead of being written out.
  json upd = admin_.Put("/api/system/role", {{"roleId", 7}, {"menuIds", {3, 101, add}}});
  ASSERT_EQ(upd["code"], 200) << upd.dump();
  admin_.FormJson("PUT", "/api/system/role/authUser/selectAll",
                  {{"roleId", "7"}, {"userIds", "3"}});

  json info = nobody.Get("/api/getInfo");
  std::vector<std::string> perms = info["permissions"].get<std::vector<std::string>>();
  std::sort(perms.begin(), perms.end());
  // Three entries give three strings. The empty one belongs to the directory, which has no
  // permission of its own, and it sorts first.
  EXPECT_EQ(perms, (std::vector<std::string>{"", "system:role:add", "system:role:list"}));
  json routes = nobody.Get("/api/getRouters")["data"];
  ASSERT_EQ(routes.size(), 1u) << routes.dump();
  EXPECT_EQ(routes[0]["path"], "/system");
  // The page is the directory's one child. The add button appears among the permissions and not as
  // a route.
  ASSERT_EQ(routes[0]["children"].size(), 1u);
  EXPECT_EQ(routes[0]["children"][0]["component"], "system/role/index");
  EXPECT_EQ(nobody.Get("/api/system/role/list?pageNum=1&pageSize=10")["code"], 200);
  // Adding is allowed through the button's string, and the new role carries the name of the user
  // who sent the request.
  EXPECT_EQ(nobody.Post("/api/system/role", {{"roleName", "by nobody"}})["code"], 200);
  EXPECT_EQ(Text("SELECT create_by FROM sys_role WHERE role_name = 'by nobody'"), "nobody");
  // The add permission does not cover changing a role, not even the one the user holds.
  EXPECT_EQ(nobody.Put("/api/system/role", {{"roleId", 7}, {"remark", "x"}})["code"], 601);

  // A disabled role stops the guards and the routes, but still lists its strings.
  admin_.Put("/api/system/role/changeStatus", {{"roleId", 7}, {"status", "1"}});
  EXPECT_EQ(nobody.Get("/api/system/role/list?pageNum=1&pageSize=10")["code"], 601);
  EXPECT_EQ(nobody.Get("/api/getRouters")["data"], json::array());
  // A client therefore cannot conclude from this list that a request will pass the guards.
  EXPECT_EQ(nobody.Get("/api/getInfo")["permissions"].size(), 3u);

  // Enabled again first, so that the refusal at the end comes from the withdrawal and not from the
  // disabled role.
  admin_.Put("/api/system/role/changeStatus", {{"roleId", 7}, {"status", "0"}});
  admin_.Put("/api/system/role/authUser/cancel", {{"roleId", "7"}, {"userId", 3}});
  EXPECT_EQ(nobody.Get("/api/getInfo")["permissions"], json::array());
  EXPECT_EQ(nobody.Get("/api/system/role/list?pageNum=1&pageSize=10")["code"], 601);
}

// Reads the exported workbook back and checks its heading, its rows and the text shown for each
// status. The three exports differ in what they ask for: one page, all roles, and picked ids.
TEST_F(Roles, ExportWorkbook) {
  auto res = admin_.Form("POST", "/api/system/role/export", {{"pageNum", "1"}, {"pageSize", "3"}});
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  EXPECT_NE(res->get_header_value("Content-Disposition").find("role_"), std::string::npos);
  kv::excel::Sheet sheet;
  // The reader returns an error text, so the empty string means it succeeded.
  ASSERT_EQ(kv::excel::ReadFirstSheet(kv::excel::XlsxSource::Memory(res->body), sheet), "");
  // The heading is found by its first cell, because its row number is not assumed. Row numbers
  // start at 1, so 0 means not found. The other two workbooks are read with the same number, which
  // relies on their having the same lines above the heading.
  int header = 0;
  for (const auto& row : sheet.rows) {
    if (row.Cell(0) == "角色编号") header = row.number;
  }
  ASSERT_GT(header, 0);
  const auto* h = sheet.Row(header);
  EXPECT_EQ(h->cells, (std::vector<std::string>{"角色编号", "角色名称", "显示顺序", "角色状态",
                                                "备注信息", "创建时间"}));
  // The rows below the heading are the last row number less that of the heading, here the page
  // size of 3.
  EXPECT_EQ(sheet.LastRowNumber() - header, 3) << "the current page";

  // Sent without paging fields, "all" exports all five roles.
  auto all = admin_.Form("POST", "/api/system/role/export", {{"selections", "all"}});
  kv::excel::Sheet full;
  ASSERT_EQ(kv::excel::ReadFirstSheet(kv::excel::XlsxSource::Memory(all->body), full), "");
  std::vector<std::string> statuses;
  for (int n = header + 1; n <= full.LastRowNumber(); ++n) statuses.push_back(full.Cell(n, 3));
  // In the order 1, 2, 5, 6, 7, so the disabled one is role 6.
  EXPECT_EQ(statuses, (std::vector<std::string>{"正常", "正常", "正常", "停用", "正常"}));
  // Role 5 is third after 1 and 2; column 1 holds the name and column 5 the creation time, counted
  // from 0.
  EXPECT_EQ(full.Cell(header + 3, 1), "archivists");
  EXPECT_EQ(full.Cell(header + 3, 5), "2024-03-01 09:00:00");

  // 9 is neither enabled nor disabled, so the sheet has to show it as unknown.
  kvtest::Env::Get().Sql("UPDATE sys_role SET status = '9' WHERE role_id = 7");
  auto some = admin_.Form("POST", "/api/system/role/export", {{"selections", "7, 6"}});
  kv::excel::Sheet picked;
  ASSERT_EQ(kv::excel::ReadFirstSheet(kv::excel::XlsxSource::Memory(some->body), picked), "");
  EXPECT_EQ(picked.LastRowNumber() - header, 2);
  // The unknown status belongs to role 7 and stands in the second row, so the rows come as 6, 7
  // although "7, 6" was asked for. The space in the list does no harm.
  EXPECT_EQ(picked.Cell(header + 2, 3), "未知");

  // No template here: the role export needs its permission whatever isTemplate says.
  Api nobody(app_, kvtest::TokenFor(3, "nobody"));
  json refused = nobody.FormJson("POST", "/api/system/role/export", {{"isTemplate", "true"}});
  EXPECT_EQ(refused["code"], 601);
  // The clerk holds role 2, so one link to the export entry is enough to pass.
  accesstest::GrantToRole(2, "system:role:export");
  Api clerk(app_, kvtest::TokenFor(2, "clerk"));
  auto ok = clerk.Form("POST", "/api/system/role/export", {{"selections", "all"}});
  // A refusal would be a JSON reply, so another content type shows that the export itself was
  // sent.
  EXPECT_EQ(ok->get_header_value("Content-Type").find("json"), std::string::npos);
}

}  // namespace
