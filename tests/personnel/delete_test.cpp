// Deleting master records over HTTP: every dependant goes with them in one transaction, their
// files after it, and nothing outside the folders or still in use.

#include <gtest/gtest.h>

#include "app/model/rsda/person_tables.h"
#include "personnel_support.h"

namespace {

using kvtest::Api;
using kvtest::Count;
using kvtest::LastOperLog;
using kvtest::Text;
using nlohmann::json;
namespace fs = std::filesystem;

// Records 5 (001, two contracts) and 7 (002) go; 6 (003) stays, and so does 8, a resigned
// namesake of 001 whose photo is the one record 5 names.
const std::string kFixture =
    ptest::Person(5, "001", "甲", "avatar = '/upFiles/person/001_a.png'") +
    ptest::Person(6, "003", "丙", "avatar = '/upFiles/person/003_c.png'") +
    ptest::Person(7, "002", "乙", "avatar = '/upFiles/../outside.png'") +
    ptest::Person(8, "001", "旧", "sflz = 1, avatar = '/upFiles/person/001_old.png'") +
    ptest::Person(9, "004", "丁", "avatar = '/upFiles/person/004_shared.png'") +
    ptest::Person(10, "005", "戊", "sflz = 1, avatar = '/upFiles/person/004_shared.png'") + R"SQL(
INSERT INTO contracts (id, bid, contract_number) VALUES (1, '001', 'C1'), (2, '001', 'C2'), (3, '003', 'C3');
INSERT INTO contract_renewals (contract_id) VALUES (1), (2), (3);
INSERT INTO contract_terminations (contract_id) VALUES (1), (3);
INSERT INTO contract_attachments (contract_id, file_path) VALUES
  (1, '/upFiles/labor/c1.pdf'), (2, '/upFiles/labor/c2.pdf'), (3, '/upFiles/labor/c3.pdf'),
  (2, '/upFiles/labor/../../escape.pdf');
INSERT INTO certificate (id, bid) VALUES (1, '001'), (2, '003');
INSERT INTO certificate_review (c_id) VALUES (1), (2);
INSERT INTO certificate_picture (certificate_id, bid, pic_url) VALUES (1, '001', '/upFiles/certificate/p1.png'), (2, '003', '/upFiles/certificate/p3.png');
INSERT INTO leave_manage (id, bid) VALUES (1, '002');
INSERT INTO leave_picture (leave_id, bid, pic_url) VALUES (1, '002', '/upFiles/leave/l2.png');
INSERT INTO occupation_injury (id, bid) VALUES (1, '001');
INSERT INTO injury_picture (injury_id, bid, pic_url) VALUES (1, '001', '/upFiles/injury/i1.png');
INSERT INTO info_resign (bid) VALUES ('001'), ('003');
INSERT INTO info_transfer (bid) VALUES ('002');
INSERT INTO party_fee_records (bid) VALUES ('002');
INSERT INTO position_details (bid) VALUES ('001'), ('003');
)SQL";

// Present() reports in this order, so the expected lists in the tests have to follow it. The paths
// are relative to the current folder, and two of the files lie outside upFiles on purpose.
const char* kFiles[] = {"upFiles/person/001_a.png",   "upFiles/person/003_c.png",
                        "upFiles/person/001_old.png", "upFiles/person/004_shared.png",
                        "outside.png",                "escape.pdf",
                        "upFiles/labor/c1.pdf",       "upFiles/labor/c2.pdf",
                        "upFiles/labor/c3.pdf",       "upFiles/certificate/p1.png",
                        "upFiles/certificate/p3.png", "upFiles/leave/l2.png",
                        "upFiles/injury/i1.png"};

class PersonnelDelete : public kvtest::ServerTest {
 protected:
  void SetUp() override {
    ptest::Reset(kFixture);
    // Written anew for each case, since a deletion test removes some of them.
    for (const char* f : kFiles) ptest::WriteFile(f);
    admin_ = As(1, "admin");
  }
  void TearDown() override {
    // These two lie outside the upload folder, so they are cleared by name; fs::remove accepts a
    // file that is already gone.
    fs::remove("outside.png");
    fs::remove("escape.pdf");
  }
  static std::vector<std::string> Present() {
    std::vector<std::string> out;
    for (const char* f : kFiles) {
      if (fs::exists(f)) out.push_back(f);
    }
    return out;
  }
  // GROUP_CONCAT over no rows is NULL, which IFNULL turns into empty text. A bid is listed once
  // for each of its rows, in sorted order.
  static std::string Bids(const std::string& table) {
    return Text("SELECT IFNULL(GROUP_CONCAT(bid ORDER BY bid), '') FROM `" + table + "`");
  }
  Api admin_;
};

TEST_F(PersonnelDelete, DeletesEveryDependantAndOnlyTheFilesNoOneNames) {
  // Id 99 matches no record. The request still succeeds, and the log names just the two people
  // found.
  json r = admin_.Delete("/api/rsda/baseinfo/5,7,99");
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(LastOperLog(), "删除档案资料[001_甲], [002_乙]|3");
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(id ORDER BY id) FROM baseinfo"), "6,8,9,10");
  // The resigned namesake's rows match by number and go too; 003's stay.
  for (std::string_view t : kv::model::rsda::kPersonTables) {
    // A table that held rows of 001 or 002 alone must now be empty, as leave_manage is; one that
    // also held 003 must show exactly that one row.
    std::string bids = Bids(std::string(t));
    EXPECT_TRUE(bids.empty() || bids == "003") << t << ": " << bids;
  }
  // These tables carry no bid and are reached through their parent: contracts 1 and 2 belong to
  // 001, so only rows of contract 3 remain. The certificate reviews work the same way, leaving
  // that of certificate 2.
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(contract_id) FROM contract_renewals"), "3");
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(contract_id) FROM contract_terminations"), "3");
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(contract_id) FROM contract_attachments"), "3");
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(c_id) FROM certificate_review"), "2");

  // Seven of the thirteen files remain. Those of 003 and the photos of records 8 to 10 were not up
  // for deletion. outside.png and escape.pdf were named by deleted rows, but their paths climb out
  // of upFiles, so they are left alone.
  EXPECT_EQ(Present(), (std::vector<std::string>{
                           "upFiles/person/003_c.png", "upFiles/person/001_old.png",
                           "upFiles/person/004_shared.png", "outside.png", "escape.pdf",
                           "upFiles/labor/c3.pdf", "upFiles/certificate/p3.png"}));

  // A photo another record still names stays with it.
  ASSERT_EQ(admin_.Delete("/api/rsda/baseinfo/9")["code"], 200);
  EXPECT_TRUE(fs::exists("upFiles/person/004_shared.png"));
}

TEST_F(PersonnelDelete, RefusalsAndFailuresDeleteNothing) {
  // %20 decodes to a space, which is not trimmed from the id. The bad second id stops the whole
  // request, so the valid 5 before it is not deleted either; the count of 6 further down covers
  // this too.
  json blank = admin_.Delete("/api/rsda/baseinfo/5,%207");
  EXPECT_EQ(blank["code"], 500);
  EXPECT_EQ(blank["msg"].get<std::string>().rfind(" 7转换失败：", 0), 0u) << blank.dump();

  // The trigger makes one statement fail in the middle of the deletion. Rows in the other tables
  // can then only be complete if the whole transaction was rolled back.
  kvtest::Env::Get().Sql(
      "CREATE TRIGGER fail_delete BEFORE DELETE ON contract_attachments FOR EACH ROW "
      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'attachments stay';");
  json failed = admin_.Delete("/api/rsda/baseinfo/5,7");
  // Dropped before the checks, so the trigger does not outlast this case whatever they find.
  kvtest::Env::Get().Sql("DROP TRIGGER fail_delete;");
  EXPECT_EQ(failed["code"], 500);
  EXPECT_NE(failed["msg"].get<std::string>().find("attachments stay"), std::string::npos);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM baseinfo"), 6);
  EXPECT_EQ(Bids("certificate"), "001,003");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM contract_renewals"), 3);
  // Files are removed only after the rows are gone for good, so a rolled-back deletion leaves all
  // thirteen in place.
  EXPECT_EQ(Present().size(), std::size(kFiles));
  // Neither of the two failed requests may leave a log entry.
  EXPECT_EQ(LastOperLog(), "<none>");
}

}  // namespace
