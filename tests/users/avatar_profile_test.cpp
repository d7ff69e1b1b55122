// Avatar uploads, their adoption by create and update, and the signed-in user's profile.

#include <filesystem>

#include "common/password/password.h"
#include "config/config.h"
#include "support.h"

namespace usertest {
namespace {

namespace fs = std::filesystem;

// "/upFiles/avatar/x.png" -> "upFiles/avatar/x.png"
std::string OnDisk(const json& url) { return url.get<std::string>().substr(1); }

// Uploads twice under the same client file name and compares raw bytes at both ends: the file
// under upFiles and the body served back. The working directory must hold upFiles, because OnDisk
// turns the URL into a relative path.
TEST_F(UsersTest, UploadedAvatarLandsOnDiskAndIsServedAtItsPath) {
  json r = UploadFile("/system/user/userAvatar", "avatarfile", "me.png", "image/png", kPng);
  ASSERT_EQ(r["code"], 200) << r.dump();
  std::string url = r["imgUrl"];
  // rfind with start position 0 can match at index 0 alone, so a result of 0 means that the URL
  // begins with this folder.
  EXPECT_EQ(url.rfind("/upFiles/avatar/", 0), 0u) << url;
  EXPECT_EQ(ReadFile(OnDisk(url)), kPng);
  auto served = GetRaw(url);
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 200);
  EXPECT_EQ(served->body, kPng);
  // Nothing is written to the database until a create or update adopts the file.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_user WHERE avatar <> ''"), 0);

  // A second upload in the same second never replaces the first file.
  json again = UploadFile("/system/user/userAvatar", "avatarfile", "me.png", "image/png", kPng);
  ASSERT_EQ(again["code"], 200);
  EXPECT_NE(again["imgUrl"], r["imgUrl"]);
  // Looking at the first path again after the second upload shows that the first file was neither
  // moved nor removed.
  EXPECT_TRUE(Exists(OnDisk(r["imgUrl"])));
}

// An SVG can carry script, and opened directly it would run with the rights of the site that
// serves it. The upload is therefore accepted, and the protection lies in the response headers of
// the static route.
TEST_F(UsersTest, SvgAvatarIsStoredButCannotRunOnTheOrigin) {
  json r = UploadFile("/system/user/userAvatar", "avatarfile", "me.svg", "image/svg+xml", kSvg);
  ASSERT_EQ(r["code"], 200) << r.dump();
  auto served = GetRaw(r["imgUrl"].get<std::string>());
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 200);
  // nosniff keeps the browser to the declared type instead of guessing another one from the
  // content.
  EXPECT_EQ(served->get_header_value("X-Content-Type-Options"), "nosniff");
  std::string disposition = served->get_header_value("Content-Disposition");
  std::string policy = served->get_header_value("Content-Security-Policy");
  // Either header is enough: attachment makes the browser download the file instead of rendering
  // it, and a sandbox policy without allow-scripts blocks its scripts. The test leaves the choice
  // to the server.
  EXPECT_TRUE(disposition.find("attachment") != std::string::npos ||
              policy.find("sandbox") != std::string::npos);
}

// The kind of picture is judged by content and name, not by the part's Content-Type alone.
TEST_F(UsersTest, AvatarTypesAreCheckedByContentAndName) {
  // Extension, declared type and content have to agree. A PNG sent as a.png with image/gif is
  // refused, and so is JPEG data named a.png with no type at all. An empty type alone is accepted,
  // and the extension may be in upper case, as in a.JPG.
  struct Case {
    std::string name, type, content, msg;  // msg "" = stored
  } cases[] = {
      {"a.png", "image/png", kPng, ""},
      {"a.JPG", "image/jpeg", kJpeg, ""},
      {"a.png", "", kPng, ""},
      {"a.png", "image/gif", kPng, "文件格式不合法"},
      {"a.png", "image/png", "<html><script>alert(1)</script></html>", "文件格式不合法"},
      {"a.html", "", "<html><script>alert(1)</script></html>", "文件格式不合法"},
      {"a.png", "", kJpeg, "文件格式不合法"},
      {"a.svg", "image/svg+xml", "<html><script>alert(1)</script></html>", "文件格式不合法"},
      {"a.png", "image/png", kSvg, "文件格式不合法"},
      {"noext", "image/png", kPng, "文件缺少后缀"},
      {"dot.", "image/png", kPng, "文件缺少后缀"},
      {"a.png", "image/png", "", "上传文件数据不全，无法保存"},
  };
  for (const auto& c : cases) {
    // The first three cases store a file, so the is_empty check from the fourth case on holds only
    // when SetUp has emptied the folder again. Dropping this call would make the refused cases
    // fail on leftovers.
    SetUp();
    json r = UploadFile("/system/user/userAvatar", "avatarfile", c.name, c.type, c.content);
    if (c.msg.empty()) {
      EXPECT_EQ(r["code"], 200) << c.name << " " << c.type << " " << r.dump();
    } else {
      // A refusal has to leave no file behind, so the folder is checked along with the message.
      EXPECT_EQ(r["msg"], c.msg) << c.name << " " << c.type;
      EXPECT_TRUE(fs::is_empty("upFiles/avatar")) << c.name;
    }
  }
  // Without the field `avatarfile` both avatar routes answer the framework's text.
  for (const char* route : {"/system/user/userAvatar", "/system/user/profile/avatar"}) {
    json none = UploadFile(route, "other", "a.png", "image/png", kPng);
    EXPECT_EQ(none["code"], 500) << route;
    EXPECT_EQ(none["msg"], "http: no such file") << route;
  }
  // The last case of the table is a refused one, so the folder was empty before the two requests
  // without the field and must still be.
  EXPECT_TRUE(fs::is_empty("upFiles/avatar"));
  EXPECT_EQ(Text("SELECT avatar FROM sys_user WHERE user_id = 1"), "");

  // The configuration is a global object, so the domain is saved, cleared for one request and put
  // back before the check. Later requests in this process then see the configured value again.
  std::string domain = kv::config::Data.kvsoft.domain;
  kv::config::Data.kvsoft.domain.clear();
  json nodomain = UploadFile("/system/user/userAvatar", "avatarfile", "a.png", "image/png", kPng);
  kv::config::Data.kvsoft.domain = domain;
  EXPECT_EQ(nodomain["msg"], "未找到域名，无法生成访问地址");
}

// Follows one upload through adoption: the file X.png of the upload becomes sun_X.png when user
// sun is created with its URL, and the new path is stored in the row.
TEST_F(UsersTest, CreateAndUpdateAdoptUploadedAvatars) {
  std::string url =
      UploadFile("/system/user/userAvatar", "avatarfile", "a.png", "image/png", kPng)["imgUrl"];
  // Taking the text after the last slash leaves the bare file name, to which the user name and an
  // underscore are prefixed below.
  std::string file = url.substr(url.rfind('/') + 1);
  ASSERT_EQ(
      Send("POST", "/system/user",
           {{"userName", "sun"}, {"nickName", "S"}, {"password", "pw"}, {"avatar", url}})["code"],
      200);
  std::string adopted = "/upFiles/avatar/sun_" + file;
  EXPECT_EQ(Text("SELECT avatar FROM sys_user WHERE user_name = 'sun'"), adopted);
  EXPECT_TRUE(Exists(adopted.substr(1)));
  // The old path is gone, so adoption moves the file and does not copy it.
  EXPECT_FALSE(Exists(url.substr(1)));

  // Update keeps a file already named for the user.
  std::string id = Text("SELECT user_id FROM sys_user WHERE user_name = 'sun'");
  ASSERT_EQ(Send("PUT", "/system/user",
                 {{"userId", std::stoll(id)}, {"userName", "sun"}, {"avatar", adopted}})["code"],
            200);
  // The path already starts with sun_, so a second adoption must not turn it into sun_sun_ and the
  // file name.
  EXPECT_EQ(Text("SELECT avatar FROM sys_user WHERE user_id = ?", {id}), adopted);

  // An existing file of the target name is never replaced: the given path is stored instead.
  std::string url2 =
      UploadFile("/system/user/userAvatar", "avatarfile", "b.png", "image/png", kPng)["imgUrl"];
  std::string file2 = url2.substr(url2.rfind('/') + 1);
  // Occupies the name that adoption would choose for moon before the account is created, so a
  // plain rename would overwrite this content.
  WriteFile("upFiles/avatar/moon_" + file2, "other user's picture");
  ASSERT_EQ(
      Send("POST", "/system/user",
           {{"userName", "moon"}, {"nickName", "M"}, {"password", "pw"}, {"avatar", url2}})["code"],
      200);
  EXPECT_EQ(Text("SELECT avatar FROM sys_user WHERE user_name = 'moon'"), url2);
  EXPECT_EQ(ReadFile("upFiles/avatar/moon_" + file2), "other user's picture");

  // A missing file, or a user name with a separator, keeps the given text.
  ASSERT_EQ(
      Send("POST", "/system/user",
           {{"userName", "a/b"}, {"nickName", "x"}, {"password", "pw"}, {"avatar", url2}})["code"],
      200);
  // With the name a/b the target would be a/b_ plus the file name, which points into a subfolder.
  // The account is still created, and the upload stays where it was.
  EXPECT_EQ(Text("SELECT avatar FROM sys_user WHERE user_name = 'a/b'"), url2);
  EXPECT_TRUE(Exists(url2.substr(1)));
}

// Clearing the avatar empties the column and leaves the picture on disk.
TEST_F(UsersTest, ClearingAnAvatarKeepsTheFile) {
  WriteFile("upFiles/avatar/clerk_1.png", kPng);
  Sql("UPDATE sys_user SET avatar = '/upFiles/avatar/clerk_1.png' WHERE user_id = 2");
  ASSERT_EQ(Send("PUT", "/system/user/deleteUserAvatar", {{"userId", 2}})["code"], 200);
  EXPECT_EQ(Text("SELECT avatar FROM sys_user WHERE user_id = 2"), "");
  EXPECT_TRUE(Exists("upFiles/avatar/clerk_1.png"));
  // userId is required by the binding: 0 or a missing key fail it, like a body that is no JSON.
  Sql("UPDATE sys_user SET avatar = '/upFiles/avatar/clerk_1.png' WHERE user_id = 2");
  // The avatar was set again just above, so the check at the end of the test can tell a refused
  // request from one that cleared the column. The three bodies stand for a zero id, no key and a
  // null value.
  for (const json& body : {json{{"userId", 0}}, json::object(), json{{"userId", nullptr}}}) {
    json r = Send("PUT", "/system/user/deleteUserAvatar", body);
    EXPECT_EQ(r["code"], 500) << body;
    EXPECT_EQ(r["msg"], "binding: field userId is required") << body;
  }
  // Here a form body is refused although it names a valid user, because this route does not bind
  // form fields.
  EXPECT_EQ(SendRaw("PUT", "/system/user/deleteUserAvatar", "userId=2",
                    "application/x-www-form-urlencoded")["code"],
            500);
  EXPECT_EQ(Text("SELECT avatar FROM sys_user WHERE user_id = 2"), "/upFiles/avatar/clerk_1.png");
}

TEST_F(UsersTest, ProfileReadsAndChangesOnlyTheSessionsUser) {
  // Role 3 has status '1' and is linked to the clerk next to the clerk's own role. The expected
  // group "clerks" shows that a disabled role is left out of roleGroup.
  Sql("INSERT INTO sys_role (role_id, role_name, role_sort, status) VALUES (3, 'off', 3, '1');"
      "INSERT INTO sys_user_role (user_id, role_id) VALUES (2, 3);"
      "UPDATE sys_user SET email = 'c@x.cn', phonenumber = '123' WHERE user_id = 2");
  json p = Get("/system/user/profile", Clerk());
  EXPECT_EQ(p["data"]["userName"], "clerk");
  EXPECT_EQ(p["roleGroup"], "clerks");

  // The body carries the email alone. Nickname and phone number must keep their values, and
  // update_by stays empty, which is why the expected text ends with a bar.
  ASSERT_EQ(Send("PUT", "/system/user/profile", {{"email", "new@x.cn"}}, Clerk())["code"], 200);
  EXPECT_EQ(Text("SELECT CONCAT(nick_name, '|', email, '|', phonenumber, '|', update_by) FROM "
                 "sys_user WHERE user_id = 2"),
            "Clerk|new@x.cn|123|");
  ASSERT_EQ(Send("PUT", "/system/user/profile", {{"nickName", ""}, {"email", ""}}, Clerk())["code"],
            200);
  EXPECT_EQ(Text("SELECT email FROM sys_user WHERE user_id = 2"), "new@x.cn");
  EXPECT_EQ(Text("SELECT email FROM sys_user WHERE user_id = 1"), "");

  // The clerk is now linked to the disabled role alone, so the group is empty text and not an
  // error.
  Sql("UPDATE sys_user_role SET role_id = 3 WHERE user_id = 2 AND role_id = 2");
  EXPECT_EQ(Get("/system/user/profile", Clerk())["roleGroup"], "");
  EXPECT_TRUE(OperLog().empty());
}

// Stores a known password first and keeps its hash, so both refused attempts can be compared with
// the exact stored text.
TEST_F(UsersTest, OwnPasswordChangeNeedsTheOldPassword) {
  Sql("UPDATE sys_user SET password = '" + kv::password::Generate("Mine#1") +
      "' WHERE user_id = 2");
  std::string before = Text("SELECT password FROM sys_user WHERE user_id = 2");
  EXPECT_EQ(Send("PUT", "/system/user/profile/updatePwd",
                 {{"oldPassword", "x"}, {"newPassword", "Mine#2"}}, Clerk())["msg"],
            "旧密码输入错误");
  // The old password is right this time, so the refusal can come only from the empty new one.
  EXPECT_EQ(Send("PUT", "/system/user/profile/updatePwd",
                 {{"oldPassword", "Mine#1"}, {"newPassword", ""}}, Clerk())["msg"],
            "密码不能为空");
  EXPECT_EQ(Text("SELECT password FROM sys_user WHERE user_id = 2"), before);
  ASSERT_EQ(Send("PUT", "/system/user/profile/updatePwd",
                 {{"oldPassword", "Mine#1"}, {"newPassword", "Mine#2"}}, Clerk())["code"],
            200);
  EXPECT_TRUE(
      kv::password::Verify(Text("SELECT password FROM sys_user WHERE user_id = 2"), "Mine#2"));
  // Changing one's own password keeps the session, unlike a reset or a change by user id, which
  // end the sessions of that user.
  EXPECT_TRUE(SignedIn(Clerk()));
}

// This route uploads and adopts in one request: the returned URL already carries the user name,
// and the row is updated without a separate call to the user routes.
TEST_F(UsersTest, OwnAvatarIsAdoptedAtOnceUnderTheStoredName) {
  json r =
      UploadFile("/system/user/profile/avatar", "avatarfile", "me.png", "image/png", kPng, Clerk());
  ASSERT_EQ(r["code"], 200) << r.dump();
  std::string url = r["imgUrl"];
  EXPECT_EQ(url.rfind("/upFiles/avatar/clerk_", 0), 0u) << url;
  EXPECT_EQ(Text("SELECT avatar FROM sys_user WHERE user_id = 2"), url);
  EXPECT_EQ(ReadFile(OnDisk(url)), kPng);

  // Renamed by an administrator after signing in: the file follows the stored name, and the
  // account keeps it.
  Sql("UPDATE sys_user SET user_name = 'clerk2' WHERE user_id = 2");
  // The session was opened under the name clerk while the row now says clerk2. The prefix clerk2_
  // proves that the name is read from the database for the upload.
  json second =
      UploadFile("/system/user/profile/avatar", "avatarfile", "me.png", "image/png", kPng, Clerk());
  ASSERT_EQ(second["code"], 200);
  EXPECT_EQ(second["imgUrl"].get<std::string>().rfind("/upFiles/avatar/clerk2_", 0), 0u);
  // Storing the avatar must not write the session's older name back over the renamed account.
  EXPECT_EQ(Text("SELECT user_name FROM sys_user WHERE user_id = 2"), "clerk2");
  EXPECT_TRUE(Exists(OnDisk(url)));  // the previous file stays
}

}  // namespace
}  // namespace usertest
