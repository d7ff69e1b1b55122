// Account status, the password resets and changes, and the role assignment of a user.

#include <algorithm>

#include "common/password/password.h"
#include "support.h"

namespace usertest {
namespace {

// Reads the stored hash. The tests compare it as text to prove that a refused request wrote
// nothing, and pass it to Verify to prove which password is in force.
std::string Hash(std::int64_t id) {
  return UsersTest::Text("SELECT password FROM sys_user WHERE user_id = ?", {std::to_string(id)});
}

// Runs the three status values in turn against one user, each with a new session, and checks the
// stored value, the log line and the session.
TEST_F(UsersTest, ChangeStatusStoresTextLogsItAndEndsSessionsWhenDisabling) {
  std::int64_t id = AddUser("li", "李四");
  std::string sid = std::to_string(id);
  // Status 9 is not a known value, but it is stored as given, logged as 未知状态(9), and ends the
  // sessions like 1. Of the three values, 0 alone keeps them.
  struct Case {
    std::string status, text;
    bool endsSessions;
  } cases[] = {{"0", "启用", false}, {"1", "停用", true}, {"9", "未知状态(9)", true}};
  for (const auto& c : cases) {
    // The session is opened anew in each round, since the round before may have ended it.
    std::string session = SessionFor(id, "li");
    json r = Send("PUT", "/system/user/changeStatus", {{"userId", id}, {"status", c.status}});
    ASSERT_EQ(r["code"], 200) << r.dump();
    EXPECT_EQ(Text("SELECT status FROM sys_user WHERE user_id = ?", {sid}), c.status);
    EXPECT_EQ(OperLog().back(), "设置用户[li_李四]的账号状态为：" + c.text + "|2");
    // A session that should end must no longer be signed in, hence the negation.
    EXPECT_EQ(SignedIn(session), !c.endsSessions) << c.status;
  }
  // Sessions of other users stay.
  EXPECT_TRUE(SignedIn(Clerk()));
  EXPECT_EQ(Send("PUT", "/system/user/changeStatus", {{"userId", 999}, {"status", "1"}})["msg"],
            "用户不存在");
}

TEST_F(UsersTest, SingleResetStoresAHashAndEndsTheUsersSessions) {
  std::int64_t id = AddUser("zhao", "赵六");
  std::string session = SessionFor(id, "zhao");
  // Form fields bind as well as JSON.
  auto res = UsersTest::SendRaw("PUT", "/system/user/resetPwd",
                                "userId=" + std::to_string(id) + "&password=N3w%23pw",
                                "application/x-www-form-urlencoded");
  ASSERT_EQ(res["code"], 200) << res.dump();
  // The form sent N3w%23pw, and %23 decodes to #, so the stored password is N3w#pw.
  EXPECT_TRUE(kv::password::Verify(Hash(id), "N3w#pw"));
  EXPECT_FALSE(SignedIn(session));
  EXPECT_EQ(OperLog().back(), "重置用户[zhao_赵六]的密码|2");

  std::string kept = Hash(id);
  // An empty password and one of 80 characters are both refused. Neither may change the hash or
  // end the session opened for the round.
  for (const std::string& bad : {std::string(), std::string(80, 'x')}) {
    std::string other = SessionFor(id, "zhao");
    json r = Send("PUT", "/system/user/resetPwd", {{"userId", id}, {"password", bad}});
    EXPECT_EQ(r["code"], 500);
    EXPECT_EQ(Hash(id), kept);
    EXPECT_TRUE(SignedIn(other));
  }
  EXPECT_EQ(Send("PUT", "/system/user/resetPwd", {{"userId", 999}, {"password", "p"}})["msg"],
            "用户不存在");
  // The operator may reset its own password (and ends its own session with it).
  EXPECT_EQ(Send("PUT", "/system/user/resetPwd", {{"userId", 1}, {"password", "Adm1n!"}})["code"],
            200);
  // This reset comes last, because it ends the session of user 1.
  EXPECT_TRUE(kv::password::Verify(Hash(1), "Adm1n!"));
}

// The first request must change nothing, the second changes both users.
TEST_F(UsersTest, BatchResetIsAllOrNothing) {
  std::int64_t a = AddUser("ba", "A");
  std::int64_t b = AddUser("bb", "B");
  std::string sa = SessionFor(a, "ba");
  std::string hashA = Hash(a), hashB = Hash(b);

  // The unknown id 999 stands between two valid ones. Code that wrote each row as it went would
  // already have changed user a before noticing it.
  json refused = Send("PUT", "/system/user/resetPwdBatchByIds",
                      {{"ids", {a, 999, b}}, {"password", "Batch#1"}});
  EXPECT_EQ(refused["code"], 500);
  EXPECT_EQ(refused["msg"], "用户不存在");
  EXPECT_EQ(Hash(a), hashA);
  EXPECT_EQ(Hash(b), hashB);
  EXPECT_TRUE(SignedIn(sa));
  // The refused batch leaves no log entry either.
  EXPECT_TRUE(OperLog().empty());

  // The ids are sent in reverse order, so the log line below, with bb before ba, shows that names
  // follow the request and not the id.
  json r =
      Send("PUT", "/system/user/resetPwdBatchByIds", {{"ids", {b, a}}, {"password", "Batch#1"}});
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_TRUE(kv::password::Verify(Hash(a), "Batch#1"));
  EXPECT_TRUE(kv::password::Verify(Hash(b), "Batch#1"));
  // The rows record the operator who made the change.
  EXPECT_EQ(Text("SELECT update_by FROM sys_user WHERE user_id = ?", {std::to_string(a)}), "admin");
  EXPECT_FALSE(SignedIn(sa));
  EXPECT_EQ(OperLog().back(), "批量重置用户账号[bb, ba]的密码|2");

  json empty = Send("PUT", "/system/user/resetPwdBatchByIds", {{"ids", {a}}, {"password", ""}});
  EXPECT_EQ(empty["msg"], "密码不能为空");
  // The batch reads a JSON body only.
  EXPECT_EQ(SendRaw("PUT", "/system/user/resetPwdBatchByIds", "ids=1&password=x",
                    "application/x-www-form-urlencoded")["code"],
            500);
}

// An administrator changes another user's password here, yet the old one is still asked for.
TEST_F(UsersTest, PasswordChangeByIdNeedsTheOldPasswordAndEndsTheUsersSessions) {
  // The extra column value is passed as an SQL expression, so the hash carries its own quotes.
  std::int64_t id =
      AddUser("qian", "钱七", "password", "'" + kv::password::Generate("Old#1") + "'");
  std::string before = Hash(id);
  std::string session = SessionFor(id, "qian");
  json wrong = Send("PUT", "/system/user/editUserPwdById",
                    {{"userId", id}, {"oldPassword", "nope"}, {"newPassword", "New#1"}});
  EXPECT_EQ(wrong["msg"], "旧密码输入错误");
  EXPECT_EQ(Hash(id), before);
  // A wrong old password must not sign the user out.
  EXPECT_TRUE(SignedIn(session));
  json r = Send("PUT", "/system/user/editUserPwdById",
                {{"userId", id}, {"oldPassword", "Old#1"}, {"newPassword", "New#1"}});
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_TRUE(kv::password::Verify(Hash(id), "New#1"));
  EXPECT_EQ(OperLog().back(), "修改用户[qian_钱七]的密码|2");
  EXPECT_FALSE(SignedIn(session));
  // Ending sessions is limited to the user whose password changed.
  EXPECT_TRUE(SignedIn(Clerk()));
  // The earlier session has ended, so a new one is needed to show that the refusal below leaves it
  // alone.
  std::string later = SessionFor(id, "qian");
  // The old password is correct, so the length of 73 characters is what gets refused. The password
  // set before stays valid.
  json tooLong =
      Send("PUT", "/system/user/editUserPwdById",
           {{"userId", id}, {"oldPassword", "New#1"}, {"newPassword", std::string(73, 'a')}});
  EXPECT_EQ(tooLong["code"], 500);
  EXPECT_TRUE(kv::password::Verify(Hash(id), "New#1"));
  EXPECT_TRUE(SignedIn(later));
}

TEST_F(UsersTest, RoleAssignmentReadsAndReplaces) {
  // Role 3 is enabled but not linked to the clerk; role 4 is linked but disabled.
  Sql("INSERT INTO sys_role (role_id, role_name, role_sort, status) VALUES (3, 'on', 3, '0'), (4, "
      "'off', 4, '1');"
      "INSERT INTO sys_user_role (user_id, role_id) VALUES (2, 4)");
  json read = Get("/system/user/authRole/2");
  ASSERT_EQ(read["code"], 200);
  EXPECT_EQ(read["user"]["userName"], "clerk");
  std::vector<std::string> flags;
  // Turns each role into its id with a plus for ticked or a minus for unticked, so order, presence
  // and tick are compared in one go.
  for (const auto& r : read["roles"])
    flags.push_back(std::to_string(r["roleId"].get<int>()) + (r["flag"] ? "+" : "-"));
  EXPECT_EQ(flags,
            (std::vector<std::string>{"2+", "3-", "4-"}));  // no role 1; disabled role unticked

  json admin = Get("/system/user/authRole/1");
  // For user 1 the list has all four roles, role 1 among them, and none is ticked.
  ASSERT_EQ(admin["roles"].size(), 4u);
  for (const auto& r : admin["roles"]) EXPECT_FALSE(r["flag"].get<bool>());

  // The new list replaces the old links 2 and 4. The id 99 belongs to no role created here and is
  // stored all the same, so the ids are not checked against sys_role.
  json r = Send("PUT", "/system/user/authRole", {{"userId", 2}, {"roleIds", "3,99"}});
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(Column("SELECT role_id FROM sys_user_role WHERE user_id = 2 ORDER BY role_id"),
            (std::vector<std::string>{"3", "99"}));
  EXPECT_EQ(OperLog().back(), "给用户[clerk_Clerk]分配角色|4");

  // One entry that is no number refuses the whole list, and the two links from before remain.
  json bad = Send("PUT", "/system/user/authRole", {{"userId", 2}, {"roleIds", "3,x"}});
  EXPECT_EQ(bad["code"], 500);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user_role WHERE user_id = 2"), 2);
  EXPECT_EQ(Send("PUT", "/system/user/authRole", {{"userId", 999}, {"roleIds", "3"}})["msg"],
            "用户不存在");

  // An empty list is a valid request and removes all links of the user.
  ASSERT_EQ(Send("PUT", "/system/user/authRole", {{"userId", 2}, {"roleIds", ""}})["code"], 200);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user_role WHERE user_id = 2"), 0);
}

// The permission check reads role links from the database: a change applies to the next request.
TEST_F(UsersTest, PermissionsFollowRolesStatusAndMenus) {
  // The clerk passes first, and then one condition at a time is broken: the role's status, the
  // menu's status and the permission text. Each step restores the one before, so the refusal has a
  // single cause.
  Grant("system:user:list");
  EXPECT_EQ(Get("/system/user/list?pageNum=1&pageSize=1", Clerk())["code"], 200);
  Sql("UPDATE sys_role SET status = '1' WHERE role_id = 2");
  EXPECT_EQ(Get("/system/user/list?pageNum=1&pageSize=1", Clerk())["code"], 601);
  Sql("UPDATE sys_role SET status = '0' WHERE role_id = 2; UPDATE sys_menu SET status = '1' WHERE "
      "menu_id >= 9000");
  EXPECT_EQ(Get("/system/user/list?pageNum=1&pageSize=1", Clerk())["code"], 601);
  // The text lacks the last letter of system:user:list, so a permission must match as a whole and
  // not as a prefix.
  Sql("UPDATE sys_menu SET status = '0', perms = 'system:user:lis' WHERE menu_id >= 9000");
  EXPECT_EQ(Get("/system/user/list?pageNum=1&pageSize=1", Clerk())["code"], 601);
}

}  // namespace
}  // namespace usertest

namespace usertest {
namespace {

// A user holding the role-assignment permissions cannot reach the super administrator's role
// or change its own role links by any of the routes that set links; user 1 can.
TEST_F(UsersTest, RoleLinksCannotBeUsedToEscalate) {
  // With these four permissions the clerk gets past the permission check, so the refusals below
  // come from the role rules themselves.
  for (const char* p : {"system:user:role", "system:role:edit", "system:role:user", "system:user:edit"})
    Grant(p);
  Sql("INSERT INTO sys_role (role_id, role_name, role_sort, status) VALUES (3, 'three', 3, '0')");
  std::int64_t other = AddUser("wang", "王五");
  const std::string so = std::to_string(other);
  // Returns a user's role ids in ascending order, so the lists can be compared directly.
  auto links = [](const std::string& userId) {
    return UsersTest::Column("SELECT role_id FROM sys_user_role WHERE user_id = " + userId +
                             " ORDER BY role_id");
  };
  // The menu links of role 1 are counted because the last refused case sends an empty menu list
  // for it, which would remove them if it went through.
  const std::string roleOneMenus =
      "SELECT COUNT(*) FROM sys_role_menu WHERE role_id = 1";
  const std::int64_t menusBefore = Count(roleOneMenus);
  const auto clerkBefore = links("2");
  const std::string superOnly = "只有超级管理员可以授予或取消超级管理员角色";
  const std::string ownRoles = "不能修改自己的角色";
  struct Case {
    std::string method, path;
    json body;
    std::string refusal;
  };
  // All requests come from the clerk, user 2. The first one touches both rules, since it adds role
  // 1 to the clerk itself, and the answer is the one about own roles. For another user the same
  // role gives the other refusal.
  const std::vector<Case> refused = {
      {"PUT", "/system/user/authRole", {{"userId", 2}, {"roleIds", "1,2"}}, ownRoles},
      {"PUT", "/system/user/authRole", {{"userId", 2}, {"roleIds", "2,3"}}, ownRoles},
      {"PUT", "/system/user/authRole", {{"userId", other}, {"roleIds", "1"}}, superOnly},
      {"PUT", "/system/user", {{"userId", 2}, {"userName", "clerk"}, {"roleIds", {1, 2}}}, ownRoles},
      {"PUT", "/system/user", {{"userId", other}, {"userName", "wang"}, {"roleIds", {1}}}, superOnly},
      {"PUT", "/system/role/authUser/selectAll?roleId=1&userIds=" + so, json::object(), superOnly},
      {"PUT", "/system/role/authUser/selectAll?roleId=3&userIds=2", json::object(), ownRoles},
      {"PUT", "/system/role/authUser/cancelAll?roleId=1&userIds=1", json::object(), superOnly},
      {"PUT", "/system/role/authUser/cancel", {{"roleId", "2"}, {"userId", 2}}, ownRoles},
      {"PUT", "/system/role", {{"roleId", 1}, {"roleName", "超级管理员"}, {"menuIds", json::array()}},
       "只有超级管理员可以修改超级管理员角色的菜单和用户"},
  };
  for (const auto& c : refused) {
    // Some routes take their values from the query string, and those cases send an empty object as
    // the body.
    json r = Send(c.method, c.path, c.body, Clerk());
    EXPECT_EQ(r["code"], 500) << c.path << " " << c.body.dump();
    EXPECT_EQ(r.value("msg", ""), c.refusal) << c.path << " " << c.body.dump();
  }
  // The links of both users, the menus of role 1 and the log are compared after the whole loop, so
  // a refusal that had written something first would show up here.
  EXPECT_EQ(links("2"), clerkBefore);
  EXPECT_TRUE(links(so).empty());
  EXPECT_EQ(Count(roleOneMenus), menusBefore);
  EXPECT_TRUE(OperLog().empty());

  // What stays allowed: other users and other roles for the clerk; everything for user 1.
  EXPECT_EQ(Send("PUT", "/system/user/authRole", {{"userId", other}, {"roleIds", "3"}}, Clerk())["code"], 200);
  EXPECT_EQ(links(so), (std::vector<std::string>{"3"}));
  // Without a token argument the request is sent as user 1, who may hand out role 1.
  EXPECT_EQ(Send("PUT", "/system/user/authRole", {{"userId", other}, {"roleIds", "1,3"}})["code"], 200);
  EXPECT_EQ(links(so), (std::vector<std::string>{"1", "3"}));
  // An unchanged list is no change, even with role 1 in it.
  EXPECT_EQ(Send("PUT", "/system/user", {{"userId", other}, {"userName", "wang"}, {"roleIds", {1, 3}}},
                 Clerk())["code"], 200);
  // Taking role 1 away is guarded like granting it: the user holds 1 and 3, so the list "3" would
  // remove role 1.
  EXPECT_EQ(Send("PUT", "/system/user/authRole", {{"userId", other}, {"roleIds", "3"}}, Clerk())["msg"],
            superOnly);
}

}  // namespace
}  // namespace usertest
