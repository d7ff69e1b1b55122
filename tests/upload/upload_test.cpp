/*
 * Exercises the direct upload, where an Upload gets a subfolder, options and a File, and Save
 * writes the file and fills either a Result or an error text. The tests cover the order of the
 * refusals, names made from the save time, the returned addresses, and that an existing file is
 * never overwritten. Save works from the real clock here, so expected names allow for the second
 * changing during a test. Configuration and working folder belong to the whole process, and the
 * fixture sets them before each test and resets them after it.
 */
#include "common/upload/upload.h"
#include "framework/web/context.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "config/config.h"

namespace kv::upload {
namespace {

namespace fs = std::filesystem;

// The two lists differ on purpose: only avatars allow SVG, and only backgrounds allow "image/jpg"
// beside "image/jpeg". The type tests rely on both differences.
const std::vector<std::string> kAvatarTypes = {"image/jpeg", "image/png", "image/svg+xml"};
const std::vector<std::string> kBackgroundTypes = {"image/jpeg", "image/png", "image/jpg"};

File MakeFile(const std::string& name, const std::string& type, const std::string& content) {
  File f;
  f.FileName = name;
  f.FileType = type;
  f.FileContent = content;
  // The size follows the content, so a case exceeds a size limit simply by carrying more bytes.
  f.FileSize = static_cast<std::int64_t>(content.size());
  return f;
}

// Reads in binary so that bytes compare exactly; a file that cannot be opened gives "".
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test runs in its own empty working folder, as the server does beside its upload folder.
class UploadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldCwd_ = fs::current_path();
    // An array and not a pointer to a literal, because mkdtemp writes the final name into it.
    char tmpl[] = "/tmp/kvupload.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::current_path(dir_);
    config::Data = {};
    config::Data.kvsoft.domain = "archive.example:8080";
    config::Data.kvsoft.upFilesPath = "upFiles/";
  }
  void TearDown() override {
    // The process leaves the folder before it is deleted, so the next test does not start in a
    // directory that no longer exists.
    fs::current_path(oldCwd_);
    fs::remove_all(dir_);
    config::Data = {};
  }
  // Every regular file under the working folder.
  std::set<std::string> Files() {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir_)) {
      // Folders are not listed, so a test that cares about an empty folder has to check for it
      // separately.
      if (e.is_regular_file()) out.insert(fs::relative(e.path(), dir_).string());
    }
    return out;
  }
  std::string Refusal(const std::string& sub, const std::vector<UploadOption>& opts,
                      std::optional<File> file) {
    Upload u = Upload::New(sub, opts);
    // Without a file SetFile is never called, which is how the "no file" cases differ from a file
    // with empty content.
    if (file) u.SetFile(*file);
    Result r;
    std::string err;
    EXPECT_FALSE(u.Save(&r, &err));
    return err;
  }

  fs::path oldCwd_, dir_;
};

TEST_F(UploadTest, RefusalsInTheirOrderLeaveNothingOnDisk) {
  auto avatar = std::vector<UploadOption>{SetLimitType(kAvatarTypes)};
  struct Case {
    const char* name;
    std::string domain;
    std::optional<File> file;
    std::int64_t limitSize;
    std::string want;
  };
  // Most rows break more than one rule to show which is checked first: domain, then content,
  // suffix, size and type. "photo" of type image/gif with four bytes against a limit of 2 breaks
  // the last three and must report the suffix.
  const Case cases[] = {
      {"no domain, even for a valid file", "", MakeFile("a.png", "image/png", "x"), 0,
       "未找到域名，无法生成访问地址"},
      {"no domain before no file", "", std::nullopt, 0, "未找到域名，无法生成访问地址"},
      {"no file", "d", std::nullopt, 0, "上传文件数据不全，无法保存"},
      {"empty content before the suffix", "d", MakeFile("photo", "image/gif", ""), 0,
       "上传文件数据不全，无法保存"},
      {"no dot", "d", MakeFile("photo", "image/png", "x"), 0, "文件缺少后缀"},
      {"dot at the end", "d", MakeFile("photo.", "image/png", "x"), 0, "文件缺少后缀"},
      {"suffix before size and type", "d", MakeFile("photo", "image/gif", "xxxx"), 2,
       "文件缺少后缀"},
      {"size before type", "d", MakeFile("a.gif", "image/gif", "xxxx"), 2, "文件大小超出限制"},
      {"type", "d", MakeFile("a.gif", "image/gif", "x"), 0, "文件格式不合法"},
      {"type compared exactly", "d", MakeFile("a.png", "IMAGE/PNG", "x"), 0, "文件格式不合法"},
      {"avatar refuses image/jpg", "d", MakeFile("a.jpg", "image/jpg", "x"), 0, "文件格式不合法"},
      {"an extension naming a folder", "d", MakeFile("a./b", "image/png", "x"), 0, "文件缺少后缀"},
      {"an extension with a backslash", "d", MakeFile("a.\\b", "image/png", "x"), 0,
       "文件缺少后缀"},
  };
  for (const auto& c : cases) {
    config::Data.kvsoft.domain = c.domain;
    auto opts = avatar;
    // A limit of 0 in a row means that no size option is passed at all.
    if (c.limitSize) opts.push_back([n = c.limitSize](Config& cfg) { cfg.LimitSize = n; });
    EXPECT_EQ(Refusal("avatar", opts, c.file), c.want) << c.name;
  }
  EXPECT_TRUE(Files().empty());
  EXPECT_FALSE(fs::exists(dir_ / "upFiles")) << "a refusal creates no folder either";
}

TEST_F(UploadTest, StoresUnderTheTimeStampWithTheClientsExtension) {
  Upload u = Upload::New("avatar", {SetLimitType(kAvatarTypes)});
  u.SetFile(MakeFile("photo.PNG", "image/png", "png-bytes"));
  Result r;
  std::string err;
  // Read from the clock the save reads (time() may run on a coarser one).
  auto wallSeconds = [] {
    return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  };
  std::time_t before = wallSeconds();
  ASSERT_TRUE(u.Save(&r, &err)) << err;
  std::time_t after = wallSeconds();

  // The name is the local time of the save: with TZ=Asia/Shanghai, UTC+8.
  std::set<std::string> stamps;
  // The save ran somewhere between the two clock readings, so the name of each second in that span
  // is accepted. Usually that is one name, or two when the second changed.
  for (std::time_t t = before; t <= after; ++t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
    stamps.insert(std::string(buf) + ".PNG");
  }
  EXPECT_TRUE(stamps.count(r.FileName)) << r.FileName;
  EXPECT_EQ(r.OriginalName, "photo.PNG");
  // "png-bytes" is nine bytes long.
  EXPECT_EQ(r.FileSize, 9);
  EXPECT_EQ(r.FileType, "image/png");
  EXPECT_EQ(r.SavePath, "upFiles/avatar/");
  EXPECT_EQ(r.UrlPath, "upFiles/avatar/");
  EXPECT_EQ(r.Url, "http://archive.example:8080/upFiles/avatar/" + r.FileName);
  EXPECT_EQ(Slurp(dir_ / "upFiles/avatar" / r.FileName), "png-bytes");

  struct stat st {};
  ASSERT_EQ(stat((dir_ / "upFiles/avatar" / r.FileName).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(stat((dir_ / "upFiles/avatar").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);

  nlohmann::json j = r;
  EXPECT_EQ(j["originalName"], "photo.PNG");
  EXPECT_EQ(j["fileName"], r.FileName);
  EXPECT_EQ(j["fileSize"], 9);
  EXPECT_EQ(j["url"], r.Url);
  // The four keys above plus the type and the two paths; a further field reaching the client would
  // fail here.
  EXPECT_EQ(j.size(), 7u);
}

TEST_F(UploadTest, TypeListsAndMissingContentType) {
  struct Case {
    std::vector<std::string> types;
    std::string type;
    bool ok;
  };
  // An empty type passes even against a list, and an empty list lets every type through.
  const Case cases[] = {
      {kBackgroundTypes, "image/jpg", true}, {kAvatarTypes, "image/jpg", false},
      {kAvatarTypes, "image/svg+xml", true}, {kAvatarTypes, "", true},  // no Content-Type
      {{}, "application/x-anything", true},
  };
  for (const auto& c : cases) {
    Upload u = Upload::New("background", {SetLimitType(c.types)});
    u.SetFile(MakeFile("bg.jpg", c.type, "jpg"));
    Result r;
    std::string err;
    EXPECT_EQ(u.Save(&r, &err), c.ok) << c.type << " " << err;
  }
}

TEST_F(UploadTest, SameSecondUploadsNeverReplaceEachOther) {
  std::set<std::string> names;
  std::string stamp;
  for (int i = 0; i < 5; ++i) {
    Upload u = Upload::New("person");
    u.SetFile(MakeFile("p.jpg", "image/jpeg", "content-" + std::to_string(i)));
    Result r;
    std::string err;
    ASSERT_TRUE(u.Save(&r, &err)) << err;
    // The name is fourteen digits of time, with an underscore and a number added when that name is
    // taken. The pattern allows both forms because the loop may cross into a new second.
    EXPECT_TRUE(std::regex_match(r.FileName, std::regex(R"(\d{14}(_\d+)?\.jpg)"))) << r.FileName;
    EXPECT_EQ(Slurp(dir_ / "upFiles/person" / r.FileName), "content-" + std::to_string(i));
    names.insert(r.FileName);
  }
  EXPECT_EQ(names.size(), 5u);
  // Every file still holds its own content.
  EXPECT_EQ(Files().size(), 5u);
}

TEST_F(UploadTest, AnExistingFileOfTheSameNameIsKept) {
  // Occupy the names of the next few seconds as if another upload got there first.
  fs::create_directories(dir_ / "upFiles/avatar");
  std::time_t now = std::time(nullptr);
  // Three seconds are filled, the current one and the next two, so the save still meets a taken
  // name if the clock moves on before it runs.
  for (std::time_t t = now; t < now + 3; ++t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
    std::ofstream(dir_ / "upFiles/avatar" / (std::string(buf) + ".png")) << "earlier";
  }
  Upload u = Upload::New("avatar");
  u.SetFile(MakeFile("x.png", "image/png", "later"));
  Result r;
  std::string err;
  ASSERT_TRUE(u.Save(&r, &err)) << err;
  // A plain time name holds no underscore, so finding one proves that the save stepped aside to
  // another name.
  EXPECT_NE(r.FileName.find('_'), std::string::npos) << r.FileName;
  EXPECT_EQ(Slurp(dir_ / "upFiles/avatar" / r.FileName), "later");
  for (const auto& f : Files()) {
    if (f != "upFiles/avatar/" + r.FileName) {
      EXPECT_EQ(Slurp(dir_ / f), "earlier") << f;
    }
  }
}

TEST_F(UploadTest, HttpsAndFolderFailures) {
  config::Data.kvsoft.ssl = true;
  config::Data.kvsoft.domain = "files.example";
  // The subfolder has two levels and neither exists yet, so the save has to create both.
  Upload u = Upload::New("deep/er");
  u.SetFile(MakeFile("a.png", "", "x"));
  Result r;
  std::string err;
  ASSERT_TRUE(u.Save(&r, &err)) << err;
  EXPECT_EQ(r.Url, "https://files.example/upFiles/deep/er/" + r.FileName);

  // The upload folder path runs through a regular file: the error is returned.
  std::ofstream(dir_ / "blocker") << "x";
  config::Data.kvsoft.upFilesPath = "blocker/";
  Upload blocked = Upload::New("avatar");
  blocked.SetFile(MakeFile("a.png", "", "x"));
  // Cleared so that the text checked below can only come from the second save.
  err.clear();
  EXPECT_FALSE(blocked.Save(&r, &err));
  EXPECT_FALSE(err.empty());
}

TEST(FromFormFile, TakesTheWholePart) {
  web::UploadedFile part;
  part.name = "avatarfile";
  // The length is given because a string built from the literal alone would end at the zero byte
  // and hold just "a".
  part.content = std::string("a\0b", 3);
  part.size = 3;
  part.filename = "me.png";
  part.content_type = "image/png";
  File f = FromFormFile(part);
  EXPECT_EQ(f.FileName, "me.png");
  EXPECT_EQ(f.FileType, "image/png");
  EXPECT_EQ(f.FileSize, 3);
  EXPECT_EQ(f.FileContent, std::string("a\0b", 3));
}

}  // namespace
}  // namespace kv::upload
