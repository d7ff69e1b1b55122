// The common endpoints and the unread count over HTTP against the private MariaDB and Redis:
// the path rule on the three file routes, the backup dumps, the permission query beside the
// route guard, the location lookup, the help document and the inbox count.

#include <unistd.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/config.h"
#include "framework/dal/db.h"
#include "support/api_support.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Users: 1 the super administrator; 2 "keeper" whose role grants the backup page and two other
// strings; 3 "clerk" whose role grants nothing; 4 "idle" whose granting role is disabled.
constexpr const char* kUsers = R"SQL(
DELETE FROM sys_user WHERE user_id > 1;
DELETE FROM sys_role WHERE role_id > 1;
DELETE FROM sys_user_role WHERE user_id > 1;
DELETE FROM sys_role_menu WHERE role_id > 1;
DELETE FROM sys_menu WHERE menu_id >= 9000;
DELETE FROM sys_annountcement_send;
INSERT INTO sys_user (user_id, user_name, nick_name, status) VALUES
  (2, 'keeper', 'Keeper', '0'), (3, 'clerk', 'Clerk', '0'), (4, 'idle', 'Idle', '0');
INSERT INTO sys_role (role_id, role_name, role_sort, status) VALUES
  (2, 'keepers', 2, '0'), (3, 'clerks', 3, '0'), (4, 'off', 4, '1');
INSERT INTO sys_user_role (user_id, role_id) VALUES (2, 2), (3, 3), (4, 4);
INSERT INTO sys_menu (menu_id, menu_name, parent_id, menu_type, perms, status) VALUES
  (9001, 'b', 0, 'F', 'database:databackup:view', '0'),
  (9002, 'd', 0, 'F', 'baseset:department:list', '0'),
  (9003, 'u', 0, 'F', 'system:user:add', '0'),
  (9004, 'x', 0, 'F', 'system:user:export', '1');
INSERT INTO sys_role_menu (role_id, menu_id) VALUES (2, 9001), (2, 9002), (2, 9003), (2, 9004),
  (4, 9001), (4, 9002), (4, 9003);
)SQL";

class CommonApi : public kvtest::ServerTest {
 protected:
  static void SetUpTestSuite() {
    kvtest::Env::Get();
    kv::config::Data.services.geoUrls.clear();
    StartServer();
  }
  void SetUp() override {
    kvtest::Env::Get().Sql(kUsers);
    work_ = fs::path(kvtest::Env::Get().WorkDir());
    Files();
    admin_ = kvtest::TokenFor(1, "admin");
    keeper_ = kvtest::TokenFor(2, "keeper");
    clerk_ = kvtest::TokenFor(3, "clerk");
    idle_ = kvtest::TokenFor(4, "idle");
    ASSERT_FALSE(admin_.empty());
  }
  // The same files for every case: pictures, a dump, a file beside the folders and links.
  void Files() {
    for (const char* d : {"upFiles/person", "upFiles/backup", "upFiles/inner", "tempPic"}) {
      fs::remove_all(work_ / d);
    }
    for (const char* l : {"upFiles/link.txt", "upFiles/outdir", "upFiles/dump.sql"}) {
      fs::remove(work_ / l);
    }
    Write(work_ / "upFiles/person/a.jpg", "abcdef");
    Write(work_ / "upFiles/backup/db.sql", "-- dump");
    Write(work_ / "tempPic/t.png", "png");
    Write(work_ / "secret.txt", "secret");
    fs::create_directories(work_ / "upFiles/inner");
    fs::create_symlink("../secret.txt", work_ / "upFiles/link.txt");
    fs::create_directory_symlink(work_, work_ / "upFiles/outdir");
    fs::create_symlink("backup/db.sql", work_ / "upFiles/dump.sql");
  }
  static void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  static httplib::Headers Auth(const std::string& token, httplib::Headers h = {}) {
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    return h;
  }
  static httplib::Result Call(const std::string& method, const std::string& path,
                              const std::string& filename, const std::string& token,
                              httplib::Headers extra = {}) {
    std::string target =
        path + "?" + httplib::detail::params_to_query_str({{"filename", filename}});
    auto cli = app_->Client();
    if (method == "DELETE") return cli.Delete(target, Auth(token, extra));
    return cli.Get(target, Auth(token, extra));
  }
  static json Get(const std::string& target, const std::string& token,
                  httplib::Headers extra = {}) {
    return kvtest::Json(app_->Client().Get(target, Auth(token, extra)));
  }

  fs::path work_;
  std::string admin_, keeper_, clerk_, idle_;
};

// One client path and what the three file routes make of it, as the clerk (no permissions).
struct PathCase {
  std::string filename;
  std::string exists;    // fileExit: "true", "false" or the failure message
  std::string download;  // "ok" (the file's content follows) or the failure message
  std::string remove;    // "ok" or the failure message
  std::string content;   // the file's content for a download
  fs::path onDisk;       // what a successful delete removes
};

TEST_F(CommonApi, FileRoutesApplyThePathRule) {
  const std::string bad = "非法文件路径";
  const std::vector<PathCase> cases = {
      // A stored photo is read here but deleted only with its record.
      {"/upFiles/person/a.jpg", "true", "ok", bad, "abcdef", ""},
      {"upFiles\\person\\a.jpg", "true", "ok", bad, "abcdef", ""},
      {"/api/upFiles/person/a.jpg", "true", "ok", bad, "abcdef", ""},
      {"/api/tempPic/t.png", "true", "ok", "ok", "png", "tempPic/t.png"},
      {"tempPic\\t.png", "true", "ok", "ok", "png", "tempPic/t.png"},
      {"/../upFiles//person///a.jpg", "true", "ok", bad, "abcdef", ""},
      {"upFiles/./x/../person/a.jpg", "true", "ok", bad, "abcdef", ""},
      {"", "文件名不能为空", "文件名不能为空", "文件名不能为空", "", ""},
      {"upFiles/../secret.txt", bad, bad, bad, "", ""},
      {"upFiles\\..\\..\\secret.txt", bad, bad, bad, "", ""},
      {"tempPic/../../secret.txt", bad, bad, bad, "", ""},
      {"../upFiles/person/a.jpg", bad, bad, bad, "", ""},
      {"//server/upFiles/person/a.jpg", bad, bad, bad, "", ""},
      {"\\\\server\\upFiles\\person\\a.jpg", bad, bad, bad, "", ""},
      {"C:\\upFiles\\person\\a.jpg", bad, bad, bad, "", ""},
      {"c:/upFiles/person/a.jpg", bad, bad, bad, "", ""},
      {"UPFILES/person/a.jpg", bad, bad, bad, "", ""},
      {"upFilesX/person/a.jpg", bad, bad, bad, "", ""},
      {"/secret.txt", bad, bad, bad, "", ""},
      {"/api/api/upFiles/person/a.jpg", bad, bad, bad, "", ""},
      {"upFiles/link.txt", bad, bad, bad, "", ""},
      {"upFiles/outdir/secret.txt", bad, bad, bad, "", ""},
      {"upFiles/person/none.jpg", "false", "文件不存在", bad, "", ""},
      {"tempPic/none.png", "false", "文件不存在", "文件不存在", "", ""},
      {"upFiles/inner", "true", "文件不存在", bad, "", ""},
      {"upFiles", "true", "文件不存在", bad, "", ""},
      {"tempPic", "true", "文件不存在", "删除文件失败", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("filename: " + c.filename);
    Files();
    auto ex = kvtest::Json(Call("GET", "/api/common/fileExit", c.filename, clerk_));
    if (c.exists == "true" || c.exists == "false") {
      EXPECT_EQ(ex, (json{{"code", 200}, {"msg", "success"}, {"data", c.exists == "true"}}));
    } else {
      EXPECT_EQ(ex["code"], 500);
      EXPECT_EQ(ex["msg"], c.exists);
    }

    auto dl = Call("GET", "/api/common/download", c.filename, clerk_);
    ASSERT_TRUE(dl);
    if (c.download == "ok") {
      EXPECT_EQ(dl->status, 200);
      EXPECT_EQ(dl->body, c.content);
      EXPECT_EQ(dl->get_header_value("Content-Type"), "application/octet-stream");
    } else {
      EXPECT_EQ(kvtest::Json(dl), (json{{"code", 500}, {"msg", c.download}}));
    }

    auto del = kvtest::Json(Call("DELETE", "/api/common/fileDelete", c.filename, clerk_));
    if (c.remove == "ok") {
      EXPECT_EQ(del, (json{{"code", 200}, {"msg", "文件删除成功"}, {"data", true}}));
      EXPECT_FALSE(fs::exists(work_ / c.onDisk));
    } else {
      EXPECT_EQ(del, (json{{"code", 500}, {"msg", c.remove}}));
    }
    // Nothing outside the folders, and no folder, is ever removed.
    EXPECT_TRUE(fs::exists(work_ / "secret.txt"));
    EXPECT_TRUE(fs::is_directory(work_ / "upFiles/inner"));
    EXPECT_TRUE(fs::is_directory(work_ / "upFiles"));
    EXPECT_TRUE(fs::exists(work_ / "upFiles/person/a.jpg"));
  }
}

// The deletion route removes dumps for the backup page and temporary uploads for anyone signed
// in; every other stored file (photos, attachments, record pictures, avatars, backgrounds) goes
// only with its record, whoever asks.
TEST_F(CommonApi, FileDeleteTakesOnlyDumpsForTheBackupPageAndTemporaryUploads) {
  const std::string bad = "非法文件路径";
  struct Case {
    const char* who;
    std::string file;
    json reply;  // the deletion's answer; code 200 means the file is gone
  };
  const json done = {{"code", 200}, {"msg", "文件删除成功"}, {"data", true}};
  const json refused = {{"code", 500}, {"msg", bad}};
  const json noRight = {{"code", 601}, {"msg", "权限不足"}};
  const std::vector<Case> cases = {
      {"clerk", "upFiles/person/a.jpg", refused},
      {"clerk", "upFiles/labor/contract_20260101120000_1a2b3c4d.pdf", refused},
      {"clerk", "upFiles/leave/note_20260101120000_1a2b3c4d.png", refused},
      {"clerk", "upFiles/avatar/20260101120000.png", refused},
      {"clerk", "upFiles/background/20260101120000.jpg", refused},
      {"clerk", "upFiles/backup/db.sql", noRight},
      {"clerk", "tempPic/t.png", done},
      {"keeper", "upFiles/backup/db.sql", done},
      {"keeper", "upFiles/person/a.jpg", refused},
      {"keeper", "upFiles/labor/contract_20260101120000_1a2b3c4d.pdf", refused},
      {"admin", "upFiles/person/a.jpg", refused},
      {"admin", "upFiles/backup/db.sql", done},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.who) + " " + c.file);
    Files();
    for (const char* f : {"upFiles/labor/contract_20260101120000_1a2b3c4d.pdf",
                          "upFiles/leave/note_20260101120000_1a2b3c4d.png",
                          "upFiles/avatar/20260101120000.png",
                          "upFiles/background/20260101120000.jpg"}) {
      Write(work_ / f, "stored");
    }
    const std::string token = std::string(c.who) == "clerk"    ? clerk_
                              : std::string(c.who) == "keeper" ? keeper_
                                                               : admin_;
    auto del = kvtest::Json(Call("DELETE", "/api/common/fileDelete", "/" + c.file, token));
    EXPECT_EQ(del, c.reply);
    EXPECT_EQ(fs::exists(work_ / c.file), c.reply["code"] != 200);
  }
  for (const char* d : {"upFiles/labor", "upFiles/leave", "upFiles/avatar", "upFiles/background"})
    fs::remove_all(work_ / d);
}

// RFC 6266 names: the quoted name with quotes escaped, and the exact UTF-8 name percent-encoded,
// so that a quote, a semicolon or Chinese characters reach the browser as they are.
TEST_F(CommonApi, DownloadNamesSurviveQuotesSemicolonsAndChinese) {
  const std::string name = "季度\"报表\"; v2.txt";
  Write(work_ / "upFiles/person" / name, "q");
  // Read off the wire: httplib's client decodes %XX in header values, a browser does not.
  std::string target = "/api/common/download?" +
                       httplib::detail::params_to_query_str({{"filename", "/upFiles/person/" + name}});
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(app_->port()));
  inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  std::string req = "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
                    "Authorization: Bearer " + clerk_ + "\r\n\r\n";
  ASSERT_EQ(::send(fd, req.data(), req.size(), 0), static_cast<ssize_t>(req.size()));
  std::string raw;
  char buf[4096];
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) raw.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  ASSERT_EQ(raw.rfind("HTTP/1.1 200", 0), 0u) << raw.substr(0, 200);
  const std::string key = "Content-Disposition: ";
  auto at = raw.find(key);
  ASSERT_NE(at, std::string::npos);
  const std::string cd = raw.substr(at + key.size(), raw.find("\r\n", at) - at - key.size());
  EXPECT_EQ(cd, "attachment; filename=\"季度\\\"报表\\\"; v2.txt\"; "
                "filename*=UTF-8''%E5%AD%A3%E5%BA%A6%22%E6%8A%A5%E8%A1%A8%22%3B%20v2.txt");
  // Decoding the extended value gives the name back byte for byte.
  std::string ext = cd.substr(cd.find("filename*=UTF-8''") + 17), decoded;
  for (std::size_t i = 0; i < ext.size(); ++i) {
    if (ext[i] == '%' && i + 2 < ext.size()) {
      decoded += static_cast<char>(std::stoi(ext.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += ext[i];
    }
  }
  EXPECT_EQ(decoded, name);
  fs::remove(work_ / "upFiles/person" / name);
}

TEST_F(CommonApi, DownloadSendsTheFileAsAnAttachment) {
  auto res = Call("GET", "/api/common/download", "/upFiles/person/a.jpg", clerk_);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, "abcdef");
  EXPECT_EQ(res->get_header_value("Content-Disposition"),
            "attachment; filename=\"a.jpg\"; filename*=UTF-8''a.jpg");
  EXPECT_EQ(res->get_header_value("Content-Transfer-Encoding"), "binary");
  EXPECT_EQ(res->get_header_value("Content-Length"), "6");
  std::string modified = res->get_header_value("Last-Modified");
  ASSERT_FALSE(modified.empty());

  auto part = Call("GET", "/api/common/download", "/upFiles/person/a.jpg", clerk_,
                   {{"Range", "bytes=1-3"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->body, "bcd");
  EXPECT_EQ(part->get_header_value("Content-Type"), "application/octet-stream");

  auto same = Call("GET", "/api/common/download", "/upFiles/person/a.jpg", clerk_,
                   {{"If-Modified-Since", modified}});
  ASSERT_TRUE(same);
  EXPECT_EQ(same->status, 304);
  EXPECT_EQ(same->body, "");
}

TEST_F(CommonApi, BackupDumpsOnlyForTheBackupPage) {
  struct Who {
    const char* name;
    std::string token;
    bool allowed;
  };
  for (const Who& w : {Who{"admin", admin_, true}, Who{"keeper", keeper_, true},
                       Who{"clerk", clerk_, false}, Who{"idle", idle_, false}}) {
    SCOPED_TRACE(w.name);
    Files();
    for (const char* name : {"/upFiles/backup/db.sql", "/api/upFiles/backup/db.sql",
                             "upFiles\\backup\\db.sql", "upFiles/dump.sql"}) {
      SCOPED_TRACE(name);
      auto dl = Call("GET", "/api/common/download", name, w.token);
      ASSERT_TRUE(dl);
      if (w.allowed) {
        EXPECT_EQ(dl->body, "-- dump");
      } else {
        EXPECT_EQ(kvtest::Json(dl), (json{{"code", 601}, {"msg", "权限不足"}}));
      }
    }
    // The backup page's file dialog asks whether a dump exists before deleting it.
    auto ex = kvtest::Json(Call("GET", "/api/common/fileExit", "/upFiles/backup/db.sql", w.token));
    EXPECT_EQ(ex["data"], true);

    auto del =
        kvtest::Json(Call("DELETE", "/api/common/fileDelete", "/upFiles/backup/db.sql", w.token));
    EXPECT_EQ(del["code"], w.allowed ? 200 : 601);
    EXPECT_EQ(fs::exists(work_ / "upFiles/backup/db.sql"), !w.allowed);
    // A missing dump is refused alike: the refusal says nothing about what is there.
    auto none =
        kvtest::Json(Call("GET", "/api/common/download", "/upFiles/backup/none.sql", w.token));
    EXPECT_EQ(none["code"], w.allowed ? 500 : 601);
  }
  // The static file routes never serve the dumps.
  for (const char* path : {"/upFiles/backup/db.sql", "/api/upFiles/backup/db.sql"}) {
    auto res = app_->Client().Get(path, Auth(admin_));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << path;
  }
}

TEST_F(CommonApi, FileRoutesNeedSignIn) {
  for (const char* path :
       {"/api/common/fileExit", "/api/common/download", "/api/common/fileDelete",
        "/api/common/getMenuRoleByUserId?roleStr=a", "/api/common/getLocationInfo",
        "/api/common/openHelpPdf", "/api/system/annountcementSend/getUnreadCount"}) {
    auto cli = app_->Client();
    std::string target = path;
    auto res = target == "/api/common/fileDelete" ? cli.Delete(target) : cli.Get(target);
    EXPECT_EQ(kvtest::Json(res)["code"], 401) << path;
  }
  EXPECT_TRUE(fs::exists(work_ / "upFiles/person/a.jpg"));
}

TEST_F(CommonApi, PermissionQueryAnswersLikeTheRouteGuard) {
  struct Case {
    const char* who;
    std::string token;
    std::string query;
    bool holds;
  };
  const std::vector<Case> cases = {
      {"admin, a string no menu carries", admin_, "roleStr=no:such:perm", true},
      {"keeper, held", keeper_, "roleStr=system:user:add", true},
      {"keeper, by perm", keeper_, "perm=system:user:add", true},
      {"keeper, roleStr before perm", keeper_, "roleStr=system:user:add&perm=no:such:perm", true},
      {"keeper, roleStr not held", keeper_, "roleStr=no:such:perm&perm=system:user:add", false},
      {"keeper, disabled menu", keeper_, "roleStr=system:user:export", false},
      {"keeper, prefix only", keeper_, "roleStr=system:user", false},
      {"clerk", clerk_, "roleStr=system:user:add", false},
      {"idle, disabled role", idle_, "roleStr=system:user:add", false},
  };
  for (const auto& c : cases) {
    auto r = Get("/api/common/getMenuRoleByUserId?" + c.query, c.token);
    EXPECT_EQ(r, (json{{"code", 200}, {"msg", "success"}, {"data", c.holds}})) << c.who;
  }
  EXPECT_EQ(Get("/api/common/getMenuRoleByUserId", keeper_),
            (json{{"code", 500}, {"msg", "权限字符串不能为空"}}));
  EXPECT_EQ(Get("/api/common/getMenuRoleByUserId?roleStr=&perm=", admin_)["msg"],
            "权限字符串不能为空");

  // The department list carries the same string as its guard.
  for (const auto& [who, token] : std::vector<std::pair<std::string, std::string>>{
           {"admin", admin_}, {"keeper", keeper_}, {"clerk", clerk_}, {"idle", idle_}}) {
    bool holds =
        Get("/api/common/getMenuRoleByUserId?roleStr=baseset:department:list", token)["data"];
    int code = Get("/api/baseset/department/list", token)["code"];
    EXPECT_EQ(code, holds ? 200 : 601) << who;
  }
}

TEST_F(CommonApi, LocationOfAnAddressOrOfTheCaller) {
  const std::string ua =
      "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/120.0.0.0 Safari/537.36";
  auto r = Get("/api/common/getLocationInfo?ip=192.168.3.7", clerk_, {{"User-Agent", ua}});
  EXPECT_EQ(r["code"], 200);
  EXPECT_EQ(r["msg"], "success");
  const json& d = r["data"];
  EXPECT_EQ(d["ip"], "192.168.3.7");
  EXPECT_EQ(d["addr"], "内网地址");
  EXPECT_EQ(d["pro"], "");
  EXPECT_EQ(d["city"], "");
  EXPECT_NE(d["browser"], "");
  EXPECT_NE(d["os"], "");
  EXPECT_EQ(d.size(), 6u);

  auto self = Get("/api/common/getLocationInfo", clerk_);
  EXPECT_EQ(self["data"]["ip"], "127.0.0.1");
  EXPECT_EQ(self["data"]["addr"], "内网地址");

  auto forwarded = Get("/api/common/getLocationInfo", clerk_, {{"X-Forwarded-For", "10.1.2.3"}});
  EXPECT_EQ(forwarded["data"]["ip"], "10.1.2.3");

  // No geolocation service is configured here: nothing is asked and the place is unknown.
  auto text = Get("/api/common/getLocationInfo?ip=not-an-address", clerk_);
  EXPECT_EQ(text["code"], 200);
  EXPECT_EQ(text["data"]["addr"], "未知地址");
}

TEST_F(CommonApi, HelpDocumentMissingBesideTheExecutable) {
  // The test binary's folder has no help.pdf, so nothing is started.
  EXPECT_EQ(Get("/api/common/openHelpPdf", clerk_),
            (json{{"code", 500}, {"msg", "帮助文件不存在：help.pdf"}}));
}

TEST_F(CommonApi, UnreadCountFollowsTheUsersOwnDeliveries) {
  const std::string count = "/api/system/annountcementSend/getUnreadCount";
  EXPECT_EQ(Get(count, clerk_), (json{{"code", 200}, {"msg", "成功"}, {"data", 0}}));

  kvtest::Env::Get().Sql(R"SQL(
INSERT INTO sys_annountcement_send (id, annt_id, user_id, read_flag, create_by, create_time) VALUES
  (1, 10, 3, '0', 'admin', NOW()), (2, 11, 3, '0', 'admin', NOW()), (3, 11, 3, '0', 'admin', NOW()),
  (4, 12, 3, '1', 'admin', NOW()), (5, 10, 2, '0', 'admin', NOW());
)SQL");
  // Two deliveries of one notice count twice.
  EXPECT_EQ(Get(count, clerk_)["data"], 3);
  EXPECT_EQ(Get(count, keeper_)["data"], 1);
  EXPECT_EQ(Get(count, admin_)["data"], 0);

  kvtest::Env::Get().Sql(
      "UPDATE sys_annountcement_send SET read_flag = '1', read_time = NOW() WHERE id = 2;");
  EXPECT_EQ(Get(count, clerk_)["data"], 2);
  EXPECT_EQ(Get(count, keeper_)["data"], 1);
}

}  // namespace
