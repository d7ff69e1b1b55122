/*
 * Exercises the life of a temporary upload: it gets a stored name, is saved, is moved into an
 * upload folder with its path recorded, or is swept away once it is old. The fixture replaces
 * state of the whole process (working folder, umask, configuration, clock and console sink) and
 * puts it back or clears it afterwards, so these tests cannot share a process with others running
 * at the same time. Results are checked on disk and in the captured console lines as well as in
 * the returned values.
 */
#include "common/upload/temp_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "config/config.h"
#include "framework/datetime/datetime.h"
#include "platform/console_log.h"
#include "support/files.h"

namespace kv::upload {
namespace {

namespace fs = std::filesystem;

// Gives the permission bits without the file type, or -1 when stat fails, so a missing file cannot
// match an expected mode.
int Mode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// Each test runs in its own empty working folder with upFiles/ and tempPic/ configured, the
// clock fixed, and the console captured.
class TempFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldCwd_ = fs::current_path();
    // The folder is not removed in TearDown; it goes with the scratch root when the process exits.
    dir_ = kvtest::ScratchDir();
    fs::current_path(dir_);
    oldUmask_ = ::umask(0);  // the modes are the program's own, not the umask's
    config::Data = {};
    config::Data.kvsoft.upFilesPath = "upFiles/";
    config::Data.kvsoft.tempPicPath = "tempPic/";
    // This moment appears as 20260410140309 in every stored name the tests expect.
    datetime::SetClock(*datetime::TimePoint::Local(2026, 4, 10, 14, 3, 9));
    // The first 20 characters of each line are dropped, so the expected texts start at the message
    // itself.
    console::SetSink([this](const std::string& l) { lines_.push_back(l.substr(20)); });
  }
  void TearDown() override {
    // The sink holds a pointer to this fixture, so it has to be taken out before the fixture is
    // destroyed.
    console::SetSink({});
    datetime::SetClock(std::nullopt);
    ::umask(oldUmask_);
    fs::current_path(oldCwd_);
    config::Data = {};
  }
  // An uploaded file waiting in the temporary folder.
  void Waiting(const std::string& name, const std::string& content) {
    fs::create_directories("tempPic");
    ASSERT_TRUE(kvtest::WriteFile("tempPic/" + name, content));
  }

  fs::path oldCwd_;
  std::string dir_;
  mode_t oldUmask_ = 0;
  std::vector<std::string> lines_;
};

// Only the last dot separates the extension, so "a.b.pdf" keeps "a.b" as its base. Folders are cut
// at both kinds of slash, letter case is kept, and ".pdf" has an empty base, which makes its
// stored name start with the underscore.
TEST_F(TempFilesTest, StoredNameKeepsBaseAndExtensionAroundTimeAndUuid) {
  struct Case {
    std::string client, pattern;
  } cases[] = {
      {"a.b.pdf", R"(a\.b_20260410140309_[0-9a-f]{8}\.pdf)"},
      {"Scan.PNG", R"(Scan_20260410140309_[0-9a-f]{8}\.PNG)"},
      {"folder/sub/x.png", R"(x_20260410140309_[0-9a-f]{8}\.png)"},
      {"C:\\Users\\me\\合同.docx", R"(合同_20260410140309_[0-9a-f]{8}\.docx)"},
      {".pdf", R"(_20260410140309_[0-9a-f]{8}\.pdf)"},
  };
  for (const auto& c : cases) {
    TempName n = MakeTempName(c.client);
    EXPECT_EQ(n.error, "") << c.client;
    EXPECT_TRUE(std::regex_match(n.name, std::regex(c.pattern))) << c.client << " -> " << n.name;
  }
  // Refused are names with no dot, with nothing after the dot, with a dot only in the folder part,
  // with nothing after the last slash, and the empty name.
  for (const char* refused : {"abc", "abc.", "dir.d/abc", "x.pdf/", ""}) {
    TempName n = MakeTempName(refused);
    EXPECT_EQ(n.error, "文件缺少后缀") << refused;
    EXPECT_EQ(n.name, "") << refused;
  }
}

TEST_F(TempFilesTest, SaveTemporaryWritesTheFileAndAnswersItsPath) {
  // The climbing folders are cut from the client's name, so the file still lands directly in
  // tempPic.
  TempUpload a = SaveTemporary("../../etc/a.b.pdf", "%PDF-1");
  ASSERT_EQ(a.error, "");
  EXPECT_TRUE(
      std::regex_match(a.url, std::regex(R"(tempPic/a\.b_20260410140309_[0-9a-f]{8}\.pdf)")))
      << a.url;
  EXPECT_EQ(kvtest::ReadFile(a.url), "%PDF-1");
  // With the umask at 0 these are exactly the modes the code asks for.
  EXPECT_EQ(Mode(a.url), 0644);
  EXPECT_EQ(Mode("tempPic"), 0755);

  // The same name in the same second: another stored name, both files kept.
  TempUpload b = SaveTemporary("a.b.pdf", "second");
  ASSERT_EQ(b.error, "");
  // The clock stands still, so only the eight hex digits can tell the two names apart.
  EXPECT_NE(a.url, b.url);
  EXPECT_EQ(kvtest::ReadFile(a.url), "%PDF-1");
  EXPECT_EQ(kvtest::ReadFile(b.url), "second");

  EXPECT_EQ(SaveTemporary("abc", "x").error, "文件缺少后缀");
  // Still two files: the refused save above wrote nothing.
  EXPECT_EQ(std::distance(fs::directory_iterator("tempPic"), fs::directory_iterator()), 2);
}

TEST_F(TempFilesTest, SaveTemporaryReportsAFolderThatCannotBeMade) {
  config::Data.kvsoft.tempPicPath = "blocked/tempPic/";
  // A regular file where a parent folder is needed makes the creation fail for every user, root
  // included, which removed permissions would not.
  ASSERT_TRUE(kvtest::WriteFile("blocked", "a file where the folder belongs"));
  TempUpload r = SaveTemporary("x.png", "png");
  EXPECT_EQ(r.url, "");
  // rfind with position 0 tests for a prefix; the system's own reason after it is left open.
  EXPECT_EQ(r.error.rfind("创建图片保存临时目录失败: ", 0), 0u) << r.error;
}

// One list holding a good file, a vanished one, a climbing name, a backslash name and an
// empty name: one file moved and recorded, every other item logged and skipped.
TEST_F(TempFilesTest, MoveTakesGoodItemsAndLogsTheRest) {
  Waiting("good.pdf", "contract scan");
  Waiting("a\\b.pdf", "a name with a backslash");
  fs::create_directories("upFiles/labor");
  // The move must replace this file, as the content check below shows.
  ASSERT_TRUE(kvtest::WriteFile("upFiles/labor/good.pdf", "an older file of that name"));
  std::vector<std::string> recorded;
  MoveOptions o;
  o.folder = "labor";
  o.record = [&](const std::string& path) {
    recorded.push_back(path);
    // An empty string from record means the row was stored; any other text is its error.
    return std::string();
  };
  std::vector<FileListItem> items = {{"g", "tempPic/good.pdf", 1},
                                     {"m", "tempPic/missing.pdf", 2},
                                     {"d", "tempPic/..", 3},
                                     {"b", "tempPic/a\\b.pdf", 4},
                                     {"e", "tempPic/", 5}};
  MoveResult r = MoveFileList(items, o);
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.moved, 1);
  EXPECT_EQ(recorded, std::vector<std::string>{"/upFiles/labor/good.pdf"});
  EXPECT_EQ(kvtest::ReadFile("upFiles/labor/good.pdf"), "contract scan");
  EXPECT_EQ(Mode("upFiles/labor/good.pdf"), 0644);
  EXPECT_FALSE(fs::exists("tempPic/good.pdf"));
  // The file exists and is still logged as missing: without cutAtBackslash a name holding a
  // backslash is skipped, not shortened.
  EXPECT_TRUE(fs::exists("tempPic/a\\b.pdf"));
  // Logged paths are in normalised form: "tempPic/.." comes out as "." and "tempPic/" as
  // "tempPic". The good item adds no line.
  EXPECT_EQ(lines_, (std::vector<std::string>{
                        "--源文件不存在: tempPic/missing.pdf\n", "--源文件不存在: .\n",
                        "--源文件不存在: tempPic/a\\b.pdf\n", "--源文件不存在: tempPic\n"}));
  // The same list again: the moved file is gone from the temporary folder, nothing recorded.
  EXPECT_EQ(MoveFileList({items[0]}, o).moved, 0);
  EXPECT_EQ(recorded.size(), 1u);
}

TEST_F(TempFilesTest, MoveNeverFollowsALinkOutOfTheTemporaryFolder) {
  ASSERT_TRUE(kvtest::WriteFile("secret.txt", "outside"));
  fs::create_directories("tempPic");
  // The target is made absolute because a relative one would be resolved from tempPic, where the
  // link lies, and would point at nothing.
  fs::create_symlink(fs::absolute("secret.txt"), "tempPic/link.pdf");
  MoveOptions o;
  o.folder = "labor";
  int calls = 0;
  o.record = [&](const std::string&) {
    ++calls;
    return std::string();
  };
  EXPECT_EQ(MoveFileList({{"", "tempPic/link.pdf", 0}}, o).moved, 0);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(fs::exists("upFiles/labor/link.pdf"));
  EXPECT_EQ(kvtest::ReadFile("secret.txt"), "outside");
}

// The leave form: names cut after "\" as well, bad names skipped, and no console lines at all.
TEST_F(TempFilesTest, MoveWithoutConsoleLinesCutsBackslashNames) {
  Waiting("note.jpg", "jpeg");
  MoveOptions o;
  o.folder = "leave";
  o.consoleLines = false;
  o.cutAtBackslash = true;
  std::vector<std::string> recorded;
  o.record = [&](const std::string& path) {
    recorded.push_back(path);
    // record reports a failure here, yet moved is still 1 below: it counts moved files, not stored
    // rows.
    return std::string("duplicate key");
  };
  // The first item is cut to "note.jpg" and found in tempPic, although its path never mentions
  // that folder.
  MoveResult r = MoveFileList(
      {{"", "C:\\fakepath\\note.jpg", 0}, {"", "tempPic/gone.jpg", 0}, {"", "..", 0}}, o);
  EXPECT_EQ(r.moved, 1);
  EXPECT_EQ(recorded, std::vector<std::string>{"/upFiles/leave/note.jpg"});
  EXPECT_TRUE(fs::exists("upFiles/leave/note.jpg"));
  EXPECT_FALSE(fs::exists("tempPic/note.jpg"));  // removed although its row failed
  EXPECT_TRUE(lines_.empty());
}

TEST_F(TempFilesTest, AFailedRowIsLoggedWithTheKindsLineAndTheSourceStillRemoved) {
  Waiting("p.png", "png");
  MoveOptions o;
  o.folder = "certificate";
  o.storedPrefix = "/upFiles/certificate";
  // The %s receives the database prefix and the record's error together, as the expected line
  // below shows.
  o.rowFailureLine = "--保存图片记录失败: %s";
  o.record = [](const std::string&) { return std::string("Error 1062: duplicate"); };
  EXPECT_EQ(MoveFileList({{"", "tempPic/p.png", 0}}, o).moved, 1);
  EXPECT_EQ(lines_, std::vector<std::string>{
                        "--保存图片记录失败: 插入数据库失败: Error 1062: duplicate\n"});
  EXPECT_FALSE(fs::exists("tempPic/p.png"));
  EXPECT_EQ(kvtest::ReadFile("upFiles/certificate/p.png"), "png");
}

TEST_F(TempFilesTest, AFolderThatCannotBeMadeMovesNothing) {
  Waiting("good.pdf", "scan");
  ASSERT_TRUE(kvtest::WriteFile("upFiles", "a file where the folder belongs"));
  MoveOptions o;
  o.folder = "labor";
  o.record = [](const std::string&) { return std::string(); };
  MoveResult r = MoveFileList({{"", "tempPic/good.pdf", 0}}, o);
  EXPECT_EQ(r.error.rfind("创建labor目录失败: ", 0), 0u) << r.error;
  EXPECT_EQ(r.moved, 0);
  // The upload stays where it was, so a later attempt can still move it.
  EXPECT_TRUE(fs::exists("tempPic/good.pdf"));
}

TEST_F(TempFilesTest, FileListItemsBindFromTheBody) {
  auto items =
      nlohmann::json::parse(R"([{"name":"a.pdf","url":"tempPic/a_1.pdf","uid":1700000000001}])")
          .get<std::vector<FileListItem>>();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].Url, "tempPic/a_1.pdf");
  // The value is beyond 32 bits, so it also shows that the uid is kept in a wider type.
  EXPECT_EQ(items[0].Uid, 1700000000001);
}

// Sets a file's modification time to `ago` before now.
void Age(const std::string& path, std::chrono::seconds ago) {
  // This uses the real clock, not the fixed one, because the sweep is handed the real time as
  // well.
  auto when = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() - ago);
  struct timeval tv[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(::utimes(path.c_str(), tv), 0) << path;
}

// The ages of 25 and 23 hours lie on either side of the one-day limit, so a limit off by more than
// an hour in either direction fails here.
TEST_F(TempFilesTest, SweepRemovesOnlyUnadoptedUploadsOlderThanADay) {
  using std::chrono::hours;
  fs::create_directories("tempPic/sub");
  fs::create_directories("spool");
  fs::create_directories("upFiles/labor");
  struct Case {
    std::string path;
    hours age;
    bool kept;
  } cases[] = {
      {"tempPic/old_20260101000000_1a2b3c4d.pdf", hours(25), false},
      {"tempPic/new_20260101000000_1a2b3c4d.pdf", hours(23), true},
      {"spool/upload-abcdef", hours(25), false},  // cut short by an earlier run
      {"spool/upload-ghijkl", hours(1), true},    // still arriving
      // Adopted files and what does not lie directly in the folder are never touched.
      {"upFiles/labor/old_20260101000000_1a2b3c4d.pdf", hours(48), true},
      {"tempPic/sub/old.pdf", hours(48), true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(kvtest::WriteFile(c.path, "x"));
    Age(c.path, c.age);
  }
  // A link to an old file outside is neither followed nor removed.
  ASSERT_TRUE(kvtest::WriteFile("outside.pdf", "x"));
  Age("outside.pdf", hours(48));
  // If the sweep followed the link, it would see a file 48 hours old and count it as stale.
  fs::create_symlink(fs::absolute("outside.pdf"), "tempPic/link.pdf");

  // Two removals: one from tempPic and one from the spool folder. The stale files elsewhere must
  // not add to the count.
  EXPECT_EQ(RemoveStaleTemporaryUploads("spool/", std::chrono::system_clock::now()), 2);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(c.path), c.kept) << c.path;
  EXPECT_TRUE(fs::is_symlink("tempPic/link.pdf"));
  EXPECT_TRUE(fs::exists("outside.pdf"));
  // Missing folders are no failure.
  config::Data.kvsoft.tempPicPath = "nowhere/";
  EXPECT_EQ(RemoveStaleTemporaryUploads("", std::chrono::system_clock::now()), 0);
}

}  // namespace
}  // namespace kv::upload
