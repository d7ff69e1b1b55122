#include "common/upload/stored_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "config/config.h"

namespace kv::upload {
namespace {

namespace fs = std::filesystem;

// A working folder with the upload folder "upFiles/" and a file beside it that no stored path
// may reach.
class StoredFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    oldCwd_ = fs::current_path();
    char tmpl[] = "/tmp/kvstored.XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::current_path(dir_);
    config::Data = {};
    config::Data.kvsoft.upFilesPath = "upFiles/";
    fs::create_directories("upFiles/labor/sub");
    Touch("upFiles/labor/a.png");
    Touch("upFiles/labor/b.png");
    Touch("secret.txt");
    fs::create_symlink(dir_ / "secret.txt", "upFiles/labor/link.png");
  }
  void TearDown() override {
    fs::current_path(oldCwd_);
    fs::remove_all(dir_);
    config::Data = {};
  }
  static void Touch(const fs::path& p) { std::ofstream(p) << "x"; }

  fs::path oldCwd_, dir_;
};

TEST_F(StoredFileTest, RemovesOnlyRegularFilesInsideTheUploadFolder) {
  struct Case {
    const char* stored;
    bool ok;           // reported as removed (or already gone)
    const char* gone;  // the file that must be gone afterwards, or nullptr
  };
  const Case cases[] = {
      {"/upFiles/labor/a.png", true, "upFiles/labor/a.png"},
      {"labor/b.png", true, "upFiles/labor/b.png"},  // no prefix: taken below the folder as is
      {"/upFiles/labor/missing.png", true, nullptr},
      {"/upFiles/labor/a.png/x", true, nullptr},  // below a file that is gone: missing
      {"/upFiles/../secret.txt", false, nullptr},
      {"/upFiles/labor/../../secret.txt", false, nullptr},
      {"/upFiles/labor\\..\\..\\secret.txt", false, nullptr},
      {"/upFiles/labor/link.png", false, nullptr},  // a link leading out of the folder
      {"/upFiles/labor/sub", false, nullptr},       // a folder
      {"/upFiles/", false, nullptr},                // the upload folder itself
  };
  for (const auto& c : cases) {
    std::string err = RemoveStoredFile(c.stored);
    EXPECT_EQ(err.empty(), c.ok) << c.stored << ": " << err;
    if (!c.ok) EXPECT_EQ(err.rfind("删除文件失败: ", 0), 0u) << c.stored;
    if (c.gone) EXPECT_FALSE(fs::exists(c.gone)) << c.stored;
  }
  EXPECT_TRUE(fs::exists("secret.txt"));
  EXPECT_TRUE(fs::is_symlink("upFiles/labor/link.png"));
  EXPECT_TRUE(fs::is_directory("upFiles/labor/sub"));
}

TEST_F(StoredFileTest, TheConfiguredFolderDecides) {
  fs::create_directories("store/labor");
  Touch("store/labor/a.png");
  config::Data.kvsoft.upFilesPath = (dir_ / "store").string() + "/";
  EXPECT_EQ(RemoveStoredFile("/upFiles/labor/a.png"), "");
  EXPECT_FALSE(fs::exists("store/labor/a.png"));
  EXPECT_TRUE(fs::exists("upFiles/labor/a.png")) << "the working folder's upFiles is not the store";
}

}  // namespace
}  // namespace kv::upload
