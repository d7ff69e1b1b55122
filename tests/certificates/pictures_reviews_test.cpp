// Certificate pictures (upload into the temporary folder, intake by create and update, list and
// delete) and the review routes (list, update with the end-date carry-over, delete).

#include <filesystem>

#include "support.h"

namespace certtest {
namespace {

namespace fs = std::filesystem;

TEST_F(CertificatesTest, PictureUploadTakesOnlyPicturesOfTheKindTheirNameSays) {
  struct Case {
    std::string name, content, msg;  // msg "" = taken
  } cases[] = {
      {"scan.png", kPng, ""},
      {"a.b.PNG", kPng, ""},
      {"page.html", "<html><script>alert(1)</script></html>", "文件格式不合法"},
      {"fake.png", "<html><script>alert(1)</script></html>", "文件格式不合法"},
      {"scan.jpg", kPng, "文件格式不合法"},
      {"noext", kPng, "文件缺少后缀"},
      {"dot.", kPng, "文件缺少后缀"},
  };
  for (const auto& c : cases) {
    json r = admin_.Upload("/api/rsda/certificate/uploadPicture", c.name, "image/png", c.content);
    if (c.msg.empty()) {
      ASSERT_EQ(r["code"], 200) << c.name << r.dump();
      std::string url = r["url"];
      EXPECT_EQ(url.rfind("tempPic/", 0), 0u) << url;
      EXPECT_EQ(kvtest::ReadFile(url), c.content);
    } else {
      EXPECT_EQ(r["code"], 500) << c.name;
      EXPECT_EQ(r["msg"], c.msg) << c.name;
    }
  }
  json none = admin_.Upload("/api/rsda/certificate/uploadPicture", "", "", "");
  EXPECT_EQ(none["code"], 500);
}

TEST_F(CertificatesTest, IntakeMovesEachUploadOnceAndServesItWithoutSniffing) {
  std::string pic = UploadPicture("scan.png");
  std::string name = pic.substr(pic.rfind('/') + 1);
  json item = {{"name", "scan.png"}, {"url", pic}, {"uid", 1}};
  json r = admin_.Post("/api/rsda/certificate/addCertificate",
                       {{"bid", "001"}, {"cName", "甲"}, {"fileList", json::array({item, item})}});
  ASSERT_EQ(r["code"], 200) << r.dump();
  std::string id = Text("SELECT id FROM certificate");
  EXPECT_EQ(Texts("SELECT CONCAT(certificate_id, '|', bid, '|', pic_url) FROM certificate_picture"),
            (Strings{id + "|001|/upFiles/certificate/" + name}));
  EXPECT_FALSE(fs::exists(pic));
  EXPECT_EQ(kvtest::ReadFile("upFiles/certificate/" + name), kPng);

  json list = admin_.Get("/api/rsda/certificate/pictures/" + id);
  ASSERT_EQ(list["data"].size(), 1u) << list.dump();
  EXPECT_EQ(list["data"][0]["PicUrl"], "/upFiles/certificate/" + name);
  EXPECT_EQ(list["data"][0]["CertificateID"].dump(), id);
  EXPECT_EQ(list["data"][0]["Bid"], "001");
  // A malformed id reads as 0: success with no rows.
  json bad = admin_.Get("/api/rsda/certificate/pictures/x1");
  EXPECT_EQ(bad["code"], 200);
  EXPECT_TRUE(bad["data"].empty());

  auto served = Raw("GET", "/api/upFiles/certificate/" + name, "", "");
  ASSERT_TRUE(served);
  EXPECT_EQ(served->status, 200);
  EXPECT_EQ(served->body, kPng);
  EXPECT_EQ(served->get_header_value("X-Content-Type-Options"), "nosniff");

  // Deleting the picture row leaves its file.
  std::string picId = list["data"][0]["ID"].dump();
  EXPECT_EQ(admin_.Delete("/api/rsda/certificate/pictures/" + picId)["code"], 200);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM certificate_picture"), 0);
  EXPECT_TRUE(fs::exists("upFiles/certificate/" + name));
}

TEST_F(CertificatesTest, ReviewRoutesCarryOverClearAndRefuseMalformedIds) {
  Sql(R"SQL(
INSERT INTO certificate (id, bid, c_name, end_date) VALUES (1, '001', '甲', '2025-01-01'),
  (2, '001', '乙', '2025-02-02');
INSERT INTO certificate_review (id, c_id, planned_review_date, review_date, new_end_date, result,
  remarks) VALUES (7, 1, '2024-12-01', '2024-12-05', '2026-01-01', '合格', '备注'),
  (8, 2, '2025-01-01', NULL, NULL, '', '');
)SQL");
  for (const char* path : {"/api/rsda/certificateReview/list/1x", "/api/rsda/certificateReview/list/%20"}) {
    json r = admin_.Get(path);
    EXPECT_EQ(r["code"], 500) << path;
    EXPECT_EQ(r["msg"], "参数错误") << path;
  }
  json del = admin_.Delete("/api/rsda/certificateReview/abc");
  EXPECT_EQ(del["msg"], "参数错误");

  json list = admin_.Get("/api/rsda/certificateReview/list/1");
  ASSERT_EQ(list["data"].size(), 1u);
  EXPECT_EQ(list["data"][0]["reviewDate"], "2024-12-05");
  EXPECT_EQ(list["data"][0]["cId"], 1);

  // An empty review date clears it; empty planned date, result and remarks keep theirs.
  json r = admin_.Put("/api/rsda/certificateReview/update",
                      {{"id", 7}, {"cId", 2}, {"plannedReviewDate", ""}, {"reviewDate", ""},
                       {"result", ""}, {"remarks", ""}});
  ASSERT_EQ(r["code"], 200) << r.dump();
  list = admin_.Get("/api/rsda/certificateReview/list/1");
  EXPECT_TRUE(list["data"][0]["reviewDate"].is_null());
  EXPECT_TRUE(list["data"][0]["newEndDate"].is_null());
  EXPECT_EQ(list["data"][0]["plannedReviewDate"], "2024-12-01");
  EXPECT_EQ(list["data"][0]["result"], "合格");
  EXPECT_EQ(list["data"][0]["remarks"], "备注");

  // Review date and new end date: the row's own certificate is extended (the body's cId unused).
  r = admin_.Put("/api/rsda/certificateReview/update",
                 {{"id", 8}, {"cId", 1}, {"reviewDate", "2025-01-03"}, {"newEndDate", "2028-01-01"}});
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(Texts("SELECT CONCAT(id, '|', end_date) FROM certificate ORDER BY id"),
            (Strings{"1|2025-01-01", "2|2028-01-01"}));
  // Only a new end date: stored on the row, the certificate left alone.
  r = admin_.Put("/api/rsda/certificateReview/update", {{"id", 7}, {"newEndDate", "2029-09-09"}});
  EXPECT_EQ(Text("SELECT end_date FROM certificate WHERE id = 1"), "2025-01-01");
  EXPECT_EQ(Text("SELECT new_end_date FROM certificate_review WHERE id = 7"), "2029-09-09");
  // A carry-over for a row that does not exist fails; a plain update of it succeeds unchanged.
  r = admin_.Put("/api/rsda/certificateReview/update",
                 {{"id", 99}, {"reviewDate", "2025-01-03"}, {"newEndDate", "2028-01-01"}});
  EXPECT_EQ(r["code"], 500);
  EXPECT_EQ(admin_.Put("/api/rsda/certificateReview/update", {{"id", 99}, {"result", "x"}})["code"],
            200);
  // A date that is no calendar date fails the binding; nothing changes.
  r = admin_.Put("/api/rsda/certificateReview/update", {{"id", 8}, {"reviewDate", "2025/01/05"}});
  EXPECT_EQ(r["code"], 500);
  EXPECT_EQ(Text("SELECT review_date FROM certificate_review WHERE id = 8"), "2025-01-03");

  EXPECT_EQ(admin_.Delete("/api/rsda/certificateReview/8")["code"], 200);
  EXPECT_EQ(Texts("SELECT id FROM certificate_review"), (Strings{"7"}));
  EXPECT_EQ(Text("SELECT end_date FROM certificate WHERE id = 2"), "2028-01-01");
}

}  // namespace
}  // namespace certtest
