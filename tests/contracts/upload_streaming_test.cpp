// Uploads stream to disk as they arrive: the per-route size caps (a larger file is answered
// "文件大小不能超过 N MB" and nothing of it is kept), a large file stored byte for byte, and the
// spool folder left empty once a request ends.

#include <filesystem>
#include <cstring>
#include <random>
#include <set>

#include "config/config.h"
#include "contracts_support.h"

namespace contracttest {
namespace {

namespace fs = std::filesystem;

// Every regular file below the folders an upload may write to.
std::set<std::string> StoredFiles() {
  std::set<std::string> out;
  for (const char* root : {"tempPic", "tempPic.spool", "upFiles", "temp"}) {
    if (!fs::exists(root)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root))
      if (e.is_regular_file()) out.insert(e.path().generic_string());
  }
  return out;
}

// A PNG signature padded to `size` bytes.
std::string PngOfSize(std::size_t size) {
  std::string s("\x89PNG\r\n\x1a\n", 8);
  s.resize(size, 'x');
  return s;
}

class UploadStreamingTest : public ContractsTest {
 protected:
  void SetUp() override {
    ContractsTest::SetUp();
    kv::config::Data.kvsoft.domain = "files.example";
  }
  void TearDown() override {
    kv::config::Data.kvsoft.domain.clear();
    ContractsTest::TearDown();
  }
  json Post(const std::string& path, const std::string& field, const std::string& content,
            const std::string& token) const {
    httplib::MultipartFormDataItems items = {{field, content, "a.png", "image/png"}};
    return kvtest::Json(app_->Client().Post(path, kvtest::AuthHeaders(token), items));
  }
};

TEST_F(UploadStreamingTest, EachRouteClassRefusesAFileOverItsCapAndKeepsNothing) {
  struct Case {
    const char* path;
    const char* field;
    int mb;
  } cases[] = {
      {"/api/rsda/leave/uploadPicture", "file", 10},
      {"/api/rsda/baseinfo/infoAvatar", "avatarfile", 10},
      {"/api/system/user/profile/avatar", "avatarfile", 10},
      {"/api/system/setting/uploadBackground", "file", 10},
      {"/api/rsda/labor/uploadAttachment", "file", 50},
      {"/api/rsda/labor/importData", "file", 20},
  };
  const std::string token = kvtest::SessionFor(1, "admin");
  for (const auto& c : cases) {
    const std::string text = "文件大小不能超过 " + std::to_string(c.mb) + " MB";
    const std::size_t cap = static_cast<std::size_t>(c.mb) << 20;
    std::set<std::string> before = StoredFiles();
    json over = Post(c.path, c.field, PngOfSize(cap + 1), token);
    EXPECT_EQ(over["code"], 500) << c.path << over.dump();
    EXPECT_EQ(over["msg"], text) << c.path;
    EXPECT_EQ(StoredFiles(), before) << c.path;
    // The cap runs behind sign-in: an anonymous sender learns nothing about it.
    json anonymous = Post(c.path, c.field, PngOfSize(cap + 1), "");
    EXPECT_NE(anonymous["msg"], text) << c.path;
    EXPECT_NE(anonymous["code"], 200) << c.path;
    // A file of exactly the cap passes it (the route may still refuse it for its own reasons).
    json at = Post(c.path, c.field, PngOfSize(cap), token);
    EXPECT_NE(at["msg"], text) << c.path << at.dump();
  }
  // The two temporary-folder routes store a file of the cap.
  json picture = Post("/api/rsda/leave/uploadPicture", "file", PngOfSize(10 << 20), token);
  ASSERT_EQ(picture["code"], 200) << picture.dump();
  EXPECT_EQ(fs::file_size(picture["url"].get<std::string>()), 10u << 20);
  json background = Post("/api/system/setting/uploadBackground", "file", PngOfSize(10 << 20), token);
  ASSERT_EQ(background["code"], 200) << background.dump();
  EXPECT_EQ(fs::file_size(background["imgUrl"].get<std::string>().substr(1)), 10u << 20);
  EXPECT_TRUE(fs::is_empty("tempPic.spool"));
}

TEST_F(UploadStreamingTest, ALargeAttachmentIsStoredByteForByteAndTheSpoolIsLeftEmpty) {
  std::mt19937_64 gen(33);
  std::string content(30u << 20, '\0');
  for (std::size_t i = 0; i + 8 <= content.size(); i += 8) {
    std::uint64_t v = gen();
    std::memcpy(&content[i], &v, 8);
  }
  // Bytes that look like the form's boundary and line breaks inside the file stay as sent.
  content.replace(1000, 64, "\r\n--boundary\r\n\r\n--");
  httplib::MultipartFormDataItems items = {
      {"note", "text field", "", ""},
      {"file", content, "scan.pdf", "application/pdf"},
  };
  json r = kvtest::Json(app_->Client().Post("/api/rsda/labor/uploadAttachment",
                                            kvtest::AuthHeaders(kvtest::SessionFor(1, "admin")),
                                            items));
  ASSERT_EQ(r["code"], 200) << r.dump();
  std::string stored = kvtest::ReadFile(r["url"].get<std::string>());
  EXPECT_EQ(stored.size(), content.size());
  EXPECT_TRUE(stored == content) << "the stored file differs from the upload";
  EXPECT_EQ(fs::status(r["url"].get<std::string>()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  EXPECT_TRUE(fs::is_empty("tempPic.spool"));
}

}  // namespace
}  // namespace contracttest
