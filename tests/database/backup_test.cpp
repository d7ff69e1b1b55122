// Backup and restore over HTTP with Debian's MySQL clients against the private MariaDB: the
// round trip through the download route, passwords that need quoting, failing and killed dumps,
// parallel backups, the list, the schedule's reads and save, and the restore's refusals.

#include <fcntl.h>
#include <sys/stat.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/service/database/database_backup_service.h"
#include "app/service/database/leftovers.h"
#include "config/config.h"
#include "database_support.h"
#include "framework/dal/db.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Users 2 keeper (backup page), 3 restorer (restore page), 4 nobody (no roles).
constexpr const char* kPeople = R"SQL(
DELETE FROM sys_user WHERE user_id > 1;
DELETE FROM sys_role WHERE role_id > 1;
DELETE FROM sys_user_role WHERE user_id > 1 OR role_id > 1;
DELETE FROM sys_role_menu WHERE role_id > 1;
INSERT INTO sys_user (user_id, user_name, nick_name, status) VALUES
  (2, 'keeper', 'Keeper', '0'), (3, 'restorer', 'Restorer', '0'), (4, 'nobody', 'Nobody', '0');
INSERT INTO sys_role (role_id, role_name, role_sort, status) VALUES
  (2, 'keepers', 2, '0'), (3, 'restorers', 3, '0');
INSERT INTO sys_user_role (user_id, role_id) VALUES (2, 2), (3, 3);
INSERT INTO sys_role_menu (role_id, menu_id) VALUES (2, 400), (3, 401);
)SQL";

// Each case signs in as the admin against a freshly seeded database and an emptied backup folder.
// The cases are free to change the MySQL settings, the client programs and the settings row,
// because SetUp and TearDown put these back between them.
class Backup : public kvtest::ServerTest {
 protected:
  // The MySQL settings are copied before a case can change them. The real clients are put in place
  // again because an earlier case may have left a fake one or removed one. Setting last_back_date
  // to NULL makes "none" the known starting value for the checks on the backup time.
  void SetUp() override {
    kvtest::Env::Get().Sql(kPeople);
    kvtest::Env::Get().Sql("UPDATE baseset SET last_back_date = NULL");
    saved_ = kv::config::Data.mysql;
    dbtest::UseRealClients();
    dbtest::EmptyBackupDir();
    admin_ = As(1, "admin");
  }
  // The settings are global to the process, so an account or password changed by one case would
  // otherwise reach the clients run by the next.
  void TearDown() override { kv::config::Data.mysql = saved_; }

  // A NULL time comes back as the text "none", so a backup that was never recorded can be compared
  // like any other value.
  static std::string LastBackDate() {
    return kvtest::Text("SELECT IFNULL(last_back_date, 'none') FROM baseset ORDER BY id LIMIT 1");
  }
  // Hands back the whole answer without checking it, so the same helper serves restores that
  // succeed and restores that must be refused.
  json Restore(const std::string& name) const {
    return admin_.Put("/api/database/restore/databaseRestore", {{"filename", name}});
  }

  // Besides being put back in TearDown, this copy supplies the expected host, port, user and
  // database names when a case checks the clients' arguments.
  kv::config::Mysql saved_;
  kvtest::Api admin_;
};

// The dump is taken, listed, downloaded, and loaded again after the live tables were damaged.
// Equal checksums before the backup and after the restore are the proof that nothing was lost or
// left over.
TEST_F(Backup, RoundTripThroughListDownloadAndRestoreBringsBackEveryTable) {
  kvtest::Env::Get().Sql(
      "INSERT INTO sys_user (user_id, user_name, nick_name, status, remark) VALUES "
      "(7, 'zhang', '张三', '0', 'quote '' backslash \\\\ tab \\t');"
      "INSERT INTO nation_set (nation) VALUES ('汉族'), ('回族');");
  // Taken before the backup, which writes its own time into baseset once the dump is done. The
  // restored tables match these checksums because the dump still holds the older time.
  const std::vector<std::string> before = dbtest::TableChecksums();
  const std::string lastBefore = LastBackDate();

  json made = admin_.Post("/api/database/backup/startBackup", json::object());
  ASSERT_EQ(made["code"], 200) << made.dump();
  EXPECT_EQ(made["msg"], "数据库备份成功");
  const std::string name = made["data"]["fileName"];
  EXPECT_EQ(made.size(), 3u);
  // The name depends on the clock, so its length is compared instead of its text: a date, an
  // underscore, a six-digit time and ".sql" make 21 characters.
  EXPECT_EQ(name.size(), std::string("2025-03-07_093015.sql").size());
  EXPECT_NE(LastBackDate(), lastBefore);

  json list = admin_.Get("/api/database/backup/getBackFiles");
  ASSERT_EQ(list["code"], 200);
  EXPECT_EQ(list["data"], json::parse(R"([{"id":"0","filename":")" + name + R"("}])"));

  auto got = app_->Client().Get("/api/common/download?filename=/upFiles/backup/" + name,
                                kvtest::AuthHeaders(kvtest::TokenFor(1, "admin")));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->body, kvtest::ReadFile((dbtest::BackupDir() / name).string()));
  EXPECT_NE(got->body.find("CREATE TABLE `sys_user`"), std::string::npos);

  // One change of each kind: a row deleted, rows updated, a row added and a table dropped. A
  // restore that merely added missing rows would not undo the update or the extra role.
  kvtest::Env::Get().Sql(
      "DELETE FROM sys_user WHERE user_id = 7; UPDATE nation_set SET nation = 'x';"
      "INSERT INTO sys_role (role_id, role_name, role_sort, status) VALUES (9, 'later', 9, '0');"
      "DROP TABLE sys_oper_log;");
  // Makes sure the damage shows in the checksums. Without this the final comparison could pass
  // even if the restore did nothing.
  ASSERT_NE(dbtest::TableChecksums(), before);

  json r = Restore(name);
  EXPECT_EQ(r, json::parse(R"({"code":200,"msg":"数据库恢复成功","data":null})"));
  EXPECT_EQ(dbtest::TableChecksums(), before);
  // The settings row is the one of before the backup ended.
  EXPECT_EQ(LastBackDate(), lastBefore);
}

TEST_F(Backup, APasswordThatNeedsQuotingReachesBothClients) {
  // The value is a#b"c\d e'f. In an option file a # can start a comment, while quotes, backslashes
  // and spaces have meanings of their own, so an unescaped password would arrive shortened or
  // altered.
  const std::string password = "a#b\"c\\d e'f";
  const std::string db = kvtest::Env::Get().Database();
  // The same password is escaped here for SQL: the backslash is doubled and the apostrophe written
  // twice. The account is dropped first if it exists, since a run that stops at the assertion
  // below never reaches the DROP USER at the end.
  kvtest::Env::Get().Sql(
      "DROP USER IF EXISTS 'kvquoted'@'%'; CREATE USER 'kvquoted'@'%' IDENTIFIED BY 'a#b\"c\\\\d "
      "e''f';"
      "GRANT ALL PRIVILEGES ON `" +
      db + "`.* TO 'kvquoted'@'%';"
      // The restore loads into its staging database first.
      "GRANT ALL PRIVILEGES ON `" +
      db + "_restore`.* TO 'kvquoted'@'%';");
  kv::config::Data.mysql.username = "kvquoted";
  kv::config::Data.mysql.password = password;
  // The row exists while the dump is made and is deleted before the restore. Finding it again
  // shows that both clients signed in with the quoted password, not just the first.
  kvtest::Env::Get().Sql("INSERT INTO trade_set (trade) VALUES ('钳工')");
  json made = admin_.Post("/api/database/backup/startBackup", json::object());
  ASSERT_EQ(made["code"], 200) << made.dump();
  kvtest::Env::Get().Sql("DELETE FROM trade_set");
  json r = Restore(made["data"]["fileName"]);
  EXPECT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(kvtest::Text("SELECT trade FROM trade_set"), "钳工");
  kvtest::Env::Get().Sql("DROP USER 'kvquoted'@'%'");
}

// Fake clients write down what they were given, so the case can check the argument list, the
// option file and its folder while they were in use, and then check that both are gone.
TEST_F(Backup, ThePasswordTravelsOnlyInAPrivateOptionFileThatIsRemoved) {
  const std::string rec = kvtest::ScratchDir();
  // Records its arguments, the option file's path, mode and content, then writes a dump.
  const std::string recorder =
      "f=\"${1#--defaults-extra-file=}\"\n"
      "printf '%s\\n' \"$@\" > " +
      rec +
      "/argv\n"
      "echo \"$f\" > " +
      rec +
      "/path\n"
      "stat -c %a \"$f\" > " +
      rec +
      "/mode\n"
      "stat -c %a \"$(dirname \"$f\")\" > " +
      rec +
      "/dirmode\n"
      "cat \"$f\" > " +
      rec +
      "/content\n"
      "echo '-- fake dump'\n";
  // The # and the double quote make the expected file content show the escaping: the value is
  // wrapped in quotes and its inner quote gets a backslash.
  kv::config::Data.mysql.password = "s3cret#\"x";
  // The dump has to come first: the restore in the second round loads the file which the fake
  // mysqldump produced in the first.
  for (const char* client : {"mysqldump", "mysql"}) {
    SCOPED_TRACE(client);
    dbtest::UseFakeClient(client, recorder);
    json r = std::string(client) == "mysqldump"
                 ? admin_.Post("/api/database/backup/startBackup", json::object())
                 : Restore(dbtest::BackupFileNames().at(0));
    ASSERT_EQ(r["code"], 200) << r.dump();
    std::string argv = kvtest::ReadFile(rec + "/argv");
    EXPECT_EQ(argv.find("s3cret"), std::string::npos);
    std::string path = kvtest::ReadFile(rec + "/path");
    // The script's echo ends the path with a newline, which must go before the path is compared or
    // looked up.
    path.pop_back();
    // The option file must be the first argument, as the MySQL clients accept
    // --defaults-extra-file in no other position. The recorder relies on this too when it strips
    // the prefix from its first argument.
    std::vector<std::string> expected = {"--defaults-extra-file=" + path};
    // Sandbox mode makes the MariaDB client refuse commands that reach outside the SQL session,
    // such as system and source. It applies to the loading client, since that is the one reading
    // statements from a file.
    if (std::string(client) == "mysql") expected.push_back("--sandbox");
    // The restore's client loads into the staging database, never into the live one.
    const std::string database =
        std::string(client) == "mysql" ? saved_.database + "_restore" : saved_.database;
    for (std::string a : {std::string("-h"), saved_.host, std::string("-P"),
                          std::to_string(saved_.port), std::string("-u"), saved_.username,
                          std::string("--default-character-set=utf8mb4"), database}) {
      expected.push_back(a);
    }
    // The recorder prints one argument per line, so joining the expected ones with newlines
    // compares their number, order and exact text in one step. An extra or split argument fails as
    // well.
    std::string joined;
    for (const auto& a : expected) joined += a + "\n";
    EXPECT_EQ(argv, joined);
    EXPECT_EQ(kvtest::ReadFile(rec + "/mode"), "600\n");
    EXPECT_EQ(kvtest::ReadFile(rec + "/dirmode"), "700\n");
    // In the runtime folder's private folder, not in the system's temporary one.
    EXPECT_EQ(fs::weakly_canonical(fs::path(path).parent_path().parent_path()),
              fs::weakly_canonical(dbtest::WorkDir() / ".mysql-client"))
        << path;
    EXPECT_EQ(fs::status(dbtest::WorkDir() / ".mysql-client").permissions() & fs::perms::all,
              fs::perms::owner_all);
    // The file reads password="s3cret#\"x" under [client]. The surrounding quotes keep the # from
    // starting a comment, and the backslash keeps the inner quote from ending the value.
    EXPECT_EQ(kvtest::ReadFile(rec + "/content"), "[client]\npassword=\"s3cret#\\\"x\"\n");
    // By the time the answer arrives the client has ended, and both the option file and the folder
    // made for it must have been removed. The .mysql-client folder above them may stay.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(fs::path(path).parent_path()));
  }
}

TEST_F(Backup, AFailedOrKilledDumpLeavesNoBackupAndNoBackupTime) {
  struct Case {
    const char* what;
    std::string script;  // "" = the real client
    std::string msgStart;
  };
  // The second script kills its own shell, so the server sees a signal instead of an exit status
  // and words the message differently. Two scripts write some output first, which shows that a
  // dump is judged by how the client ended and not by whether it wrote something.
  const Case cases[] = {
      {"wrong account", "", "执行备份命令失败：exit status 2"},
      {"killed mid-dump", "echo '-- half a dump'\nkill -9 $$\n",
       "执行备份命令失败：signal: killed"},
      {"non-zero status", "echo '-- half a dump'\nexit 3\n", "执行备份命令失败：exit status 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case changes the user name, so each round starts again from the saved settings.
    kv::config::Data.mysql = saved_;
    if (c.script.empty()) {
      dbtest::UseRealClients();
      kv::config::Data.mysql.username = "no_such_account";
    } else {
      dbtest::UseFakeClient("mysqldump", c.script);
    }
    json r = admin_.Post("/api/database/backup/startBackup", json::object());
    EXPECT_EQ(r["code"], 500);
    // rfind with position 0 tests for a prefix. The rest of the message is left open because it
    // can carry further details.
    EXPECT_EQ(r["msg"].get<std::string>().rfind(c.msgStart, 0), 0u) << r["msg"];
    EXPECT_EQ(dbtest::EverythingInBackupDir(), std::vector<std::string>{});
    EXPECT_EQ(admin_.Get("/api/database/backup/getBackFiles")["data"], json::array());
    EXPECT_EQ(LastBackDate(), "none");
  }
  // A dump that ends well but whose time cannot be stored stays.
  kv::config::Data.mysql = saved_;
  dbtest::UseFakeClient("mysqldump", "echo '-- dump'\n");
  // With the table renamed the dump still succeeds, but storing the time fails with MySQL error
  // 1146, no such table. This separates a failed backup from a good backup whose time was not
  // recorded.
  kvtest::Env::Get().Sql("RENAME TABLE baseset TO baseset_away");
  json kept = admin_.Post("/api/database/backup/startBackup", json::object());
  // The table gets its name back before anything is checked, so that a failing check cannot leave
  // later cases without it.
  kvtest::Env::Get().Sql("RENAME TABLE baseset_away TO baseset");
  EXPECT_EQ(kept["code"], 500);
  EXPECT_EQ(kept["msg"].get<std::string>().rfind("备份成功，但更新备份时间失败：Error 1146", 0), 0u)
      << kept["msg"];
  EXPECT_EQ(dbtest::BackupFileNames().size(), 1u);
  // Without the client program.
  fs::remove(dbtest::ClientPath("mysqldump"));
  json r = admin_.Post("/api/database/backup/startBackup", json::object());
  EXPECT_EQ(r["msg"],
            "定位 mysqldump 失败：MySQL 客户端可执行文件不存在：" +
                (fs::path(kvtest::Env::Get().WorkDir()) / "MySql/bin/mysqldump").string());
}

// File names are built from a time in whole seconds, so backups started together would tend to get
// the same one. The case expects three different names and a finished dump behind each.
TEST_F(Backup, ParallelBackupsGiveDistinctCompleteFiles) {
  constexpr int kBackups = 3;
  std::vector<std::future<json>> runs;
  for (int i = 0; i < kBackups; ++i) {
    runs.push_back(std::async(std::launch::async, [this] {
      return admin_.Post("/api/database/backup/startBackup", json::object());
    }));
  }
  std::vector<std::string> names;
  // If an assertion ends the case early, destroying the remaining futures still waits for their
  // requests, so no thread goes on using the fixture after it is gone.
  for (auto& f : runs) {
    json r = f.get();
    ASSERT_EQ(r["code"], 200) << r.dump();
    names.push_back(r["data"]["fileName"]);
  }
  // std::unique finds only neighbouring duplicates, so the names are sorted first. The comparison
  // with the folder's list relies on the same order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
  EXPECT_EQ(dbtest::BackupFileNames(), names);
  for (const auto& n : names) {
    std::string dump = kvtest::ReadFile((dbtest::BackupDir() / n).string());
    // mysqldump writes this line last, so its presence tells a whole dump from one that was cut
    // off.
    EXPECT_NE(dump.find("-- Dump completed"), std::string::npos) << n;
  }
}

TEST_F(Backup, ABackupAndARestoreNeverRunTogether) {
  const std::string log = kvtest::ScratchFile("clients.log");
  // Each script logs its start, sleeps 0.4 seconds and logs its end. If both ran at once, the
  // second start would land between the first start and its end, and the log would match neither
  // accepted order.
  auto script = [&](const char* who) {
    return std::string("echo '") + who + " start' >> " + log + "\nsleep 0.4\necho '" + who +
           " end' >> " + log + "\n";
  };
  dbtest::UseFakeClient("mysqldump", script("dump"));
  // Whatever stands at this path is removed first, so that the write creates a new file there. The
  // new script then needs its execute permission set by hand.
  fs::remove(dbtest::ClientPath("mysql"));
  kvtest::WriteFile(dbtest::ClientPath("mysql").string(), "#!/bin/sh\n" + script("restore"));
  chmod(dbtest::ClientPath("mysql").c_str(), 0755);
  // The restore needs a file that exists, otherwise it would be refused before the client starts
  // and the log would lack its two lines.
  kvtest::WriteFile((dbtest::BackupDir() / "old.sql").string(), "SELECT 1;");
  auto backup = std::async(std::launch::async, [this] {
    return admin_.Post("/api/database/backup/startBackup", json::object());
  });
  auto restore = std::async(std::launch::async, [this] { return Restore("old.sql"); });
  EXPECT_EQ(backup.get()["code"], 200);
  EXPECT_EQ(restore.get()["code"], 200);
  // Either request may win, so both orders are accepted; what matters is that one pair of lines is
  // complete before the other begins.
  std::string order = kvtest::ReadFile(log);
  EXPECT_TRUE(order == "dump start\ndump end\nrestore start\nrestore end\n" ||
              order == "restore start\nrestore end\ndump start\ndump end\n")
      << order;
}

TEST_F(Backup, ListIsNewestFirstSkipsFoldersAndTakesAnyName) {
  // A missing backup folder counts as an empty list and is not an error.
  fs::remove_all(dbtest::BackupDir());
  EXPECT_EQ(admin_.Get("/api/database/backup/getBackFiles"),
            json::parse(R"({"code":200,"msg":"success","data":[]})"));
  fs::create_directories(dbtest::BackupDir() / "folder.sql");
  // All ages are taken from one moment, so the two files at -10 seconds get exactly the same time.
  // That tie is settled by name: a.sql comes before c, then b.txt at -30 and z.sql at -60.
  auto stamp = fs::file_time_type::clock::now();
  const std::pair<const char*, int> files[] = {
      {"b.txt", -30}, {"a.sql", -10}, {"c", -10}, {"z.sql", -60}};
  for (auto [name, age] : files) {
    kvtest::WriteFile((dbtest::BackupDir() / name).string(), "x");
    fs::last_write_time(dbtest::BackupDir() / name, stamp + std::chrono::seconds(age));
  }
  json list = admin_.Get("/api/database/backup/getBackFiles")["data"];
  EXPECT_EQ(list, json::parse(R"([{"id":"0","filename":"a.sql"},{"id":"1","filename":"c"},
                                  {"id":"2","filename":"b.txt"},{"id":"3","filename":"z.sql"}])"));
  // An entry whose details cannot be read fails the whole list.
  fs::create_symlink("nowhere", dbtest::BackupDir() / "dangling.sql");
  EXPECT_EQ(admin_.Get("/api/database/backup/getBackFiles"),
            json({{"code", 500}, {"msg", "获取备份文件列表失败"}}));
}

TEST_F(Backup, ReadsWithAndWithoutTheSettingsRow) {
  // With no settings row the reads must still answer: a missing time is null, switches are false,
  // numbers are 0 and texts are empty.
  kvtest::Env::Get().Sql("DELETE FROM baseset");
  EXPECT_EQ(admin_.Get("/api/database/backup/getLastBackupDateTime"),
            json::parse(R"({"code":200,"msg":"success","data":{"lastBackDate":null}})"));
  EXPECT_EQ(admin_.Get("/api/database/backup/getAutoBackupParameters")["data"],
            json::parse(R"({"IsAutoBackEveryDay":false,"IsAutoBackEveryWeek":false,
              "TimeOfEveryDayBackup":"","TimeOfEveryWeekBackup":"","WeekOfEveryWeekBackup":""})"));
  json set = admin_.Get("/api/database/backup/getBaseSet")["data"];
  EXPECT_EQ(set["lastBackDate"], nullptr);
  EXPECT_EQ(set["id"], 0);
  EXPECT_EQ(set["leftWidth"], 0);
  EXPECT_EQ(set["birthdayReminderDays"], 0);
  EXPECT_EQ(set["isReminderLoginfo"], false);
  EXPECT_EQ(set.size(), 21u);

  // A backup by hand inserts a row holding only the backup time.
  ASSERT_EQ(admin_.Post("/api/database/backup/startBackup", json::object())["code"], 200);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM baseset"), 1);
  // Six numeric columns give six zeros and the time column adds nothing. CONCAT returns NULL if
  // one of its arguments is NULL, so the result also shows that these columns were filled with
  // zero or empty text.
  EXPECT_EQ(kvtest::Text("SELECT CONCAT(id_length, left_width, birthday_reminder_days, "
                         "is_reminder_loginfo, loginfo_number, is_auto_back_every_day, "
                         "time_of_every_day_backup) FROM baseset"),
            "000000");
  json last = admin_.Get("/api/database/backup/getLastBackupDateTime")["data"]["lastBackDate"];
  EXPECT_EQ(last, LastBackDate());

  // A schedule save with no row inserts one holding only the schedule.
  kvtest::Env::Get().Sql("DELETE FROM baseset");
  // The weekday 9 is out of range but is accepted because the weekly rule is off. The null time is
  // stored as empty text: CONCAT_WS leaves NULLs out, so the empty place between the two bars can
  // only come from an empty string.
  json saved =
      admin_.Post("/api/database/backup/saveAutoBackupParameters", {{"isBackupEveryday", true},
                                                                    {"value1", "08:30"},
                                                                    {"isBackupEveryWeek", false},
                                                                    {"weekSelect", "9"},
                                                                    {"value2", nullptr}});
  EXPECT_EQ(saved, json::parse(R"({"code":200,"msg":"成功"})"));
  EXPECT_EQ(kvtest::Text("SELECT CONCAT_WS('|', is_auto_back_every_day, time_of_every_day_backup, "
                         "is_auto_back_every_week, week_of_every_week_backup, "
                         "time_of_every_week_backup, IFNULL(last_back_date, 'none'), left_width) "
                         "FROM baseset"),
            "1|08:30|0|9||none|0");
  // Stops automatic backups, so that the daily rule just saved cannot start one during a later
  // case.
  kv::service::database::NewDatabaseBackupService(kv::dal::DB()).StopAutoBackup();
}

TEST_F(Backup, ScheduleSaveRefusesMalformedRulesAndKeepsTheStoredOnes) {
  // The stored rules are valid and differ from the values sent below, so even a partly applied
  // save would show in the comparison.
  kvtest::Env::Get().Sql(
      "UPDATE baseset SET is_auto_back_every_day = 1, time_of_every_day_backup = '01:00', "
      "is_auto_back_every_week = 0, week_of_every_week_backup = '2', "
      "time_of_every_week_backup = '02:00'");
  const std::string stored = kvtest::Text(
      "SELECT CONCAT_WS('|', is_auto_back_every_day, time_of_every_day_backup, "
      "is_auto_back_every_week, week_of_every_week_backup, time_of_every_week_backup) "
      "FROM baseset");
  const char* kDaily = "每日备份时间格式不正确，应为 00:00 至 23:59";
  const char* kWeekly = "每周备份时间格式不正确，应为 00:00 至 23:59";
  const char* kWeekday = "每周备份的星期不正确，应为 1 至 7";
  struct Case {
    json body;
    const char* msg;
  };
  // The daily times fail on the hour, the missing leading zero, the minute, a null and a trailing
  // space. The weekly ones fail on a letter in the time, then on weekdays just outside 1 to 7, an
  // empty one and one with two digits. Keys left out of a body count as a rule that is off.
  const Case cases[] = {
      {{{"isBackupEveryday", true}, {"value1", "24:00"}}, kDaily},
      {{{"isBackupEveryday", true}, {"value1", "8:30"}}, kDaily},
      {{{"isBackupEveryday", true}, {"value1", "08:60"}}, kDaily},
      {{{"isBackupEveryday", true}, {"value1", nullptr}}, kDaily},
      {{{"isBackupEveryday", true}, {"value1", "08:30 "}}, kDaily},
      {{{"isBackupEveryWeek", true}, {"value2", "23:5x"}, {"weekSelect", "1"}}, kWeekly},
      {{{"isBackupEveryWeek", true}, {"value2", "23:59"}, {"weekSelect", "0"}}, kWeekday},
      {{{"isBackupEveryWeek", true}, {"value2", "23:59"}, {"weekSelect", "8"}}, kWeekday},
      {{{"isBackupEveryWeek", true}, {"value2", "23:59"}, {"weekSelect", ""}}, kWeekday},
      {{{"isBackupEveryWeek", true}, {"value2", "23:59"}, {"weekSelect", "11"}}, kWeekday},
  };
  // The stored rules are read again after each refusal, since a check made after the write would
  // give the right message and still lose the old schedule.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.dump());
    json r = admin_.Post("/api/database/backup/saveAutoBackupParameters", c.body);
    EXPECT_EQ(r, json({{"code", 500}, {"msg", c.msg}}));
    EXPECT_EQ(kvtest::Text("SELECT CONCAT_WS('|', is_auto_back_every_day, "
                           "time_of_every_day_backup, is_auto_back_every_week, "
                           "week_of_every_week_backup, time_of_every_week_backup) FROM baseset"),
              stored);
  }
  // A body that does not bind answers the binder's text.
  auto bad = app_->Client().Post("/api/database/backup/saveAutoBackupParameters",
                                 kvtest::AuthHeaders(kvtest::TokenFor(1, "admin")), "{",
                                 "application/json");
  EXPECT_EQ(kvtest::Json(bad), json({{"code", 500}, {"msg", "invalid character in JSON body"}}));
  // Switched-off rules store what was sent; the boundaries pass.
  json ok =
      admin_.Post("/api/database/backup/saveAutoBackupParameters", {{"isBackupEveryday", false},
                                                                    {"value1", nullptr},
                                                                    {"isBackupEveryWeek", true},
                                                                    {"weekSelect", "7"},
                                                                    {"value2", "23:59"}});
  EXPECT_EQ(ok["code"], 200);
  EXPECT_EQ(kvtest::Text("SELECT CONCAT_WS('|', is_auto_back_every_day, time_of_every_day_backup, "
                         "is_auto_back_every_week, week_of_every_week_backup, "
                         "time_of_every_week_backup) FROM baseset"),
            "0||1|7|23:59");
  kv::service::database::NewDatabaseBackupService(kv::dal::DB()).StopAutoBackup();
}

// The users carry different roles: the keeper's is tied to menu 400 and the restorer's to menu
// 401, while nobody has none. Each request is tried with a user who may make it and with one who
// may not.
TEST_F(Backup, EachPageNeedsItsOwnString) {
  auto keeper = As(2, "keeper");
  auto restorer = As(3, "restorer");
  auto nobody = As(4, "nobody");
  // A refusal is recognised by its code and text in the JSON body, so another failure, such as a
  // missing file, does not pass for one.
  auto refused = [](const json& r) { return r["code"] == 601 && r["msg"] == "权限不足"; };
  json made = keeper.Post("/api/database/backup/startBackup", json::object());
  ASSERT_EQ(made["code"], 200);
  const std::string name = made["data"]["fileName"];
  EXPECT_TRUE(refused(restorer.Post("/api/database/backup/startBackup", json::object())));
  EXPECT_TRUE(refused(nobody.Post("/api/database/backup/startBackup", json::object())));
  // The list serves both pages.
  EXPECT_EQ(keeper.Get("/api/database/backup/getBackFiles")["code"], 200);
  EXPECT_EQ(restorer.Get("/api/database/backup/getBackFiles")["code"], 200);
  EXPECT_TRUE(refused(nobody.Get("/api/database/backup/getBackFiles")));
  EXPECT_TRUE(refused(keeper.Put("/api/database/restore/databaseRestore", {{"filename", name}})));
  // Saving the schedule needs its own string: the keeper lacks it.
  const std::string stored = kvtest::Text("SELECT time_of_every_day_backup FROM baseset");
  EXPECT_TRUE(refused(keeper.Post("/api/database/backup/saveAutoBackupParameters",
                                  {{"isBackupEveryday", true}, {"value1", "03:00"}})));
  EXPECT_EQ(kvtest::Text("SELECT time_of_every_day_backup FROM baseset"), stored);
  // The other reads need sign-in only.
  for (const char* path :
       {"/api/database/backup/getLastBackupDateTime",
        "/api/database/backup/getAutoBackupParameters", "/api/database/backup/getBaseSet"}) {
    EXPECT_EQ(nobody.Get(path)["code"], 200) << path;
  }
  // The restore comes last because it replaces the tables that the checks above read. It also
  // shows that the restorer can load a backup made by someone else.
  EXPECT_EQ(restorer.Put("/api/database/restore/databaseRestore", {{"filename", name}})["code"],
            200);
}

TEST_F(Backup, RestoreRefusesNamesOutsideTheFolderWithoutRunningTheClient) {
  // The fake client creates this file when it runs, so its absence proves that a name was refused
  // before any client was started.
  const std::string marker = kvtest::ScratchFile("ran");
  dbtest::UseFakeClient("mysql", "touch " + marker + "\n");
  // The files outside the folder and in its subfolder really exist. The refusals therefore come
  // from where a name leads and not from a file that is missing.
  kvtest::WriteFile((dbtest::WorkDir() / "upFiles/x.sql").string(), "SELECT 1;");
  kvtest::WriteFile((dbtest::BackupDir() / "ok.sql").string(), "SELECT 1;");
  fs::create_directories(dbtest::BackupDir() / "sub");
  kvtest::WriteFile((dbtest::BackupDir() / "sub/b").string(), "SELECT 1;");
  // Links out of the folder and entries that are no regular file.
  const std::string elsewhere = kvtest::ScratchFile("evil.sql");
  kvtest::WriteFile(elsewhere, "SELECT 1;");
  fs::create_symlink(elsewhere, dbtest::BackupDir() / "link.sql");
  fs::create_symlink("../x.sql", dbtest::BackupDir() / "up.sql");
  fs::create_symlink("/tmp", dbtest::BackupDir() / "dir.sql");
  fs::create_symlink("sub", dbtest::BackupDir() / "subdir.sql");
  // Opening a pipe for reading waits until someone writes to it, so the kind of entry has to be
  // checked before it is opened, or the request would hang.
  ASSERT_EQ(mkfifo((dbtest::BackupDir() / "pipe.sql").c_str(), 0600), 0);
  struct Case {
    std::string body;
    std::string msg;
  };
  // The cases fall into three groups: names that lead to no regular file inside the folder, which
  // are repeated in the message; names that are empty, absent or null; and bodies that are not
  // JSON or hold a number as the name. The two backslashes in the JSON stand for one, so the
  // message shows a\b.
  const Case cases[] = {
      {R"({"filename":"../x.sql"})", "备份文件不存在: ../x.sql"},
      {R"({"filename":"sub/b"})", "备份文件不存在: sub/b"},
      {R"({"filename":"a\\b"})", "备份文件不存在: a\\b"},
      {R"({"filename":"."})", "备份文件不存在: ."},
      {R"({"filename":".."})", "备份文件不存在: .."},
      {R"({"filename":"sub"})", "备份文件不存在: sub"},
      {R"({"filename":"none.sql"})", "备份文件不存在: none.sql"},
      {R"({"filename":"/etc/passwd"})", "备份文件不存在: /etc/passwd"},
      {R"({"filename":"link.sql"})", "备份文件不存在: link.sql"},
      {R"({"filename":"up.sql"})", "备份文件不存在: up.sql"},
      {R"({"filename":"dir.sql"})", "备份文件不存在: dir.sql"},
      {R"({"filename":"subdir.sql"})", "备份文件不存在: subdir.sql"},
      {R"({"filename":"pipe.sql"})", "备份文件不存在: pipe.sql"},
      {R"({"filename":""})", "备份文件名不能为空"},
      {R"({"other":"ok.sql"})", "备份文件名不能为空"},
      {R"({"filename":null})", "备份文件名不能为空"},
      {"filename=ok.sql", "参数错误"},
      {"", "参数错误"},
      {R"({"filename":7})", "参数错误"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    auto res = app_->Client().Put("/api/database/restore/databaseRestore",
                                  kvtest::AuthHeaders(kvtest::TokenFor(1, "admin")), c.body,
                                  "application/json");
    EXPECT_EQ(kvtest::Json(res), json({{"code", 500}, {"msg", c.msg}}));
    EXPECT_FALSE(fs::exists(marker));
  }
  // The client runs for a name of the folder, whatever the content type says.
  auto res = app_->Client().Put("/api/database/restore/databaseRestore",
                                kvtest::AuthHeaders(kvtest::TokenFor(1, "admin")),
                                R"({"filename":"ok.sql"})", "text/plain");
  EXPECT_EQ(kvtest::Json(res)["code"], 200);
  EXPECT_TRUE(fs::exists(marker));
  // A link that stays inside the folder is read like the file it names.
  fs::remove(marker);
  fs::create_symlink("ok.sql", dbtest::BackupDir() / "same.sql");
  EXPECT_EQ(Restore("same.sql")["code"], 200);
  EXPECT_TRUE(fs::exists(marker));
}

// A restore whose file fails part way, or loads fewer tables than it creates, changes no table:
// the statements ran against the staging database, which is gone afterwards.
TEST_F(Backup, ARestoreCutShortLeavesEveryTableAsItWas) {
  json made = admin_.Post("/api/database/backup/startBackup", json::object());
  ASSERT_EQ(made["code"], 200) << made.dump();
  const std::string good = made["data"]["fileName"];
  const std::string dump = kvtest::ReadFile((dbtest::BackupDir() / good).string());
  // This row is in the live table but not in the dump. It must survive the failed restores and
  // disappear with the successful one, which tells the two outcomes apart.
  kvtest::Env::Get().Sql("INSERT INTO trade_set (trade) VALUES ('after the backup')");
  const std::vector<std::string> before = dbtest::TableChecksums();
  const std::string staging = kvtest::Env::Get().Database() + "_restore";
  struct Case {
    const char* name;
    std::string content;
    std::string msg;
  };
  // Half of the dump, cut inside a table's rows, then a statement that fails.
  const std::string half = dump.substr(0, dump.find("CREATE TABLE `sys_user`")) + "garbage;\n";
  // The first file ends in a statement the client rejects, so it exits with status 1. In the
  // second the client succeeds, but trade_set is created and then dropped again; the failure is
  // noticed by comparing the loaded tables with those the file creates.
  const Case cases[] = {
      {"half.sql", half, "执行恢复命令失败: exit status 1"},
      {"dropped.sql", dump + "DROP TABLE `trade_set`;\n",
       "执行恢复命令失败: 数据表 trade_set 未能载入"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kvtest::WriteFile((dbtest::BackupDir() / c.name).string(), c.content);
    EXPECT_EQ(Restore(c.name), json({{"code", 500}, {"msg", c.msg}}));
    EXPECT_EQ(dbtest::TableChecksums(), before);
    EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name = '" +
                            staging + "'"),
              0);
  }
  // The whole dump swaps every table at once and takes the replaced ones away with the staging
  // database.
  EXPECT_EQ(Restore(good)["code"], 200);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM trade_set WHERE trade = 'after the backup'"), 0);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name = '" +
                          staging + "'"),
            0);
  // Only the number of tables is compared here, because their content rightly differs: the row
  // added after the backup is gone.
  EXPECT_EQ(dbtest::TableChecksums().size(), before.size());
}

// Dumps are readable by the server's account only; what a killed backup or restore left behind
// (option files, partial dumps, the staging database) goes at the next start.
TEST_F(Backup, DumpsArePrivateAndLeftoversGoAtStart) {
  json made = admin_.Post("/api/database/backup/startBackup", json::object());
  ASSERT_EQ(made["code"], 200) << made.dump();
  const std::string name = made["data"]["fileName"];
  // The mask leaves out the file type and special bits, so the comparison is about read, write and
  // execute for owner, group and others: exactly 600.
  EXPECT_EQ(fs::status(dbtest::BackupDir() / name).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  const fs::path options = dbtest::WorkDir() / ".mysql-client";
  fs::create_directories(options / "client-Ab12Cd");
  fs::create_directories(dbtest::BackupDir() / ".partial");
  kvtest::WriteFile((options / "client-Ab12Cd/client.cnf").string(), "[client]\npassword=\"x\"\n");
  kvtest::WriteFile((dbtest::BackupDir() / ".partial/2026-01-01_000000.sql").string(), "-- half");
  const std::string staging = kvtest::Env::Get().Database() + "_restore";
  kvtest::Env::Get().Sql("CREATE DATABASE IF NOT EXISTS `" + staging + "`");
  // A table inside makes sure the staging database is removed together with its content.
  kvtest::Env::Get().Sql("CREATE TABLE `" + staging + "`.t (id INT)");

  // Called directly to stand for a server start, with one leftover of each kind in place. The two
  // folders themselves stay, since the checks below need them to exist and be empty, and the
  // finished backup must not be touched.
  kv::service::database::RemoveLeftovers(kv::dal::DB());
  EXPECT_TRUE(fs::is_empty(options));
  EXPECT_TRUE(fs::is_empty(dbtest::BackupDir() / ".partial"));
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM information_schema.schemata WHERE schema_name = '" +
                          staging + "'"),
            0);
  EXPECT_EQ(dbtest::BackupFileNames(), std::vector<std::string>{name});
}

TEST_F(Backup, RestoreStopsAtShellEscapesAndBadStatements) {
  const std::string marker = kvtest::ScratchFile("escaped");
  const std::string other = kvtest::ScratchFile("other.sql");
  kvtest::WriteFile(other, "INSERT INTO trade_set (trade) VALUES ('sourced');\n");
  struct Case {
    const char* name;
    std::string content;
  };
  // The first file has a valid statement before the shell command and another after it, so it
  // shows that loading stops at the command instead of skipping it. The source file would add the
  // row "sourced" if it were followed.
  const Case cases[] = {
      {"shell.sql", "INSERT INTO trade_set (trade) VALUES ('before');\n\\! touch " + marker +
                        "\nINSERT INTO trade_set (trade) VALUES ('after');\n"},
      {"system.sql", "system touch " + marker + "\n"},
      {"source.sql", "source " + other + "\n"},
      {"garbage.sql", "this is no SQL;\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each round without rows, so a row found afterwards can only come from the file just
    // loaded.
    kvtest::Env::Get().Sql("DELETE FROM trade_set");
    kvtest::WriteFile((dbtest::BackupDir() / c.name).string(), c.content);
    json r = Restore(c.name);
    EXPECT_EQ(r["code"], 500);
    EXPECT_EQ(r["msg"], "执行恢复命令失败: exit status 1");
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM trade_set WHERE trade IN ('after', 'sourced')"),
              0);
  }
  // The backup file is valid and present, so the error has to come from finding the client; the
  // message names the full path that was tried.
  fs::remove(dbtest::ClientPath("mysql"));
  kvtest::WriteFile((dbtest::BackupDir() / "ok.sql").string(), "SELECT 1;");
  EXPECT_EQ(Restore("ok.sql")["msg"],
            "定位 mysql 失败：MySQL 客户端可执行文件不存在：" +
                (fs::path(kvtest::Env::Get().WorkDir()) / "MySql/bin/mysql").string());
}

}  // namespace
