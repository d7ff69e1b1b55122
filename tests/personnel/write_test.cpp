// Creating and updating master records over HTTP: the number checks, the columns written, and
// the renumbering carried into every table that names a person by number.

#include <gtest/gtest.h>

#include <set>

#include "app/model/rsda/person_tables.h"
#include "app/service/rsda/baseinfo_service.h"
#include "personnel_support.h"

namespace {

using kvtest::Api;
using kvtest::Count;
using kvtest::LastOperLog;
using kvtest::Text;
using nlohmann::json;

// Each test starts with an empty baseinfo, inserts the people it needs by SQL, sends JSON bodies
// as user 1, and then checks both the reply and the stored rows. The last test calls the service
// directly instead of going over HTTP.
class PersonnelWrite : public kvtest::ServerTest {
 protected:
  void SetUp() override {
    ptest::Reset();
    admin_ = As(1, "admin");
  }
  // A complete body with the JSON key names. createBy and createTime are the client's values, so a
  // test can tell whether they were kept or replaced by the server's own.
  static json Record(const std::string& bid, const std::string& name) {
    return {{"bid", bid}, {"name", name}, {"sex", "男"}, {"birthDate", "1990-05-06"},
            {"gl", 3},    {"hksfgk", true}, {"createBy", "client"}, {"createTime", "2024-01-02"}};
  }
  Api admin_;
};

TEST_F(PersonnelWrite, CreateRefusesActiveNumbersOnlyAndStoresActiveRecords) {
  // 001 is held by a resigned person and 002 by an active one, so a new record may take 001 but
  // not 002.
  kvtest::Env::Get().Sql(ptest::Person(1, "001", "离职", "sflz = 1") + ptest::Person(2, "002", "在职"));
  json body = Record("001", "新人");
  body["sflz"] = true;
  body["id"] = 2;  // ignored: the database assigns the id
  json r = admin_.Post("/api/rsda/baseinfo/addBaseInfo", body);
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(LastOperLog(), "新增档案资料[001_新人]|1");
  // Looks the record up by name because two rows now carry 001. The sflz sent as true is stored as
  // 0, while createBy and createTime are kept as sent.
  EXPECT_EQ(Text("SELECT CONCAT(sflz, ' ', birth_date, ' ', hksfgk, ' ', create_by, ' ', create_time) "
                 "FROM baseinfo WHERE name = '新人'"),
            "0 1990-05-06 1 client 2024-01-02");
  // The id 2 in the body did not overwrite the record that has this id.
  EXPECT_EQ(Text("SELECT name FROM baseinfo WHERE id = 2"), "在职");

  json refused = admin_.Post("/api/rsda/baseinfo/addBaseInfo", Record("002", "重复"));
  EXPECT_EQ(refused["code"], 500);
  EXPECT_EQ(refused["msg"], "新增档案失败！该编号：002已经存在！");
  // The birthDate here is written with slashes, a form that the spreadsheet import accepts.
  EXPECT_EQ(admin_.Post("/api/rsda/baseinfo/addBaseInfo", json{{"bid", "x"}, {"birthDate", "1990/1/1"}})["code"],
            500);
  // The two seeded records and the one created; neither refused request added a row.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM baseinfo"), 3);
}

// The cases share one database and run in order, so each sees what the earlier ones changed. The
// checks after the loop depend on the third case having succeeded.
TEST_F(PersonnelWrite, UpdateChecksTheNumberAgainstTheStoredOne) {
  kvtest::Env::Get().Sql(ptest::Person(1, "001", "甲", "sflz = 1, mobile = '138'") +
                         ptest::Person(2, "002", "乙") + ptest::Person(3, "003", "丙"));
  struct Case {
    const char* name;
    std::int64_t id;
    std::string bid, oldBID;
    std::string msg;  // "" = success
  };
  // Record 3 is stored as 003, so asking for 002 collides with record 2 whatever oldBID claims.
  // Record 2 asking for 002 keeps its own number. 001 belongs to a resigned person and can be
  // taken over.
  const Case cases[] = {
      // An oldBID echoing the new number cannot skip the check.
      {"spoofed oldBID", 3, "002", "002", "修改的编号：002 重复，该编号已经存在！"},
      // A stale oldBID does not refuse the record against its own number.
      {"stale oldBID", 2, "002", "999", ""},
      {"onto a resigned number", 3, "001", "003", ""},
      {"missing record", 42, "042", "042", "record not found"},
  };
  for (const auto& c : cases) {
    json body = Record(c.bid, "改");
    body["id"] = c.id;
    body["oldBID"] = c.oldBID;
    json r = admin_.Put("/api/rsda/baseinfo/updateBaseInfo", body);
    EXPECT_EQ(r["code"], c.msg.empty() ? 200 : 500) << c.name << r.dump();
    if (!c.msg.empty()) EXPECT_EQ(r["msg"], c.msg) << c.name;
  }
  EXPECT_EQ(Text("SELECT bid FROM baseinfo WHERE id = 3"), "001");
  // The newest log entry is from the third case, as the missing record after it left none.
  EXPECT_EQ(LastOperLog(), "修改档案资料[001_改]|2");

  // Every column from the body, cleared when absent; sflz as stored.
  json body = {{"id", 1}, {"bid", "001"}, {"name", "甲"}, {"createTime", nullptr}};
  // Record 3 also holds 001 by now, yet record 1 can still be saved with 001, the number it
  // already has.
  ASSERT_EQ(admin_.Put("/api/rsda/baseinfo/updateBaseInfo", body)["code"], 200);
  // mobile was '138' and is emptied because the body lacks it, and the null createTime becomes
  // NULL. sflz is missing from the body too but stays 1.
  EXPECT_EQ(Text("SELECT CONCAT(sflz, '|', mobile, '|', IFNULL(create_time, 'null')) FROM baseinfo WHERE id = 1"),
            "1||null");
}

// A row in every per-person table for A001, its look-alikes a001 and "A001 ", and B999.
std::string PersonRows() {
  std::string sql;
  for (std::string_view t : kv::model::rsda::kPersonTables) {
    for (const char* bid : {"A001", "a001", "A001 ", "B999"}) {
      // Rows in contracts also get a contract_number built from table name and number, such as
      // contractsA001, so that it differs from row to row. t.data() is read up to a null byte, so
      // the list has to hold views of whole string literals.
      sql += "INSERT INTO `" + std::string(t) + "` SET bid = '" + bid + "'" +
             (t == "contracts" ? std::string(", contract_number = '") + t.data() + bid + "'" : "") +
             ";\n";
    }
  }
  return sql;
}

// Adds up the rows over all the tables. With one row per table for a number, the sum equals the
// length of the list. "A001" does not match "a001" or "A001 " because the bid columns compare
// exactly.
std::int64_t RowsOf(const std::string& bid) {
  std::int64_t n = 0;
  for (std::string_view t : kv::model::rsda::kPersonTables) {
    n += Count("SELECT COUNT(*) FROM `" + std::string(t) + "` WHERE bid = '" + bid + "'");
  }
  return n;
}

TEST_F(PersonnelWrite, RenumberingRewritesEveryPersonTableOrNothing) {
  const std::size_t n = kv::model::rsda::kPersonTables.size();
  // Both attempts send the same request, so the trigger is what makes the first fail and the
  // second succeed.
  auto renumber = [&](const std::string& avatar) {
    json body = Record("B002", "甲");
    body["id"] = 1;
    body["oldBID"] = "A001";
    body["avatar"] = avatar;
    return admin_.Put("/api/rsda/baseinfo/updateBaseInfo", body);
  };

  // The tenth statement fails: nothing changes, and the stored photo stays where it was.
  kvtest::Env::Get().Sql(ptest::Person(1, "A001", "甲", "avatar = '/upFiles/person/A001_1.png'") +
                         PersonRows() +
                         "CREATE TRIGGER fail_tenth BEFORE UPDATE ON party_fee_records FOR EACH ROW "
                         "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'tenth fails';");
  // Pins the position of the trigger's table. If the list were reordered, the failure would no
  // longer come after nine tables had been rewritten, and the rollback would be tested less.
  ASSERT_EQ(kv::model::rsda::kPersonTables[9], "party_fee_records");
  ptest::WriteFile("upFiles/person/A001_1.png", "photo");
  json failed = renumber("/upFiles/person/A001_1.png");
  kvtest::Env::Get().Sql("DROP TRIGGER fail_tenth;");
  EXPECT_EQ(failed["code"], 500);
  EXPECT_NE(failed["msg"].get<std::string>().find("tenth fails"), std::string::npos) << failed.dump();
  // The nine tables updated before the failure are back at A001 as well.
  EXPECT_EQ(RowsOf("A001"), static_cast<std::int64_t>(n));
  EXPECT_EQ(RowsOf("B002"), 0);
  EXPECT_EQ(Text("SELECT CONCAT(bid, ' ', avatar) FROM baseinfo WHERE id = 1"),
            "A001 /upFiles/person/A001_1.png");
  // The photo is a file that a database rollback cannot restore, so it must not have been renamed
  // when the transaction fails.
  EXPECT_EQ(ptest::PersonFiles(), std::vector<std::string>{"A001_1.png"});

  json ok = renumber("/upFiles/person/A001_1.png");
  ASSERT_EQ(ok["code"], 200) << ok.dump();
  EXPECT_EQ(RowsOf("A001"), 0);
  EXPECT_EQ(RowsOf("B002"), static_cast<std::int64_t>(n));
  // Numbers differing in case or by a trailing blank belong to other people and keep their rows.
  for (const char* other : {"a001", "A001 ", "B999"}) EXPECT_EQ(RowsOf(other), static_cast<std::int64_t>(n)) << other;
  // The new file name is the new number, an underscore and the old file name. The stored path and
  // the file on disk must change together, or the record would point to a missing photo.
  EXPECT_EQ(Text("SELECT avatar FROM baseinfo WHERE id = 1"), "/upFiles/person/B002_A001_1.png");
  EXPECT_EQ(ptest::PersonFiles(), std::vector<std::string>{"B002_A001_1.png"});
  EXPECT_EQ(ptest::ReadFile("upFiles/person/B002_A001_1.png"), "photo");
}

// Compares the list with the live schema in both directions. A new table with a bid column fails
// here until it is listed, because renumbering would otherwise leave its rows under the old
// number.
TEST_F(PersonnelWrite, ThePersonTableListIsTheSchemasBidTables) {
  std::set<std::string> listed(kv::model::rsda::kPersonTables.begin(),
                               kv::model::rsda::kPersonTables.end());
  // A set drops duplicates, so equal sizes mean that no table is listed twice.
  EXPECT_EQ(listed.size(), kv::model::rsda::kPersonTables.size());
  auto tables = kvtest::Texts(
      "SELECT table_name FROM information_schema.columns WHERE table_schema = DATABASE() "
      "AND column_name = 'bid' AND table_name <> 'baseinfo'");
  EXPECT_EQ(std::set<std::string>(tables.begin(), tables.end()), listed);
  // Every bid compares exactly and is the first column of an index.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = DATABASE() "
                  "AND column_name = 'bid' AND collation_name <> 'utf8mb4_nopad_bin'"),
            0);
  // The one extra is baseinfo, which is not in the list but needs the index too.
  EXPECT_EQ(Count("SELECT COUNT(DISTINCT table_name) FROM information_schema.statistics WHERE "
                  "table_schema = DATABASE() AND column_name = 'bid' AND seq_in_index = 1"),
            static_cast<std::int64_t>(listed.size()) + 1);
}

TEST_F(PersonnelWrite, BatchCreateStoresAllOrNothing) {
  kvtest::Env::Get().Sql(
      "DELIMITER //\nCREATE TRIGGER fail_second BEFORE INSERT ON baseinfo FOR EACH ROW "
      "IF NEW.bid = 'F2' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'second fails'; END IF//\n"
      "DELIMITER ;\n");
  kv::service::rsda::BaseInfoService svc(kv::dal::DB());
  std::vector<kv::model::rsda::BaseInfo> rows(3);
  rows[0].Bid = "F1", rows[1].Bid = "F2", rows[2].Bid = "F3";
  // F1 was inserted before F2 failed, so the zero count below shows that it was rolled back.
  EXPECT_THROW(svc.BatchCreateBaseInfo(rows), kv::dal::DbError);
  kvtest::Env::Get().Sql("DROP TRIGGER fail_second;");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM baseinfo"), 0);
  // The same rows are sent again now that the trigger is gone. UpdateBy and Resigned are set by
  // the caller but not stored: the row reads 0 with an empty update_by.
  rows[1].UpdateBy = "ignored";
  rows[1].Resigned = true;
  EXPECT_EQ(svc.BatchCreateBaseInfo(rows), 3);
  EXPECT_EQ(Text("SELECT CONCAT(sflz, '[', update_by, ']') FROM baseinfo WHERE bid = 'F2'"), "0[]");
}

}  // namespace
