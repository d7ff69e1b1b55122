// Certificate records over HTTP: the status refresh against the settable clock, creation and
// update with review rows in one transaction, deletion with pictures, reviews and files, the
// joined list with its filters and selections, and the guards of the review dialog.

#include <filesystem>

#include "support.h"

namespace certtest {
namespace {

namespace fs = std::filesystem;

// "id:status" of every certificate by id.
Strings Statuses() {
  return kvtest::Texts("SELECT CONCAT(id, ':', current_status) FROM certificate ORDER BY id");
}

TEST_F(CertificatesTest, RefreshComputesStatusesFromEndDatesAndTheNewestReview) {
  FixClock(2026, 3, 10);  // T = 2026-03-10, 10:00 local
  Sql(R"SQL(
INSERT INTO certificate (id, bid, c_name, end_date, current_status) VALUES
  (1, '001', 'T-1', '2026-03-09', '有效'), (2, '001', 'T', '2026-03-10', ''),
  (3, '001', 'T+15', '2026-03-25', ''), (4, '001', 'T+16', '2026-03-26', ''),
  (5, '001', 'none', NULL, '有效'), (6, '001', 'pending', '2025-06-01', ''),
  (7, '001', 'older pending', '2026-12-31', '');
INSERT INTO certificate_review (id, c_id, planned_review_date, review_date) VALUES
  (1, 6, '2025-05-01', '2025-05-02'), (2, 6, '2025-07-01', NULL),
  (3, 7, '2026-01-01', NULL), (4, 7, '2026-02-01', '2026-02-03');
)SQL");
  json r = admin_.Post("/api/rsda/certificate/refreshStatus", json::object());
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(Statuses(), (Strings{"1:已过期", "2:已过期", "3:即将到期", "4:有效", "5:", "6:待复审",
                                 "7:有效"}));
  EXPECT_EQ(kvtest::LastOperLog(), "更新所有证件资料的状态|2");

  // A second refresh writes no row: every UPDATE of the table is counted by a trigger.
  Sql("CREATE TABLE IF NOT EXISTS cert_writes (id BIGINT);"
      "DELETE FROM cert_writes;"
      "CREATE TRIGGER cert_writes_t AFTER UPDATE ON certificate FOR EACH ROW "
      "INSERT INTO cert_writes VALUES (NEW.id);");
  r = admin_.Post("/api/rsda/certificate/refreshStatus", json::object());
  EXPECT_EQ(r["code"], 200);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM cert_writes"), 0);
  // A day later the certificate ending T+15 is still expiring, T+16 now expiring as well.
  FixClock(2026, 3, 11);
  admin_.Post("/api/rsda/certificate/refreshStatus", json::object());
  EXPECT_EQ(Texts("SELECT id FROM cert_writes ORDER BY id"), (Strings{"4"}));
  Sql("DROP TRIGGER cert_writes_t; DROP TABLE cert_writes;");
  EXPECT_EQ(Text("SELECT current_status FROM certificate WHERE id = 4"), "即将到期");
}

TEST_F(CertificatesTest, CreateStoresTheCertificateAndItsNewReviewsInOneTransaction) {
  json body = {{"id", 99},
               {"bid", "001"},
               {"cName", "电工证"},
               {"endDate", "2026-01-01"},
               {"currentStatus", "有效"},
               {"certificateReviews",
                json::array({{{"id", -1},
                              {"plannedReviewDate", "2026-05-01"},
                              {"reviewDate", "2026-05-02"},
                              {"newEndDate", "2030-05-01"},
                              {"result", "合格"}},
                             {{"id", 0}, {"result", "zero"}},
                             {{"id", 5}, {"result", "five"}}})}};
  json r = admin_.Post("/api/rsda/certificate/addCertificate", body);
  ASSERT_EQ(r["code"], 200) << r.dump();
  ASSERT_EQ(Count("SELECT COUNT(*) FROM certificate"), 1);
  std::string id = Text("SELECT id FROM certificate");
  EXPECT_NE(id, "99");
  EXPECT_EQ(Text("SELECT CONCAT(bid, '|', end_date, '|', current_status) FROM certificate"),
            "001|2030-05-01|有效");
  EXPECT_EQ(Texts("SELECT CONCAT(c_id, '|', planned_review_date, '|', review_date, '|', "
                  "new_end_date, '|', result) FROM certificate_review"),
            (Strings{id + "|2026-05-01|2026-05-02|2030-05-01|合格"}));
  EXPECT_EQ(kvtest::LastOperLog(), "新增[001_张三]的证件，名称：电工证|1");

  // A review date that is no calendar date stores nothing at all (neither certificate nor row).
  for (const char* bad : {"2025/01/05", "2025-02-30", "soon"}) {
    body["certificateReviews"] = json::array({{{"id", -1}, {"reviewDate", bad}}});
    r = admin_.Post("/api/rsda/certificate/addCertificate", body);
    EXPECT_EQ(r["code"], 500) << bad;
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM certificate"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM certificate_review"), 1);

  // A failing review insert (a remark beyond the column) rolls the certificate back too.
  body["certificateReviews"] =
      json::array({{{"id", -1}, {"result", std::string(300, 'x')}}});
  r = admin_.Post("/api/rsda/certificate/addCertificate", body);
  EXPECT_EQ(r["code"], 500);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM certificate"), 1);
}

TEST_F(CertificatesTest, UpdateRewritesOnlyItsOwnRowsAndRefusesAnUnknownCertificate) {
  Sql(R"SQL(
INSERT INTO certificate (id, bid, c_name, start_date, end_date, remarks) VALUES
  (1, '001', '旧', '2020-01-01', '2025-01-01', 'r'), (2, '002', '他人', NULL, '2027-01-01', '');
INSERT INTO certificate_review (id, c_id, planned_review_date, review_date, result, remarks) VALUES
  (10, 1, '2024-01-01', NULL, '待定', '备注'), (20, 2, '2024-02-02', NULL, '他人', '');
)SQL");
  std::string pic = UploadPicture("scan.png");
  json body = {{"id", 1},
               {"bid", "002"},  // never changes the holder
               {"cName", "新"},
               {"startDate", "2021-02-03"},
               {"endDate", ""},
               {"fileList", json::array({{{"name", "scan.png"}, {"url", pic}, {"uid", 1}}})},
               {"certificateReviews",
                json::array({{{"id", 10}, {"reviewDate", "2024-01-05"}, {"result", "合格"}},
                             {{"id", 20},
                              {"reviewDate", "2024-03-03"},
                              {"newEndDate", "2031-01-01"},
                              {"result", "hijack"}}})}};
  json r = admin_.Put("/api/rsda/certificate/updateCertificate", body);
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(Text("SELECT CONCAT_WS('|', bid, c_name, start_date, IFNULL(end_date, 'null'), remarks) "
                 "FROM certificate WHERE id = 1"),
            "001|新|2021-02-03|null|");
  // Its own review row: review date set, the planned date and remarks kept (empty in the body).
  EXPECT_EQ(Text("SELECT CONCAT_WS('|', planned_review_date, review_date, result, remarks) FROM "
                 "certificate_review WHERE id = 10"),
            "2024-01-01|2024-01-05|合格|备注");
  // Another certificate's row and end date stay as they were.
  EXPECT_EQ(Text("SELECT CONCAT_WS('|', IFNULL(review_date, 'null'), result) FROM "
                 "certificate_review WHERE id = 20"),
            "null|他人");
  EXPECT_EQ(Text("SELECT end_date FROM certificate WHERE id = 2"), "2027-01-01");
  // The picture hangs on the stored holder, not the body's number.
  EXPECT_EQ(Texts("SELECT CONCAT(certificate_id, '|', bid) FROM certificate_picture"),
            (Strings{"1|001"}));
  EXPECT_EQ(kvtest::LastOperLog(), "修改[001_张三]的证件资料|2");

  // An id without a certificate: refused, nothing written, the upload left where it is.
  std::string waiting = UploadPicture("other.png");
  body["id"] = 77;
  body["fileList"] = json::array({{{"url", waiting}}});
  body["certificateReviews"] = json::array({{{"id", -1}, {"result", "orphan"}}});
  r = admin_.Put("/api/rsda/certificate/updateCertificate", body);
  EXPECT_EQ(r["code"], 500);
  EXPECT_EQ(r["msg"], "证件不存在");
  EXPECT_TRUE(fs::exists(waiting));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM certificate_review"), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM certificate_picture"), 1);
}

TEST_F(CertificatesTest, DeleteRemovesRowsPicturesReviewsAndFilesOrNothing) {
  fs::create_directories("upFiles/certificate");
  for (const char* f : {"a.png", "b.png", "keep.png"}) kvtest::WriteFile(std::string("upFiles/certificate/") + f, kPng);
  Sql(R"SQL(
INSERT INTO certificate (id, bid, c_name) VALUES (3, '001', '甲'), (5, '002', '乙');
INSERT INTO certificate_picture (certificate_id, bid, pic_url) VALUES
  (3, '001', '/upFiles/certificate/a.png'), (3, '001', '/upFiles/certificate/b.png'),
  (5, '002', '/upFiles/certificate/keep.png');
INSERT INTO certificate_review (c_id) VALUES (3), (3), (5);
)SQL");
  json r = admin_.Delete("/api/rsda/certificate/3,x");
  EXPECT_EQ(r["code"], 500);
  EXPECT_NE(r["msg"].get<std::string>().find("x转换失败："), std::string::npos) << r.dump();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM certificate"), 2);

  r = admin_.Delete("/api/rsda/certificate/3,4");
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(Texts("SELECT id FROM certificate"), (Strings{"5"}));
  EXPECT_EQ(Texts("SELECT pic_url FROM certificate_picture"),
            (Strings{"/upFiles/certificate/keep.png"}));
  EXPECT_EQ(Texts("SELECT c_id FROM certificate_review"), (Strings{"5"}));
  EXPECT_FALSE(fs::exists("upFiles/certificate/a.png"));
  EXPECT_FALSE(fs::exists("upFiles/certificate/b.png"));
  EXPECT_TRUE(fs::exists("upFiles/certificate/keep.png"));
  EXPECT_EQ(kvtest::LastOperLog(), "删除[001_张三]的证件资料|3");
}

TEST_F(CertificatesTest, ListJoinsOneHolderAndFiltersSelectsAndPages) {
  Sql(R"SQL(
INSERT INTO certificate (id, bid, c_name, start_date) VALUES
  (5, '002', '高级电工证', '2020-01-01'), (6, '001', '电工证', '2021-01-01'),
  (7, '001', '焊工证', '2022-01-01'), (8, '009', '无主证', NULL);
INSERT INTO certificate_review (c_id, planned_review_date, review_date) VALUES
  (5, '2026-01-01', NULL), (5, '2026-01-15', '2026-01-16'), (7, '2027-01-01', NULL);
)SQL");
  auto ids = [&](const std::string& query) {
    std::string paging = query.find("pageSize") == std::string::npos ? "pageNum=1&pageSize=10&" : "";
    json r = admin_.Get("/api/rsda/certificate/list?" + paging + query);
    EXPECT_EQ(r["code"], 200) << query;
    Strings out;
    for (const auto& row : r["rows"]) out.push_back(std::to_string(row["id"].get<int>()));
    out.push_back("total=" + std::to_string(r["total"].get<int>()));
    return out;
  };
  // A resigned and an active holder share 002: listed once, with the active name.
  json all = admin_.Get("/api/rsda/certificate/list?pageNum=1&pageSize=10");
  ASSERT_EQ(all["rows"].size(), 4u) << all.dump();
  EXPECT_EQ(all["rows"][0]["name"], "王五");
  EXPECT_EQ(all["rows"][3]["name"], "");
  EXPECT_EQ(all["rows"][0]["startDate"], "2020-01-01");
  EXPECT_TRUE(all["rows"][3]["endDate"].is_null());

  struct Case {
    std::string query;
    Strings want;
  } cases[] = {
      {"plannedDateBegin=2026-01-01&plannedDateEnd=2026-12-31", {"5", "total=1"}},
      {"reviewDateBegin=2026-01-01&reviewDateEnd=2026-12-31", {"5", "total=1"}},
      {"plannedDateBegin=2026-01-01", {"5", "6", "7", "8", "total=4"}},
      {"cName=%E7%94%B5%E5%B7%A5", {"total=0"}},                   // 电工, exact
      {"cName=%E7%94%B5%E5%B7%A5&seachModle=1", {"5", "6", "total=2"}},
      {"cName=%E7%94%B5%E5%B7%A5%E8%AF%81&seachModle=2", {"6", "total=1"}},  // 电工证
      {"name=%E7%8E%8B%E4%BA%94", {"5", "total=1"}},               // 王五
      {"selections=%205%20,%20x,%207%20", {"5", "7", "total=2"}},
      {"selections=x,y&pageSize=1", {"5", "6", "7", "8", "total=4"}},
      {"selections=all&pageSize=2&pageNum=2", {"7", "8", "total=4"}},
      {"startDateBegin=2021-01-01&startDateEnd=2022-01-01", {"6", "7", "total=2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(c.query), c.want) << c.query;

  json one = admin_.Get("/api/rsda/certificate/5");
  EXPECT_EQ(one["data"]["name"], "王五");
  json none = admin_.Get("/api/rsda/certificate/abc");
  EXPECT_EQ(none["code"], 200);
  EXPECT_EQ(none["data"]["id"], 0);
}

TEST_F(CertificatesTest, TheReviewListHolderSavesCertificatesAndReviewsButCannotDelete) {
  Sql("INSERT INTO certificate (id, bid, c_name) VALUES (1, '001', '甲');"
      "INSERT INTO certificate_review (id, c_id) VALUES (4, 1);");
  json r = reviewer_.Put("/api/rsda/certificate/updateCertificate",
                         {{"id", 1}, {"cName", "乙"}});
  EXPECT_EQ(r["code"], 200) << r.dump();
  r = reviewer_.Put("/api/rsda/certificateReview/update", {{"id", 4}, {"result", "合格"}});
  EXPECT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(reviewer_.Get("/api/rsda/certificateReview/list/1")["data"].size(), 1u);
  EXPECT_EQ(reviewer_.Delete("/api/rsda/certificateReview/4")["code"], 200);
  for (const auto& [method, path] :
       std::vector<std::pair<std::string, std::string>>{
           {"DELETE", "/api/rsda/certificate/1"},
           {"POST", "/api/rsda/certificate/addCertificate"},
           {"POST", "/api/rsda/certificate/refreshStatus"},
           {"GET", "/api/rsda/certificate/list"}}) {
    json refused = reviewer_.FormJson(method, path);
    EXPECT_EQ(refused["code"], 601) << path;
  }
  EXPECT_EQ(Text("SELECT c_name FROM certificate WHERE id = 1"), "乙");
}

}  // namespace
}  // namespace certtest
