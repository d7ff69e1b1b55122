// Creating, updating, refreshing and deleting contracts, with their log rows.

#include <regex>

#include "contracts_support.h"

namespace contracttest {
namespace {

// Sends requests to the labor contract routes as the admin, then reads the tables and folders
// back, so that the reply and what was stored are both checked. Each test begins with two people,
// 001 and 002, and most take a valid request from Body and change the fields under test. Tests
// whose result depends on today set the clock with ClockAt before the request, since the status
// comes from comparing the expiry date with it. A successful change is often confirmed by the text
// of the latest operation log row, and a refused one by counts that have not moved.
class ContractMaintenanceTest : public ContractsTest {
 protected:
  void SetUp() override {
    ContractsTest::SetUp();
    Person(1, "001", "张三");
    Person(2, "002", "李四");
  }
  // The expiry date is passed as JSON and not as a string so that a caller can send null for it.
  // The salary goes as text, as a form would send it; tests that need a number or a null overwrite
  // the field afterwards.
  static json Body(const std::string& bid, const std::string& number, const json& expiry) {
    return {{"bid", bid},
            {"contractNumber", number},
            {"contractType", "固定期限"},
            {"signDate", "2026-01-01"},
            {"effectiveDate", "2026-01-02"},
            {"expiryDate", expiry},
            {"salary", "6500.50"},
            {"specialTerms", ""}};
  }
};

// At 07:00 and at 21:00 of 2026-04-10 local time: a contract expiring the day before or that
// day is expired, one expiring the next day in force; creation without an expiry date gives
// expired, the refresh leaves such a contract alone.
TEST_F(ContractMaintenanceTest, StatusFollowsTheLocalDateAtCreationAndRefresh) {
  struct Case {
    const char* expiry;
    const char* created;
    const char* refreshed;  // from the opposite status
  } cases[] = {{"2026-04-09", "已到期", "已到期"},
               {"2026-04-10", "已到期", "已到期"},
               {"2026-04-11", "履行中", "履行中"},
               {"", "已到期", "履行中"}};
  for (int hour : {7, 21}) {
    // The framework has already run SetUp once for this test. It is called again because both
    // hours use the same bids, contract numbers and ids 1000 to 1003, which would collide with the
    // rows of the first pass.
    SetUp();
    ClockAt(2026, 4, 10, hour);
    int n = 0;
    for (const auto& c : cases) {
      std::string bid = "B" + std::to_string(n++);
      // The counter has already moved on here, so bid B0 belongs to person 101 and B3 to person
      // 104, clear of the two people from SetUp.
      Person(100 + n, bid, "某人");
      json expiry = *c.expiry ? json(c.expiry) : json(nullptr);
      json r = admin.Post("/api/rsda/labor/addLabors", Body(bid, "N" + bid, expiry));
      if (!*c.expiry) {  // the import would refuse such a row, so the route does too
        EXPECT_EQ(r["msg"], "到期日期不能为空");
        continue;
      }
      ASSERT_EQ(r["code"], 200) << r.dump();
      EXPECT_EQ(kvtest::Text("SELECT status FROM contracts WHERE bid = '" + bid + "'"), c.created)
          << c.expiry << " at " << hour;
    }
    int id = 1000;
    for (const auto& c : cases) {
      // Each row starts with the status it should not end with. A refresh that did nothing would
      // otherwise pass for the dated rows.
      std::string opposite = std::string(c.refreshed) == "已到期" ? "履行中" : "已到期";
      Contract(id, "R" + std::to_string(id), "R" + std::to_string(id), opposite, c.expiry);
      ++id;
    }
    // An empty id list means no selection: the refresh is expected to reach all the contracts with
    // a date.
    json r = admin.Post("/api/rsda/labor/updateLaborsStatus", {{"ids", ""}});
    ASSERT_EQ(r["code"], 200) << r.dump();
    EXPECT_EQ(r["msg"], "状态更新成功");
    id = 1000;
    for (const auto& c : cases) {
      // A dated row must have flipped to its refreshed status. The row without a date must keep
      // the status it was inserted with: its refreshed value is 履行中, so it was stored as 已到期 and
      // is expected to be 已到期 still.
      std::string expect =
          *c.expiry ? c.refreshed : (std::string(c.refreshed) == "已到期" ? "履行中" : "已到期");
      EXPECT_EQ(StatusOf(id++), expect) << c.expiry << " at " << hour;
    }
  }
}

TEST_F(ContractMaintenanceTest, ASecondRefreshChangesNothingAndOtherStatusesStay) {
  ClockAt(2026, 4, 10, 9);
  // The first contract is past its date and must change. The other two also carry a status that
  // disagrees with their date, one renewed but past, one terminated but running to 2030, so a
  // refresh going by the date alone would alter them.
  Contract(1, "001", "HT-1", "履行中", "2026-01-01");
  Contract(2, "002", "HT-2", "已续签", "2026-01-01");
  Contract(3, "003", "HT-3", "已终止", "2030-01-01");
  ASSERT_EQ(admin.Post("/api/rsda/labor/updateLaborsStatus", json::object())["code"], 200);
  EXPECT_EQ(StatusOf(1), "已到期");
  EXPECT_EQ(StatusOf(2), "已续签");
  EXPECT_EQ(StatusOf(3), "已终止");
  EXPECT_EQ(kvtest::LastOperLog(), "更新所有合同的状态|2");
  json again = admin.Post("/api/rsda/labor/updateLaborsStatus", json::object());
  // A refresh that finds nothing to change answers 500 with its own message and adds no log row,
  // which is why the count below stays at 1.
  EXPECT_EQ(again["code"], 500);
  EXPECT_EQ(again["msg"], "没有需要更新状态的合同记录");
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_oper_log"), 1);
}

TEST_F(ContractMaintenanceTest, CreateChecksNumberAndOneActiveContract) {
  ClockAt(2026, 4, 10, 9);
  // The stored rows leave one reason for each refusal. Person 002 has only a renewed and a
  // terminated contract, which do not block a new one, so HT-1 fails for its number; person 001
  // has an expired contract, which does block, so the unused HT-9 fails for the person.
  Contract(1, "001", "HT-1", "已到期", "2025-01-01");
  Contract(2, "002", "HT-2", "已续签", "2025-01-01");
  Contract(3, "002", "HT-3", "已终止", "2025-01-01");
  struct Case {
    std::string bid, number, msg;
  } refused[] = {
      {"002", "HT-1", "合同编号已存在！"},
      {"001", "HT-9",
       "劳动合同列表里已经有编号为：001，状态为“履行中”或“已到期”的合同记录，保存失败！"},
  };
  for (const auto& c : refused) {
    json r = admin.Post("/api/rsda/labor/addLabors", Body(c.bid, c.number, "2027-01-01"));
    EXPECT_EQ(r["code"], 500) << c.number;
    EXPECT_EQ(r["msg"], c.msg) << c.number;
  }
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM contracts"), 3);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_oper_log"), 0);

  // A number differing only in case or a trailing blank is another number.
  json body = Body("002", "ht-1 ", "2027-01-01");
  // The id and status sent here must be ignored. Id 1 belongs to HT-1, which has to survive, and
  // the new row's status is worked out from its expiry date: 2027-01-01 lies after 2026-04-10, so
  // 履行中 is stored and not 已终止.
  body["id"] = 1;
  body["status"] = "已终止";
  body["salary"] = 1234567.89;  // a JSON number keeps its digits
  ASSERT_EQ(admin.Post("/api/rsda/labor/addLabors", body)["code"], 200);
  EXPECT_EQ(
      kvtest::Text(
          "SELECT CONCAT(status, '|', salary) FROM contracts WHERE contract_number = 'ht-1 '"),
      "履行中|1234567.89");
  EXPECT_EQ(kvtest::Text("SELECT contract_number FROM contracts WHERE id = 1"), "HT-1");
  EXPECT_EQ(kvtest::LastOperLog(), "新增[002_李四]的劳动合同，编号：ht-1 |1");
}

TEST_F(ContractMaintenanceTest, EmptyValuesOfTheBodyAreNoneAndBadOnesRefused) {
  json body = Body("001", "HT-1", "2030-01-01");
  body["salary"] = nullptr;
  body["signDate"] = "";
  // The next request reuses the same person and number and succeeds, which also shows that this
  // refusal stored nothing.
  EXPECT_EQ(admin.Post("/api/rsda/labor/addLabors", body)["msg"], "签订日期不能为空")
      << "a row the import would refuse";
  body["signDate"] = "2026-01-01";
  ASSERT_EQ(admin.Post("/api/rsda/labor/addLabors", body)["code"], 200);
  // The null salary was stored as zero. CONCAT gives NULL as soon as one argument is NULL, so the
  // date is wrapped in IFNULL to keep the result readable.
  EXPECT_EQ(kvtest::Text("SELECT CONCAT(salary, '|', IFNULL(sign_date, 'null')) FROM contracts"),
            "0.00|2026-01-01");
  // Each bad value replaces one field of an otherwise valid body, so that field alone can cause
  // the refusal: a salary with a letter in it, and a day that February does not have.
  for (json bad : {json{{"salary", "12a"}}, json{{"expiryDate", "2026-02-30"}}}) {
    json b = Body("002", "HT-2", "2030-01-01");
    b.update(bad);
    EXPECT_EQ(admin.Post("/api/rsda/labor/addLabors", b)["code"], 500) << bad.dump();
  }
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM contracts"), 1);
}

TEST_F(ContractMaintenanceTest, UpdateComparesTheStoredNumberAndWritesOnlyItsColumns) {
  Contract(1, "001", "HT-1", "履行中", "2027-01-01");
  Contract(2, "002", "HT-2", "履行中", "2027-01-01");
  json body = Body("001", "HT-2", "2020-01-01");
  body["id"] = 1;
  // Contract 1 asks for the number of contract 2 and claims it as its own old one. If the route
  // believed the claim it would see no change of number and skip the duplicate check; it has to
  // compare with the stored HT-1.
  body["originalContractNumber"] = "HT-2";  // what a client may claim
  json r = admin.Put("/api/rsda/labor/updateLabors", body);
  EXPECT_EQ(r["msg"], "合同编号已存在，请使用其它编号！");
  EXPECT_EQ(kvtest::Text("SELECT contract_number FROM contracts WHERE id = 1"), "HT-1");

  // Keeping its own number is no duplicate, even with the original number left empty. The bid and
  // status sent next must not reach the row: it stays with 001 and 履行中, although the new expiry
  // date is 2020-01-01, so an update does not work out the status again.
  body["contractNumber"] = "HT-1";
  body["originalContractNumber"] = "";
  body["bid"] = "002";
  body["status"] = "已终止";
  body["salary"] = "7000.25";
  body["signDate"] = "2026-03-01";
  ASSERT_EQ(admin.Put("/api/rsda/labor/updateLabors", body)["code"], 200);
  EXPECT_EQ(
      kvtest::Text(
          "SELECT CONCAT_WS('|', bid, status, expiry_date, salary, IFNULL(sign_date, 'null')) "
          "FROM contracts WHERE id = 1"),
      "001|履行中|2020-01-01|7000.25|2026-03-01");
  EXPECT_EQ(kvtest::LastOperLog(), "修改[001_张三]的劳动合同|2");
}

TEST_F(ContractMaintenanceTest, UpdateOfAnUnknownContractMovesNothing) {
  ASSERT_TRUE(kvtest::WriteFile("tempPic/scan_1.pdf", "scan"));
  json body = Body("001", "HT-1", "2027-01-01");
  body["id"] = 77;
  body["fileList"] = {{{"name", "scan.pdf"}, {"url", "tempPic/scan_1.pdf"}, {"uid", 1}}};
  json r = admin.Put("/api/rsda/labor/updateLabors", body);
  EXPECT_EQ(r["code"], 500);
  EXPECT_EQ(r["msg"], "合同不存在");
  // The scan must still be in the temporary folder. The contract has to be looked up before
  // attachments are moved, or the file would leave that folder with no row pointing to it.
  EXPECT_TRUE(std::filesystem::exists("tempPic/scan_1.pdf"));
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM contract_attachments"), 0);
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_oper_log"), 0);
}

TEST_F(ContractMaintenanceTest, DeleteTakesRenewalsTerminationsAttachmentsAndFiles) {
  Contract(5, "001", "HT-5", "履行中", "2027-01-01");
  Contract(6, "002", "HT-6", "履行中", "2027-01-01");
  std::filesystem::create_directories("upFiles/labor");
  ASSERT_TRUE(kvtest::WriteFile("upFiles/labor/a.pdf", "a"));
  ASSERT_TRUE(kvtest::WriteFile("upFiles/labor/b.pdf", "b"));
  ASSERT_TRUE(kvtest::WriteFile("upFiles/labor/keep.pdf", "of contract 6"));
  ASSERT_TRUE(kvtest::WriteFile("outside.txt", "not an upload"));
  // Contract 5 gets four paths: two real files, one that climbs out of the upload folder to
  // outside.txt, and one whose file does not exist. The first two must go, the third must stay on
  // disk, and the missing file must not fail the deletion. Contract 6 is there to show that other
  // contracts keep their rows and file.
  Sql("INSERT INTO contract_attachments (contract_id, file_path) VALUES (5, "
      "'/upFiles/labor/a.pdf'), "
      "(5, '/upFiles/labor/b.pdf'), (5, '/upFiles/../outside.txt'), (5, "
      "'/upFiles/labor/gone.pdf'), "
      "(6, '/upFiles/labor/keep.pdf')");
  Sql("INSERT INTO contract_renewals (contract_id) VALUES (5), (5), (6)");
  Sql("INSERT INTO contract_terminations (contract_id) VALUES (5), (6)");

  // One unreadable id refuses the whole list, so contract 5 is still there afterwards. The rfind
  // call with position 0 tests how the message begins and leaves its ending open.
  json bad = admin.Delete("/api/rsda/labor/5,x");
  EXPECT_EQ(bad["code"], 500);
  EXPECT_EQ(bad["msg"].get<std::string>().rfind("x转换失败：", 0), 0u) << bad.dump();
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM contracts"), 2);

  // Id 7 matches no contract and is passed over; the log text below names the person of contract 5
  // alone.
  ASSERT_EQ(admin.Delete("/api/rsda/labor/5,7")["code"], 200);
  EXPECT_EQ(kvtest::Texts("SELECT id FROM contracts"), std::vector<std::string>{"6"});
  EXPECT_EQ(kvtest::Texts("SELECT contract_id FROM contract_attachments"),
            std::vector<std::string>{"6"});
  EXPECT_EQ(kvtest::Texts("SELECT contract_id FROM contract_renewals"),
            std::vector<std::string>{"6"});
  EXPECT_EQ(kvtest::Texts("SELECT contract_id FROM contract_terminations"),
            std::vector<std::string>{"6"});
  EXPECT_FALSE(std::filesystem::exists("upFiles/labor/a.pdf"));
  EXPECT_FALSE(std::filesystem::exists("upFiles/labor/b.pdf"));
  EXPECT_TRUE(std::filesystem::exists("upFiles/labor/keep.pdf"));
  EXPECT_EQ(kvtest::ReadFile("outside.txt"), "not an upload");
  EXPECT_EQ(kvtest::LastOperLog(), "删除[001_张三]的劳动合同记录|3");
}

TEST_F(ContractMaintenanceTest, ChangesNeedTheirPermissions) {
  Contract(1, "001", "HT-1", "履行中", "2027-01-01");
  struct Route {
    std::string method, path, perm;
  } routes[] = {
      {"POST", "/api/rsda/labor/addLabors", "files:labor:add"},
      {"PUT", "/api/rsda/labor/updateLabors", "files:labor:edit"},
      {"POST", "/api/rsda/labor/updateLaborsStatus", "files:labor:edit"},
      {"DELETE", "/api/rsda/labor/1", "files:labor:delete"},
  };
  for (const auto& r : routes) {
    json body = Body("002", "HT-2", "2027-01-01");
    body["id"] = 1;
    auto send = [&] {
      if (r.method == "POST") return clerk.Post(r.path, body);
      if (r.method == "PUT") return clerk.Put(r.path, body);
      return clerk.Delete(r.path);
    };
    EXPECT_EQ(send()["code"], 601) << r.path;
    GrantClerk(r.perm);
    // Any code except 601 will do, because a request let through may still fail for another
    // reason, as a refresh does when no status needs changing.
    EXPECT_NE(send()["code"], 601) << r.path;
    // The grant is taken back before the next route. Two routes share files:labor:edit, so a grant
    // left over from the update would let the refresh through and break its 601 check.
    Sql("DELETE FROM sys_role_menu WHERE role_id = 2");
  }
}

}  // namespace
}  // namespace contracttest
