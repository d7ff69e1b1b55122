// Personnel photos over HTTP: the upload into the person folder, the normalisation of the
// reference a record is saved with, and the clearing of a number's references.

#include <gtest/gtest.h>

#include "common/base64/base64.h"
#include "framework/datetime/datetime.h"
#include "personnel_support.h"

namespace {

using kvtest::Api;
using kvtest::Text;
using nlohmann::json;
namespace fs = std::filesystem;

// The eight bytes of the PNG signature followed by plain text. The tests accept this as a PNG, so
// the signature decides and the image is not decoded.
const std::string kPng = std::string("\x89PNG\r\n\x1A\n", 8) + "pixels";
const std::string kWebp = "RIFF\x10\0\0\0WEBPVP8 ";

// Reset empties the person folder before each test, so PersonFiles lists just what that test
// produced. The domain set here makes URLs on archive.test count as the server's own, while those
// of another host are refused. TearDown releases the clock so that a fixed time does not reach the
// next test.
class PersonnelPhoto : public kvtest::ServerTest {
 protected:
  void SetUp() override {
    ptest::Reset();
    kv::config::Data.kvsoft.domain = "archive.test";
    admin_ = As(1, "admin");
  }
  void TearDown() override { kv::datetime::SetClock(std::nullopt); }
  // Builds the request by hand because the photo travels as a multipart part named avatarfile,
  // with the same user as admin_.
  json UploadPhoto(const std::string& name, const std::string& type, const std::string& bytes) {
    httplib::MultipartFormDataItems items = {{"avatarfile", bytes, name, type}};
    return kvtest::Json(
        app_->Client().Post("/api/rsda/baseinfo/infoAvatar", kvtest::AuthHeaders(kvtest::TokenFor(1, "admin")), items));
  }
  // Saving a person is what triggers the handling of the reference; callers check the answer
  // themselves, as many cases expect a refusal.
  json Create(const std::string& bid, const std::string& avatar) {
    return admin_.Post("/api/rsda/baseinfo/addBaseInfo", {{"bid", bid}, {"name", "n"}, {"avatar", avatar}});
  }
  static std::string AvatarOf(const std::string& bid) {
    return Text("SELECT avatar FROM baseinfo WHERE bid = '" + bid + "'");
  }
  Api admin_;
};

TEST_F(PersonnelPhoto, DataUrlsAreWrittenUnderTheNumberAndTheTime) {
  // The file name contains the time of saving, so a fixed clock makes it predictable: number 001
  // at noon gives 001_20240101120000.png.
  kv::datetime::SetClock(kv::datetime::TimePoint::Local(2024, 1, 1, 12, 0, 0));
  json r = Create("001", "data:image/png;base64," + kv::base64::Encode(kPng));
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(AvatarOf("001"), "/upFiles/person/001_20240101120000.png");
  EXPECT_EQ(ptest::ReadFile("upFiles/person/001_20240101120000.png"), kPng);

  struct Case {
    std::string avatar, msg;
  };
  // Data URLs fail on the format, on a missing or second comma, and on characters outside the
  // base64 alphabet. References fail on a foreign host or, since the name does not start with
  // 002_, because a file is needed and none is found.
  const Case refused[] = {
      {"data:image/webp;base64," + kv::base64::Encode(kWebp), "不支持的图片格式"},
      {"data:image/png;base64,AAAA,BBBB", "无效的 base64 图片数据"},
      {"data:image/png;base64", "无效的 base64 图片数据"},
      {"data:image/png;base64,@@@@", "base64 解码失败: illegal base64 data at input byte 0"},
      {"http://other.site/img/x.png", "无法从 URL 提取正确的文件路径"},
      {"http://archive.test/upFiles/person/../../etc/passwd", "原文件不存在: upFiles/person/../../etc/passwd"},
      {"/upFiles/person/missing.png", "原文件不存在: upFiles/person/missing.png"},
      {"/upFiles/person/sub/y.png", "原文件不存在: upFiles/person/sub/y.png"},
  };
  for (const auto& c : refused) {
    json e = Create("002", c.avatar);
    EXPECT_EQ(e["code"], 500) << c.avatar;
    EXPECT_EQ(e["msg"], "新增时处理头像失败: " + c.msg) << c.avatar;
  }
  EXPECT_EQ(AvatarOf("002"), "<none>");
  EXPECT_EQ(ptest::PersonFiles(), std::vector<std::string>{"001_20240101120000.png"});
}

TEST_F(PersonnelPhoto, ReferencesThatNeedNoFileAreStoredCleaned) {
  struct Case {
    std::string bid, avatar, stored;
  };
  // A name that already starts with the number and an underscore is taken as settled and its file
  // is not looked for; the other paths name no file in the person folder. The own domain is cut
  // off, dot segments are resolved (/upFiles/person/../../x.png becomes /x.png) and backslashes
  // and doubled slashes become single slashes. A blank value stays as it is.
  const Case cases[] = {
      {"001", "http://archive.test/upFiles/person/001_x.png", "/upFiles/person/001_x.png"},
      {"002", "http://archive.test/upFiles/person/", "/upFiles/person/"},
      {"003", "/upFiles/person/../../x.png", "/x.png"},
      {"004", "/upFiles//person/./004_y.png", "/upFiles//person/./004_y.png"},  // as submitted
      {"005", "other\\dir//z.png", "other/dir/z.png"},
      {"006", "   ", "   "},
  };
  for (const auto& c : cases) {
    json r = Create(c.bid, c.avatar);
    ASSERT_EQ(r["code"], 200) << c.avatar << r.dump();
    EXPECT_EQ(AvatarOf(c.bid), c.stored) << c.avatar;
  }
  EXPECT_TRUE(ptest::PersonFiles().empty());
}

TEST_F(PersonnelPhoto, AnUploadIsAdoptedUnderTheNumberAndAnothersPhotoIsCopied) {
  json up = UploadPhoto("me.png", "image/png", kPng);
  ASSERT_EQ(up["code"], 200) << up.dump();
  std::string url = up["imgUrl"];
  ASSERT_EQ(url.rfind("/upFiles/person/", 0), 0u) << url;
  // The upload picks the file name itself, so the later expectations are built from whatever came
  // back.
  std::string stamp = url.substr(std::string("/upFiles/person/").size());

  ASSERT_EQ(Create("A/B", url)["code"], 200);
  // The slash of the number would open a subfolder, so it becomes an underscore in the file name.
  // The upload is renamed and not copied: one file is left.
  EXPECT_EQ(AvatarOf("A/B"), "/upFiles/person/A_B_" + stamp);
  EXPECT_EQ(ptest::PersonFiles(), std::vector<std::string>{"A_B_" + stamp});

  // Saving again keeps the reference and the file.
  std::int64_t id = kvtest::Count("SELECT id FROM baseinfo WHERE bid = 'A/B'");
  // The name now starts with A_B_, the number in its file form. Comparing with the raw A/B would
  // add the prefix a second time.
  json again = admin_.Put("/api/rsda/baseinfo/updateBaseInfo",
                          {{"id", id}, {"bid", "A/B"}, {"name", "n"}, {"avatar", AvatarOf("A/B")}});
  ASSERT_EQ(again["code"], 200) << again.dump();
  EXPECT_EQ(AvatarOf("A/B"), "/upFiles/person/A_B_" + stamp);

  // Another person sent that path gets a copy; the first keeps theirs.
  ASSERT_EQ(Create("C", AvatarOf("A/B"))["code"], 200);
  // The name does not start with C_, so it gets that prefix in front of the old one.
  EXPECT_EQ(AvatarOf("C"), "/upFiles/person/C_A_B_" + stamp);
  EXPECT_EQ(ptest::PersonFiles(), (std::vector<std::string>{"A_B_" + stamp, "C_A_B_" + stamp}));
  EXPECT_EQ(ptest::ReadFile("upFiles/person/C_A_B_" + stamp), kPng);

  // Content of another kind than the name says is refused, whatever the part's type.
  EXPECT_EQ(UploadPhoto("x.png", "image/png", kWebp)["msg"], "文件格式不合法");
  EXPECT_EQ(UploadPhoto("x.gif", "image/gif", kPng)["msg"], "文件格式不合法");
  EXPECT_EQ(ptest::PersonFiles().size(), 2u);
}

TEST_F(PersonnelPhoto, ClearingEmptiesEveryReferenceOfTheNumberAndKeepsTheFile) {
  // Number 001 has an active and a resigned record, and both must be cleared; 002 shows that other
  // numbers are left alone.
  kvtest::Env::Get().Sql(ptest::Person(1, "001", "a", "avatar = '/upFiles/person/001_a.png'") +
                         ptest::Person(2, "001", "b", "sflz = 1, avatar = '/upFiles/person/001_b.png'") +
                         ptest::Person(3, "002", "c", "avatar = '/upFiles/person/002_c.png'"));
  ptest::WriteFile("upFiles/person/001_a.png");
  json r = admin_.Put("/api/rsda/baseinfo/emptyAvatar", {{"bId", "001"}});
  ASSERT_EQ(r["code"], 200) << r.dump();
  // The references become empty strings and not NULL: CONCAT with a NULL is NULL, and GROUP_CONCAT
  // would drop that record from the list.
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(CONCAT(id, ':', avatar) ORDER BY id) FROM baseinfo"),
            "1:,2:,3:/upFiles/person/002_c.png");
  EXPECT_TRUE(fs::exists("upFiles/person/001_a.png"));
  // A missing number and an empty one are both refused. Only the start of the message is compared.
  for (const json& bad : {json::object(), json{{"bId", ""}}}) {
    json e = admin_.Put("/api/rsda/baseinfo/emptyAvatar", bad);
    EXPECT_EQ(e["code"], 500);
    EXPECT_EQ(e["msg"].get<std::string>().rfind("参数错误: ", 0), 0u) << e.dump();
  }
}

}  // namespace
