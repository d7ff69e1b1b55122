// The system settings over HTTP against the private MariaDB: the read with its defaults and
// log sizes, the save that leaves the backup schedule alone, and the background picture.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "config/config.h"
#include "reference_support.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Api;
using kvtest::Count;
using kvtest::LastOperLog;
using kvtest::Text;
using nlohmann::json;

// Sends requests to the four settings routes as user 1, then compares the JSON replies with the
// stored baseset row and with files on disk. SetUp gives each test the same start: no settings
// row, three login rows, two operation log rows, a domain, and no background folder. Tests add
// kScheduled or a row of their own where they need stored settings, call a route, and look at the
// result through Row, which sees the row with the lowest id. Because the log starts at two rows, a
// later count of 2 shows that a request logged nothing.
constexpr const char* kEmpty = R"SQL(
DELETE FROM baseset;
DELETE FROM sys_oper_log;
DELETE FROM sys_logininfor;
INSERT INTO sys_logininfor (user_name) VALUES ('a'), ('b'), ('c');
INSERT INTO sys_oper_log (title) VALUES ('x'), ('y');
)SQL";

// A row as database maintenance leaves it after a schedule save and a backup.
constexpr const char* kScheduled = R"SQL(
INSERT INTO baseset (id, isadd, id_length, left_width, last_back_date, is_auto_back_every_day,
  is_auto_back_every_week, time_of_every_day_backup, time_of_every_week_backup,
  week_of_every_week_backup, birthday_reminder_days, background_picurl)
  VALUES (5, 1, 6, 20, '2025-03-04 05:06:07', 1, 1, '02:30', '03:15', '2', 9, '/upFiles/background/old.png');
)SQL";

// Has no key for the backup schedule. Nearly all values differ from the defaults the read answers,
// so a key lost on the way shows up in the stored row: idLength is 5 against 1, loginfoNumber 500
// against 50. The operNumber of 0 checks that a zero is stored as sent and not replaced by the
// default 50.
json FullSave() {
  return {{"isadd", true},
          {"idLength", 5},
          {"leftWidth", 18},
          {"birthdayReminderDays", 3},
          {"laborReminderDays", 30},
          {"reviewReminderDays", 20},
          {"leaveReminderDays", 2},
          {"isNickName", true},
          {"isPic", true},
          {"backgroundPicurl", "/upFiles/background/a.png"},
          {"isReminderLoginfo", false},
          {"loginfoNumber", 500},
          {"isReminderOperinfo", true},
          {"operNumber", 0}};
}

// Creates missing parent folders first, since an ofstream does not. The temporary stream closes at
// the end of its statement, so the one-byte file is complete when this returns.
void Touch(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "x";
}

class Settings : public kvtest::ServerTest {
 protected:
  void SetUp() override {
    kvtest::Env::Get().Sql(kEmpty);
    // The domain sits in configuration shared by the whole process, and the upload test blanks it,
    // so it is set again before each test.
    kv::config::Data.kvsoft.domain = "127.0.0.1";
    admin_ = As(1, "admin");
    work_ = fs::path(kvtest::Env::Get().WorkDir());
    // Pictures from an earlier test must not be found by the next one. A folder that does not
    // exist is no error for remove_all.
    fs::remove_all(work_ / "upFiles" / "background");
  }
  // Joins the columns with '|', so one string comparison covers many of them. CONCAT_WS skips NULL
  // but keeps empty strings: a nullable column has to be wrapped in IFNULL, or it drops out and
  // the values after it move up.
  static std::string Row(const std::string& columns) {
    return Text("SELECT CONCAT_WS('|', " + columns + ") FROM baseset ORDER BY id LIMIT 1");
  }
  Api admin_;
  // Stored picture paths such as /upFiles/background/a.png are looked up below this folder,
  // without their leading slash.
  fs::path work_;
};

TEST_F(Settings, ReadOfAnEmptyTableAnswersTheDefaultsAndStoresNothing) {
  json j = admin_.Get("/api/system/setting/info");
  ASSERT_EQ(j["code"], 200) << j.dump();
  EXPECT_EQ(j["msg"], "成功");
  // Compares the whole object, so an added or missing key fails as well as a wrong value. The two
  // counts at the end are the rows kEmpty inserts: three logins and two operations.
  EXPECT_EQ(j["data"], json::parse(R"({"id":1,"isadd":false,"idLength":1,"leftWidth":16,
      "lastBackDate":null,"isAutoBackEveryDay":false,"isAutoBackEveryWeek":false,
      "timeOfEveryDayBackup":"","timeOfEveryWeekBackup":"","weekOfEveryWeekBackup":"",
      "birthdayReminderDays":7,"laborReminderDays":10,"reviewReminderDays":10,"leaveReminderDays":10,
      "isPic":false,"backgroundPicurl":"","isNickName":false,"isReminderLoginfo":true,
      "loginfoNumber":50,"isReminderOperinfo":true,"operNumber":50,
      "logininforCount":3,"operlogCount":2})"));
  // The defaults are only answered; reading must not create the row.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM baseset"), 0);
}

TEST_F(Settings, ReadUsesTheLowestRow) {
  // Ids 5, 9 and 7 are present, with 9 inserted before 7. The id_length values 6, 99 and 77 tell
  // which row was read.
  kvtest::Env::Get().Sql(std::string(kScheduled) +
                         "INSERT INTO baseset (id, id_length) VALUES (9, 99), (7, 77);");
  json d = admin_.Get("/api/system/setting/info")["data"];
  EXPECT_EQ(d["id"], 5);
  EXPECT_EQ(d["idLength"], 6);
  EXPECT_EQ(d["lastBackDate"], "2025-03-04 05:06:07");
  EXPECT_EQ(d["weekOfEveryWeekBackup"], "2");
  EXPECT_EQ(d["leftWidth"], 20);
}

TEST_F(Settings, FirstSaveCreatesTheRowWithoutSchedule) {
  json r = admin_.Post("/api/system/setting/save", FullSave());
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(r["msg"], "系统设置保存成功");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM baseset"), 1);
  EXPECT_EQ(
      Row("isadd, id_length, left_width, birthday_reminder_days, labor_reminder_days, "
          "review_reminder_days, leave_reminder_days, is_nick_name, isPic, background_picurl, "
          "is_reminder_loginfo, loginfo_number, is_reminder_operinfo, oper_number"),
      "1|5|18|3|30|20|2|1|1|/upFiles/background/a.png|0|500|1|0");
  // The request names no schedule column, so the new row has both switches off, three empty times
  // and no last backup. Three empty strings between 0 and null give the four bars in a row.
  EXPECT_EQ(
      Row("is_auto_back_every_day, is_auto_back_every_week, time_of_every_day_backup, "
          "time_of_every_week_backup, week_of_every_week_backup, IFNULL(last_back_date, 'null')"),
      "0|0||||null");
  EXPECT_EQ(LastOperLog(), "修改保存其它参数设置|2");
  // Two seeded log rows plus the one written by the save.
  EXPECT_EQ(admin_.Get("/api/system/setting/info")["data"]["operlogCount"], 3);
}

// The cases build on each other, as the row is not reset between them: the -4 written by the
// second case is still expected in the third. A key that is absent or null keeps the stored value,
// while false and an empty string are real values and overwrite it. In the third case idLength
// stays 6, isadd becomes 0 and the picture becomes empty, which leaves the bar at the end.
TEST_F(Settings, SaveWritesTheKeysItIsSentAndKeepsTheOthers) {
  kvtest::Env::Get().Sql(std::string(kScheduled) + "INSERT INTO baseset (id) VALUES (8);");
  const char* untouched =
      "labor_reminder_days, review_reminder_days, leave_reminder_days, is_nick_name, "
      "is_reminder_loginfo, loginfo_number, is_reminder_operinfo, oper_number";
  // Taken once before the saves and compared after all of them, so a change made by any case is
  // caught.
  const std::string before = Row(untouched);
  struct Case {
    json body;
    std::string row;  // id, isadd, id_length, left_width, birthday days, isPic, picture
  };
  const std::vector<Case> cases = {
      {json::object(), "5|1|6|20|9|0|/upFiles/background/old.png"},
      {{{"leftWidth", -4}, {"isPic", true}}, "5|1|6|-4|9|1|/upFiles/background/old.png"},
      {{{"idLength", nullptr}, {"backgroundPicurl", ""}, {"isadd", false}},
       "5|0|6|-4|9|1|"},
  };
  for (const auto& k : cases) {
    ASSERT_EQ(admin_.Post("/api/system/setting/save", k.body)["code"], 200) << k.body.dump();
    EXPECT_EQ(Row("id, isadd, id_length, left_width, birthday_reminder_days, isPic, "
                  "background_picurl"),
              k.row)
        << k.body.dump();
  }
  EXPECT_EQ(Row(untouched), before);
  EXPECT_EQ(Row("last_back_date, is_auto_back_every_day, is_auto_back_every_week, "
                "time_of_every_day_backup, time_of_every_week_backup, week_of_every_week_backup"),
            "2025-03-04 05:06:07|1|1|02:30|03:15|2");
  // Row 8 was inserted with an id alone. Its left_width is still 0, so the -4 reached the lowest
  // row and not every row.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM baseset WHERE id = 8 AND left_width = 0"), 1);
}

TEST_F(Settings, FirstSaveOfSomeKeysStartsFromTheDefaults) {
  ASSERT_EQ(admin_.Post("/api/system/setting/save", {{"leftWidth", 30}})["code"], 200);
  // Only left_width comes from the request. The other values match the defaults that the read
  // answers for an empty table, for example 7 birthday days and 50 for both log numbers.
  EXPECT_EQ(Row("id_length, left_width, birthday_reminder_days, labor_reminder_days, "
                "review_reminder_days, leave_reminder_days, is_reminder_loginfo, loginfo_number, "
                "is_reminder_operinfo, oper_number, is_auto_back_every_day"),
            "1|30|7|10|10|10|1|50|1|50|0");
}

TEST_F(Settings, SaveRefusesABodyThatDoesNotBind) {
  // A string for a number, a number for a boolean, an array in place of an object, and text that
  // ends too early. They are posted as raw text because the last one cannot be built as a json
  // value.
  for (const std::string& body : {std::string(R"({"idLength":"5"})"), std::string(R"({"isadd":1})"),
                                  std::string("[1]"), std::string("{")}) {
    json r = kvtest::Json(app_->Client().Post(
        "/api/system/setting/save", {{"Authorization", "Bearer " + kvtest::TokenFor(1, "admin")}},
        body, "application/json"));
    EXPECT_EQ(r["code"], 500) << body;
    // rfind with position 0 can match only at the start, so this checks the prefix. The text after
    // it depends on what failed to bind and is left open.
    EXPECT_EQ(r["msg"].get<std::string>().rfind("参数错误：", 0), 0u) << body << r.dump();
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM baseset"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_oper_log"), 2);

  // Over a stored row: one well-typed key beside a wrong one writes neither.
  kvtest::Env::Get().Sql(kScheduled);
  // The valid leftWidth comes first in each body, so a save that wrote keys while still reading
  // them would leave 30 in the row instead of 20.
  for (const std::string& body : {std::string(R"({"leftWidth":30,"idLength":"5"})"),
                                  std::string(R"({"leftWidth":30,"isPic":"true"})"),
                                  std::string(R"({"leftWidth":30,"backgroundPicurl":7})")}) {
    json r = kvtest::Json(app_->Client().Post(
        "/api/system/setting/save", {{"Authorization", "Bearer " + kvtest::TokenFor(1, "admin")}},
        body, "application/json"));
    EXPECT_EQ(r["code"], 500) << body;
    EXPECT_EQ(r["msg"].get<std::string>().rfind("参数错误：", 0), 0u) << body << r.dump();
    EXPECT_EQ(Row("left_width, id_length, isPic, background_picurl"),
              "20|6|0|/upFiles/background/old.png")
        << body;
  }
}

TEST_F(Settings, UploadStoresPicturesIntoTheBackgroundFolderOnly) {
  json ok =
      admin_.Upload("/api/system/setting/uploadBackground", "sky.png", "image/png", "PNGDATA");
  ASSERT_EQ(ok["code"], 200) << ok.dump();
  std::string url = ok["imgUrl"];
  // The answered name is not the uploaded one: fourteen digits, an optional underscore with a
  // number, and the extension. regex_match must cover the whole path, so nothing may precede the
  // folder or follow .png.
  EXPECT_TRUE(std::regex_match(url, std::regex(R"(/upFiles/background/\d{14}(_\d+)?\.png)")))
      << url;
  // The leading slash has to go, because joining an absolute path with operator/ would discard
  // work_.
  std::ifstream stored(work_ / url.substr(1));
  std::string content((std::istreambuf_iterator<char>(stored)), {});
  EXPECT_EQ(content, "PNGDATA");
  // Uploading only stores the file and answers its path; the settings row and the log stay as they
  // were.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM baseset"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_oper_log"), 2);

  // The last case pairs an image name with a type that is not an image, so the declared type
  // counts as well as the extension.
  struct Case {
    const char* name;
    const char* type;
    const char* msg;
  } refusals[] = {{"a.gif", "image/gif", "文件格式不合法"},
                  {"noext", "image/png", "文件缺少后缀"},
                  {"b.jpg", "text/html", "文件格式不合法"}};
  for (const auto& k : refusals) {
    json r = admin_.Upload("/api/system/setting/uploadBackground", k.name, k.type, "data");
    EXPECT_EQ(r["code"], 500) << k.name;
    EXPECT_EQ(r["msg"], k.msg) << k.name;
  }
  EXPECT_EQ(
      admin_.Upload("/api/system/setting/uploadBackground", "c.jpeg", "image/jpeg", "j")["code"],
      200);

  // A JSON body carries no file part at all.
  json none = admin_.Post("/api/system/setting/uploadBackground", json::object());
  EXPECT_EQ(none["code"], 500);
  EXPECT_EQ(none["msg"], "http: no such file");

  kv::config::Data.kvsoft.domain = "";
  json noDomain = admin_.Upload("/api/system/setting/uploadBackground", "d.png", "image/png", "x");
  EXPECT_EQ(noDomain["msg"], "未找到域名，无法生成访问地址");
}

// The stored path decides what is deleted, so the cases store paths that lead out of the folder by
// dots, by another folder, by an absolute path and by a link. In each case the request succeeds
// and the stored picture is emptied; only the file's fate differs.
TEST_F(Settings, ClearDeletesOnlyFilesInsideTheBackgroundFolder) {
  json empty = admin_.Post("/api/system/setting/clearBackground", json::object());
  EXPECT_EQ(empty["code"], 500);
  EXPECT_EQ(empty["msg"], "清除背景图片失败：record not found");

  fs::path bg = work_ / "upFiles" / "background";
  Touch(bg / "pic.png");
  Touch(work_ / "upFiles" / "victim.txt");
  Touch(work_ / "victim.txt");
  Touch(work_ / "upFiles" / "person" / "p.png");
  // Lies outside the work folder. The process id keeps runs at the same time from sharing the
  // file.
  fs::path outside = fs::temp_directory_path() / ("kv-outside-" + std::to_string(::getpid()));
  Touch(outside);
  fs::create_symlink(work_ / "victim.txt", bg / "link.png");

  struct Case {
    std::string stored;
    fs::path file;  // must survive, except for the one inside the folder
    bool deleted;
  } cases[] = {
      {"/upFiles/background/../victim.txt", work_ / "upFiles" / "victim.txt", false},
      {"/upFiles/background/../../victim.txt", work_ / "victim.txt", false},
      {"/victim.txt", work_ / "victim.txt", false},
      {"/upFiles/person/p.png", work_ / "upFiles" / "person" / "p.png", false},
      {"/" + outside.string(), outside, false},
      {"/upFiles/background/link.png", work_ / "victim.txt", false},
      {"/upFiles/background", bg, false},
      {"/upFiles/background/gone.png", bg / "gone.png", true},
      {"/upFiles/background/pic.png", bg / "pic.png", true},
  };
  for (const auto& k : cases) {
    // Clearing empties the stored path, so each case needs a fresh row. The id_length of 4 shows
    // that the other column is left alone.
    kvtest::Env::Get().Sql(
        "DELETE FROM baseset; INSERT INTO baseset (id, id_length, background_picurl) "
        "VALUES (3, 4, '" +
        k.stored + "');");
    json r = admin_.Post("/api/system/setting/clearBackground", json::object());
    ASSERT_EQ(r["code"], 200) << k.stored << r.dump();
    EXPECT_EQ(r["msg"], "背景图片已清除");
    EXPECT_EQ(Row("background_picurl, id_length"), "|4") << k.stored;
    // symlink_status looks at the entry itself and does not follow a link. For gone.png, which was
    // never created, absence is the expected result and the request still answers 200.
    EXPECT_EQ(fs::exists(fs::symlink_status(k.file)), !k.deleted) << k.stored;
  }
  EXPECT_TRUE(fs::is_symlink(bg / "link.png"));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_oper_log"), 2);
  fs::remove(outside);
}

TEST_F(Settings, SaveWithoutPictureKeepsTheFileWhichClearRemoves) {
  Touch(work_ / "upFiles" / "background" / "keep.png");
  kvtest::Env::Get().Sql(
      "INSERT INTO baseset (id, background_picurl) VALUES (1, '/upFiles/background/keep.png')");
  ASSERT_EQ(admin_.Post("/api/system/setting/save", {{"backgroundPicurl", ""}})["code"], 200);
  EXPECT_TRUE(fs::exists(work_ / "upFiles" / "background" / "keep.png"));
  // The save above emptied the stored path, and clearing finds its file through that path, so it
  // is put back first.
  kvtest::Env::Get().Sql("UPDATE baseset SET background_picurl = '/upFiles/background/keep.png'");
  ASSERT_EQ(admin_.Post("/api/system/setting/clearBackground", json::object())["code"], 200);
  EXPECT_FALSE(fs::exists(work_ / "upFiles" / "background" / "keep.png"));
}

TEST_F(Settings, EveryRouteNeedsASession) {
  Api anonymous(app_, "");
  // All four requests are sent while the list is built, before the first check. The save carries a
  // full body, so the missing session is what refuses it.
  for (const auto& r :
       {anonymous.Get("/api/system/setting/info"),
        anonymous.Post("/api/system/setting/save", FullSave()),
        anonymous.Upload("/api/system/setting/uploadBackground", "a.png", "image/png", "x"),
        anonymous.Post("/api/system/setting/clearBackground", json::object())}) {
    EXPECT_EQ(r["code"], 401);
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM baseset"), 0);
}

}  // namespace
