// User administration over HTTP with the database checked behind each reply: create, detail,
// update, list, delete, and the guards of the user routes.

#include <algorithm>
#include <filesystem>

#include "common/password/password.h"
#include "support.h"

namespace usertest {
namespace {

namespace fs = std::filesystem;

// Every key of a JSON value, at any depth.
void Keys(const json& j, std::vector<std::string>& out) {
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      out.push_back(it.key());
      // The key is recorded before descending, so an object nested under it adds its own keys as
      // well.
      Keys(it.value(), out);
    }
  } else if (j.is_array()) {
    // Elements have no keys themselves but may be objects that do, as in the rows of a list reply.
    for (const auto& e : j) Keys(e, out);
  }
}

// Matches any key containing the word in any letter case, so oldPassword counts too. Only keys are
// examined; a hash sent under another name would go unnoticed.
bool HasPasswordKey(const json& j) {
  std::vector<std::string> keys;
  Keys(j, keys);
  for (auto& k : keys) {
    std::transform(k.begin(), k.end(), k.begin(), ::tolower);
    if (k.find("password") != std::string::npos) return true;
  }
  return false;
}

TEST_F(UsersTest, CreateStoresHashRolesAndLog) {
  Sql("INSERT INTO sys_role (role_id, role_name, role_sort, status) VALUES (3, 'r3', 3, '0'), (4, "
      "'r4', 4, '0')");
  json r = Send("POST", "/system/user",
                {{"userName", "zhang"},
                 {"nickName", "张三"},
                 {"email", "z@x.cn"},
                 {"password", "Secret#1"},
                 {"roleIds", {4, 3}},
                 {"remark", "new"}});
  ASSERT_EQ(r["code"], 200) << r.dump();
  std::string id = Text("SELECT user_id FROM sys_user WHERE user_name = 'zhang'");
  // The request carried neither sex nor status, so both zeros are defaults; create_by is the name
  // behind the admin session.
  EXPECT_EQ(
      Text(
          "SELECT CONCAT(nick_name, '|', email, '|', sex, '|', status, '|', create_by, '|', remark)"
          " FROM sys_user WHERE user_id = ?",
          {id}),
      "张三|z@x.cn|0|0|admin|new");
  // The stored value is a hash, so it is checked with Verify instead of being compared with the
  // plain text.
  EXPECT_TRUE(kv::password::Verify(Text("SELECT password FROM sys_user WHERE user_id = ?", {id}),
                                   "Secret#1"));
  EXPECT_EQ(
      Count("SELECT COUNT(*) FROM sys_user_role WHERE user_id = ? AND role_id IN (3, 4)", {id}), 2);
  // Comparing the whole log also shows that nothing else was recorded; rows inserted through Sql
  // bypass the server and leave no entry.
  EXPECT_EQ(OperLog(), std::vector<std::string>{"用户新增[zhang_张三]|1"});

  json again =
      Send("POST", "/system/user", {{"userName", "zhang"}, {"nickName", "x"}, {"password", "p"}});
  EXPECT_EQ(again["msg"], "新增用户 zhang 失败，该用户名已经存在！");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user WHERE user_name = 'zhang'"), 1);
}

TEST_F(UsersTest, CreateRefusesPasswordsWithoutAHash) {
  // 73 is the first length over the limit of 72 bytes, so this case sits right at the boundary.
  struct Case {
    std::string password, msg;
  } cases[] = {{"", "密码不能为空"}, {std::string(73, 'a'), "密码长度不能超过72个字节"}};
  for (const auto& c : cases) {
    json r = Send("POST", "/system/user",
                  {{"userName", "nopw"}, {"nickName", "n"}, {"password", c.password}});
    EXPECT_EQ(r["code"], 500);
    EXPECT_EQ(r["msg"], c.msg);
  }
  // Both cases use the same user name, so one count after the loop covers them together.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user WHERE user_name = 'nopw'"), 0);
  EXPECT_TRUE(OperLog().empty());
}

TEST_F(UsersTest, DetailOffersRolesAndNeverSendsPasswords) {
  // Role 4 is disabled but has the lowest role_sort, and the clerk is linked to it. The clerk also
  // gets a non-empty password, so a reply that merely left out empty fields would still be caught.
  Sql("INSERT INTO sys_role (role_id, role_name, role_sort, status) VALUES (3, 'on', 3, '0'), (4, "
      "'off', 1, '1');"
      "INSERT INTO sys_user_role (user_id, role_id) VALUES (2, 3), (2, 4);"
      "UPDATE sys_user SET password = '$2b$10$abcdefghijklmnopqrstuv' WHERE user_id = 2");
  json r = Get("/system/user/2");
  ASSERT_EQ(r["code"], 200);
  EXPECT_EQ(r["data"]["userName"], "clerk");
  EXPECT_EQ(r["data"]["admin"], false);
  // The disabled role is neither held nor ticked; the offered roles leave out role 1.
  std::vector<std::int64_t> held;
  for (const auto& role : r["data"]["roles"]) held.push_back(role["roleId"]);
  std::sort(held.begin(), held.end());
  EXPECT_EQ(held, (std::vector<std::int64_t>{2, 3}));
  auto ids = r["roleIds"].get<std::vector<std::int64_t>>();
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::int64_t>{2, 3}));
  std::vector<std::int64_t> offered;
  for (const auto& role : r["roles"]) offered.push_back(role["roleId"]);
  // The sort values are 1, 2 and 3 for roles 4, 2 and 3. The disabled role is therefore still
  // offered, and comes first.
  EXPECT_EQ(offered, (std::vector<std::int64_t>{4, 2, 3}));  // by role_sort
  EXPECT_FALSE(HasPasswordKey(r));

  json admin = Get("/system/user/1");
  EXPECT_EQ(admin["data"]["admin"], true);
  // Role 1 is offered when the user is the super administrator, unlike in the clerk's reply.
  EXPECT_EQ(admin["roles"][0]["roleId"], 1);

  json blank = Get("/system/user/");
  EXPECT_FALSE(blank.contains("data"));
  // Without an id there is no user to describe, yet roles 2, 3 and 4 are still offered.
  EXPECT_EQ(blank["roles"].size(), 3u);

  json missing = Get("/system/user/999");
  // An unknown id is answered with an empty user whose id is 0, so callers can't rely on data
  // being absent.
  EXPECT_EQ(missing["data"]["userId"], 0);
  EXPECT_EQ(missing["roleIds"], json::array());
  EXPECT_FALSE(HasPasswordKey(Get("/system/user/list?pageNum=1&pageSize=10")));
  EXPECT_FALSE(HasPasswordKey(Get("/system/user/profile")));
  EXPECT_FALSE(HasPasswordKey(Get("/system/user/authRole/2")));
}

TEST_F(UsersTest, UpdateWritesOnlyGivenFieldsAndRolesWhenListed) {
  std::int64_t id = AddUser("wang", "王五", "email, remark", "'w@x.cn', 'keep'");
  std::string sid = std::to_string(id);
  Sql("INSERT INTO sys_user_role (user_id, role_id) VALUES (" + sid + ", 2)");

  // No roleIds key: links stay; empty texts keep their columns.
  json r = Send("PUT", "/system/user",
                {{"userId", id}, {"userName", "wang"}, {"nickName", ""}, {"email", "new@x.cn"}});
  ASSERT_EQ(r["code"], 200) << r.dump();
  // The empty nickName left 王五 in place, and remark, which wasn't sent, kept its value; only email
  // changed.
  EXPECT_EQ(Text("SELECT CONCAT(nick_name, '|', email, '|', remark, '|', update_by) FROM sys_user "
                 "WHERE user_id = ?",
                 {sid}),
            "王五|new@x.cn|keep|admin");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user_role WHERE user_id = ?", {sid}), 1);
  // An empty list is not "no change": it unlinks every role.
  Send("PUT", "/system/user", {{"userId", id}, {"userName", "wang"}, {"roleIds", json::array()}});
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user_role WHERE user_id = ?", {sid}), 0);
  // Another user's name is refused; the user's own name needs no check.
  json taken = Send("PUT", "/system/user", {{"userId", id}, {"userName", "clerk"}});
  EXPECT_EQ(taken["msg"], "修改用户 clerk 失败，该用户名已经存在！");
  EXPECT_EQ(Text("SELECT user_name FROM sys_user WHERE user_id = ?", {sid}), "wang");
  // The entry is built from the request, not the stored row: the last accepted update sent no
  // nickName, so nothing follows the underscore although the row still holds 王五. The refused
  // rename to clerk added no entry.
  EXPECT_EQ(OperLog().back(), "用户修改[wang_]|2");
}

// Saving the edit form with a disabling status ends the user's sessions, as the status change
// does; enabling, or leaving the status out, keeps them.
TEST_F(UsersTest, UpdateWithADisablingStatusEndsTheUsersSessions) {
  std::int64_t id = AddUser("zhou", "周八");
  // An absent status, an empty one and "0" keep the sessions; "1" and the otherwise unused "9"
  // both end them, so the check is not limited to "1".
  struct Case {
    json status;  // null: the key is left out
    bool endsSessions;
  } cases[] = {{"0", false}, {nullptr, false}, {"", false}, {"1", true}, {"9", true}};
  for (const auto& c : cases) {
    // Each case starts from an enabled user with a new session, because an earlier case may have
    // disabled the user and ended the previous session.
    Sql("UPDATE sys_user SET status = '0' WHERE user_id = " + std::to_string(id));
    std::string session = SessionFor(id, "zhou");
    json body = {{"userId", id}, {"userName", "zhou"}, {"nickName", "周八"}};
    // A null marks the case without the key; copying it into the body would send an explicit null
    // instead.
    if (!c.status.is_null()) body["status"] = c.status;
    json r = Send("PUT", "/system/user", body);
    ASSERT_EQ(r["code"], 200) << r.dump();
    EXPECT_EQ(SignedIn(session), !c.endsSessions) << c.status;
    // The clerk's session must survive every case, which shows that only the edited user's
    // sessions are ended.
    EXPECT_TRUE(SignedIn(Clerk())) << c.status;
  }
  EXPECT_EQ(Text("SELECT status FROM sys_user WHERE user_id = ?", {std::to_string(id)}), "9");
}

TEST_F(UsersTest, ListFiltersPagesAndSelections) {
  // Adds 12 users, u3 to u14, which with admin and clerk makes the total of 14. Odd numbers get
  // sex 1, even ones 0.
  for (int i = 3; i <= 14; ++i)
    AddUser("u" + std::to_string(i), "n" + std::to_string(i), "sex", i % 2 ? "'1'" : "'0'");
  json page = Get("/system/user/list?pageNum=2&pageSize=5");
  EXPECT_EQ(page["total"], 14);
  ASSERT_EQ(page["rows"].size(), 5u);
  // Page 2 of size 5 begins at the sixth user: admin, clerk, u3, u4 and u5 fill page 1.
  EXPECT_EQ(page["rows"][0]["userName"], "u6");

  json women = Get("/system/user/list?pageNum=1&pageSize=50&sex=1&userName=u1");
  std::vector<std::string> names;
  for (const auto& row : women["rows"]) names.push_back(row["userName"]);
  // The name filter matches part of a name, so u1 finds u10 to u14; sex 1 then leaves the odd
  // ones.
  EXPECT_EQ(names, (std::vector<std::string>{"u11", "u13"}));

  // Chosen ids: exactly those, unpaged, total 0; unreadable items are skipped.
  std::int64_t first = std::stoll(Text("SELECT MIN(user_id) FROM sys_user WHERE user_name = 'u3'"));
  // The users were inserted one after another, so first + 2 is the id of u5. Page 3 of size 1
  // could never hold two rows, so getting both proves that paging is ignored.
  json chosen = Get("/system/user/list?pageNum=3&pageSize=1&selections=" + std::to_string(first) +
                    ",x," + std::to_string(first + 2));
  EXPECT_EQ(chosen["total"], 0);
  ASSERT_EQ(chosen["rows"].size(), 2u);
  EXPECT_EQ(chosen["rows"][1]["userName"], "u5");
  // A loginDateBegin alone applies no date condition.
  EXPECT_EQ(Get("/system/user/list?pageNum=1&pageSize=1&loginDateBegin=2999-01-01")["total"], 14);
  // A text of the user that holds LIKE wildcards matches them literally.
  EXPECT_EQ(Get("/system/user/list?pageNum=1&pageSize=10&userName=%25")["total"], 0);
}

TEST_F(UsersTest, DeleteRefusesAdminAndSelfAndTakesLinksInboxSessionsAndAvatars) {
  std::int64_t id = AddUser("gone", "Gone", "avatar", "'/upFiles/avatar/gone_1.png'");
  std::string sid = std::to_string(id);
  WriteFile("upFiles/avatar/gone_1.png", kPng);
  // The clerk gets an inbox row for the same announcement, so a delete that went by annt_id
  // instead of user_id would show up in the count for user 2 below.
  Sql("INSERT INTO sys_user_role (user_id, role_id) VALUES (" + sid +
      ", 2);"
      "INSERT INTO sys_annountcement_send (annt_id, user_id, read_flag) VALUES (1, " +
      sid + ", '0'), (1, 2, '0')");
  std::string session = SessionFor(id, "gone");
  // Needed because two of the deletes below are sent by the clerk; without it they would stop at
  // the permission check.
  Grant("system:user:remove");

  // Each refused list also holds a deletable id. The count after these requests shows that one bad
  // id rejects the whole list, not just its own entry.
  EXPECT_EQ(Send("DELETE", "/system/user/" + sid + ",1", nullptr)["msg"], "超级管理员无法删除！");
  EXPECT_EQ(Send("DELETE", "/system/user/" + sid + ",2", nullptr, Clerk())["msg"],
            "当前用户无法删除！");
  EXPECT_EQ(Send("DELETE", "/system/user/" + sid + ", 2", nullptr)["code"],
            500);  // a blank is no id
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user WHERE user_id = ?", {sid}), 1);

  json r = Send("DELETE", "/system/user/" + sid, nullptr, Clerk());
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user WHERE user_id = ?", {sid}), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user_role WHERE user_id = ?", {sid}), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_annountcement_send WHERE user_id = ?", {sid}), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_annountcement_send WHERE user_id = 2"), 1);
  EXPECT_FALSE(Exists("upFiles/avatar/gone_1.png"));
  // The session was made before the delete, so this shows that removing the user also cuts off
  // access already granted.
  EXPECT_FALSE(SignedIn(session));
  EXPECT_EQ(OperLog().back(), "删除用户[gone]|3");
}

TEST_F(UsersTest, DeleteIsOneTransactionAndKeepsFilesWhenItFails) {
  std::int64_t id = AddUser("stay", "Stay", "avatar", "'/upFiles/avatar/stay_1.png'");
  std::string sid = std::to_string(id);
  WriteFile("upFiles/avatar/stay_1.png", kPng);
  // The trigger makes the inbox delete fail inside the database, which is how the test forces an
  // error partway through the removal.
  Sql("INSERT INTO sys_user_role (user_id, role_id) VALUES (" + sid +
      ", 2);"
      "INSERT INTO sys_annountcement_send (annt_id, user_id) VALUES (1, " +
      sid +
      ");"
      "CREATE TRIGGER inbox_refuse BEFORE DELETE ON sys_annountcement_send FOR EACH ROW "
      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'inbox locked'");
  std::string session = SessionFor(id, "stay");

  json r = Send("DELETE", "/system/user/" + sid, nullptr);
  EXPECT_EQ(r["code"], 500);
  EXPECT_NE(r["msg"].get<std::string>().find("inbox locked"), std::string::npos);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user WHERE user_id = ?", {sid}), 1);
  // The role link must still be there whichever table was handled first: if it had already been
  // deleted, the rollback has to restore it.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user_role WHERE user_id = ?", {sid}), 1);
  // A rollback can't bring back a file or a session, so both may be removed only once the database
  // work has succeeded.
  EXPECT_TRUE(Exists("upFiles/avatar/stay_1.png"));
  EXPECT_TRUE(SignedIn(session));
  EXPECT_TRUE(OperLog().empty());
}

TEST_F(UsersTest, DeleteLeavesAvatarFilesOutsideTheFolderOrStillInUse) {
  fs::create_directories("upFiles/person");
  WriteFile("upFiles/person/p.png", kPng);
  WriteFile("upFiles/avatar/shared.png", kPng);
  // This path starts with the avatar folder but resolves to upFiles/person/p.png, so a plain
  // prefix check would delete a file outside the folder.
  std::int64_t a = AddUser("a1", "A", "avatar", "'/upFiles/avatar/../person/p.png'");
  std::int64_t b = AddUser("b1", "B", "avatar", "'/upFiles/avatar/shared.png'");
  // This user is not deleted and shares b's picture, so the file is still in use after b is gone.
  AddUser("c1", "C", "avatar", "'/upFiles/avatar/shared.png'");
  json r = Send("DELETE", "/system/user/" + std::to_string(a) + "," + std::to_string(b), nullptr);
  ASSERT_EQ(r["code"], 200);
  EXPECT_TRUE(Exists("upFiles/person/p.png"));
  EXPECT_TRUE(Exists("upFiles/avatar/shared.png"));
}

// Each guarded route refuses a clerk without its permission and lets the handler run with it.
TEST_F(UsersTest, ActionPermissionsGuardTheRoutes) {
  // Avatar removal is listed twice because either the edit or the add permission opens it. The
  // delete uses an id that doesn't exist, which still answers 200 and leaves the clerk in place.
  struct Route {
    std::string method, path, perm;
    json body;
  } routes[] = {
      {"GET", "/system/user/list?pageNum=1&pageSize=1", "system:user:list", nullptr},
      {"POST",
       "/system/user",
       "system:user:add",
       {{"userName", "g1"}, {"nickName", "g"}, {"password", "pw"}}},
      {"PUT", "/system/user", "system:user:edit", {{"userId", 2}, {"remark", "r"}}},
      {"PUT", "/system/user/changeStatus", "system:user:edit", {{"userId", 2}, {"status", "0"}}},
      {"PUT", "/system/user/deleteUserAvatar", "system:user:edit", {{"userId", 2}}},
      {"PUT", "/system/user/deleteUserAvatar", "system:user:add", {{"userId", 2}}},
      {"DELETE", "/system/user/99999", "system:user:remove", nullptr},
      {"PUT", "/system/user/resetPwd", "system:user:resetPwd", {{"userId", 2}, {"password", "pw"}}},
      {"PUT",
       "/system/user/resetPwdBatchByIds",
       "system:user:resetPwd",
       {{"ids", {2}}, {"password", "pw"}}},
      {"PUT", "/system/user/authRole", "system:user:role", {{"userId", 2}, {"roleIds", "2"}}},
  };
  for (const auto& r : routes) {
    // Called by hand to drop the previous route's grant and renew the clerk's session; otherwise a
    // permission left over from an earlier route could hide a missing guard.
    SetUp();
    json refused = Send(r.method, r.path, r.body, Clerk());
    EXPECT_EQ(refused["code"], 601) << r.method << " " << r.path;
    EXPECT_EQ(refused["msg"], "权限不足");
    Grant(r.perm);
    // The same session is used again after the grant, so a new permission takes effect without
    // another login.
    json passed = Send(r.method, r.path, r.body, Clerk());
    EXPECT_EQ(passed["code"], 200) << r.method << " " << r.path << " " << passed.dump();
  }
  // Reads of one user and the profile need a session only.
  SetUp();
  EXPECT_EQ(Get("/system/user/2", Clerk())["code"], 200);
  EXPECT_EQ(Get("/system/user/profile", Clerk())["data"]["userName"], "clerk");
  // A missing session gives 401, distinct from the 601 for a session that lacks the permission.
  EXPECT_EQ(Get("/system/user/profile", "")["code"], 401);
  // Without the trailing slash no route matches.
  auto bare = UsersTest::GetRaw("/api/system/user");
  // The result is empty when no response arrived, so it is checked before the status is read.
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->status, 404);
}

// Only the super administrator changes the super administrator's account.
TEST_F(UsersTest, OthersCannotChangeUserOne) {
  // The clerk holds these permissions, so the refusals below come from the rule about user 1 and
  // not from the route guards.
  for (const char* p : {"system:user:edit", "system:user:resetPwd", "system:user:role"}) Grant(p);
  std::string before =
      Text("SELECT CONCAT(nick_name, status, password) FROM sys_user WHERE user_id = 1");
  // The batch reset names user 2 before user 1, so the rule has to look through the whole list,
  // not only at its first id.
  struct Change {
    std::string method, path;
    json body;
  } changes[] = {
      {"PUT", "/system/user", {{"userId", 1}, {"nickName", "hijack"}}},
      {"PUT", "/system/user/changeStatus", {{"userId", 1}, {"status", "1"}}},
      {"PUT", "/system/user/resetPwd", {{"userId", 1}, {"password", "owned"}}},
      {"PUT", "/system/user/resetPwdBatchByIds", {{"ids", {2, 1}}, {"password", "owned"}}},
      {"PUT",
       "/system/user/editUserPwdById",
       {{"userId", 1}, {"oldPassword", ""}, {"newPassword", "x"}}},
      {"PUT", "/system/user/authRole", {{"userId", 1}, {"roleIds", ""}}},
      {"PUT", "/system/user/deleteUserAvatar", {{"userId", 1}}},
  };
  Grant("system:user:add");
  for (const auto& ch : changes) {
    json r = Send(ch.method, ch.path, ch.body, Clerk());
    EXPECT_EQ(r["code"], 500) << ch.path;
    EXPECT_EQ(r["msg"], "只有超级管理员本人可以修改超级管理员的账号") << ch.path;
  }
  EXPECT_EQ(Text("SELECT CONCAT(nick_name, status, password) FROM sys_user WHERE user_id = 1"),
            before);
  // The authRole change sent an empty role list, which would have removed this link had it been
  // applied.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user_role WHERE user_id = 1"), 1);
  EXPECT_TRUE(SignedIn(Admin()));
  // User 1 may change itself.
  EXPECT_EQ(Send("PUT", "/system/user", {{"userId", 1}, {"nickName", "Boss"}})["code"], 200);
  EXPECT_EQ(Text("SELECT nick_name FROM sys_user WHERE user_id = 1"), "Boss");
}

}  // namespace
}  // namespace usertest
