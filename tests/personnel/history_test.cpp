// Transfers and resignations over HTTP: recording them on the one master record of a number,
// their history lists, undoing them; and the classification tree and the next number.

#include <gtest/gtest.h>

#include <algorithm>

#include "personnel_support.h"
#include "support/workbook.h"

namespace {

using kvtest::Api;
using kvtest::Count;
using kvtest::LastOperLog;
using kvtest::Text;
using nlohmann::json;

// 1 active A001 with a resigned namesake 2 (lower id than none: 2 > 1, so "highest id" alone
// would pick the resigned one); 3 active A003.
const std::string kPeople =
    ptest::Person(1, "A001", "甲", "department = 'X', trade = 't0', employ_date = '2010-01-01'") +
    ptest::Person(2, "A001", "旧甲", "sflz = 1, department = 'old'") +
    ptest::Person(3, "A003", "丙", "department = 'D3'");

// Every test starts from the same three kPeople rows, because SetUp runs before each one and
// ptest::Reset empties baseinfo, both history tables and the operation log. Requests go through
// admin_ while most checks read the database directly, so an answer and the state it left behind
// are verified separately.
class PersonnelHistory : public kvtest::ServerTest {
 protected:
  void SetUp() override {
    ptest::Reset(kPeople);
    admin_ = As(1, "admin");
  }
  // Joins the five posts in a fixed order, so "Y////t1" is department Y, three empty posts and
  // trade t1. CONCAT_WS skips NULL together with its separator, so four slashes also show that no
  // post is NULL.
  static std::string Posts(int id) {
    return Text("SELECT CONCAT_WS('/', department, professional, position, jobtitle, trade) FROM "
                "baseinfo WHERE id = " + std::to_string(id));
  }
  Api admin_;
};

TEST_F(PersonnelHistory, TransfersChangeOneRecordAndAreListedOnce) {
  // createBy is sent on purpose: the stored creator must come from the login and not from the
  // body.
  json t = {{"bid", "A001"}, {"transferDate", "2024-05-06"}, {"oldDepartment", "X"},
            {"newDepartment", "Y"}, {"oldTrade", "t0"}, {"newTrade", "t1"}, {"remark", "r"},
            {"createBy", "forged"}};
  json r = admin_.Post("/api/rsda/baseinfo/transfer", t);
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(r["msg"], "调动成功");
  // The title names only posts that received a new value, here department and trade.
  EXPECT_EQ(LastOperLog(), "人员[A001_甲]调动，新部门：Y，新工种：t1|2");
  EXPECT_EQ(Posts(1), "Y////t1");
  EXPECT_EQ(Posts(2), "old////") << "the resigned namesake keeps its posts";
  // The table holds just this one row so far, so the query needs no WHERE.
  EXPECT_EQ(Text("SELECT create_by FROM info_transfer"), "admin");

  // No new value: every post blanked, no details. An unknown number keeps the row only.
  ASSERT_EQ(admin_.Post("/api/rsda/baseinfo/transfer", {{"bid", "A003"}})["code"], 200);
  EXPECT_EQ(LastOperLog(), "人员[A003_丙]调动|2");
  EXPECT_EQ(Posts(3), "////");
  // A number without a stored person is refused and stores nothing; a stored row of such a
  // number lists without a name.
  json unknown = admin_.Post("/api/rsda/baseinfo/transfer", {{"bid", "Z9"}, {"newTrade", "x"}});
  EXPECT_EQ(unknown["msg"], "编号 Z9 在基础档案数据中不存在！");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM info_transfer WHERE bid = 'Z9'"), 0);
  // The last entry is still the one of A003, so the refused request did not log a transfer.
  EXPECT_EQ(LastOperLog(), "人员[A003_丙]调动|2");
  // Written by SQL because the endpoint refuses this number; it gives the list a row that finds no
  // person to join.
  kvtest::Env::Get().Sql(
      "INSERT INTO info_transfer (bid, new_trade, create_by) VALUES ('Z9', 'x', 'admin')");

  json list = admin_.Get("/api/rsda/baseinfo/listTransferInfo?pageSize=10");
  // One row each for A001, A003 and Z9. Joining A001 with both of its records would make it four.
  ASSERT_EQ(list["total"], 3) << list.dump();
  // The list runs newest first: index 0 is the Z9 row inserted last, index 2 the transfer of A001
  // recorded first.
  EXPECT_EQ(list["rows"][2]["name"], "甲") << "joined once, with the active record";
  EXPECT_EQ(list["rows"][2]["employDate"], "2010-01-01");
  EXPECT_EQ(list["rows"][0]["name"], "");
  // Without a person the name is an empty string but the date is null, so a client has to handle
  // both forms.
  EXPECT_EQ(list["rows"][0]["employDate"], nullptr);
  struct Case {
    std::string query;
    std::int64_t total;
  };
  // Only the A001 row has a transfer date, and only its person has an employment date, 2010-01-01.
  // A start of 2024-05-06 therefore keeps one row, the bound counting itself, and an end of
  // 2009-12-31 keeps none. Rows without a date never match a date bound. The value t is part of t1
  // but not equal to it, hence 1 without the exact mode and 0 with it.
  const Case cases[] = {
      {"name=%E7%94%B2", 1},                      // 甲: substring
      {"name=%E7%94%B2&searchMode=2", 1},         // exact
      {"name=%E6%97%A7%E7%94%B2&searchMode=2", 0},  // 旧甲 is not the joined record
      {"newTrade=t&searchMode=2", 0},
      {"newTrade=t", 1},
      {"transferDateStart=2024-05-06", 1},
      {"employDateEnd=2009-12-31", 0},
      {"selections=1", 3},  // no effect on the list
      {"remark=%25", 0},    // a wildcard matches itself only
  };
  for (const auto& c : cases) {
    json l = admin_.Get("/api/rsda/baseinfo/listTransferInfo?pageSize=10&" + c.query);
    EXPECT_EQ(l["total"], c.total) << c.query;
  }
  // Leaving out pageSize yields an empty page and not an error, which is why the queries above all
  // send one.
  EXPECT_EQ(admin_.Get("/api/rsda/baseinfo/listTransferInfo")["rows"], json::array());
}

TEST_F(PersonnelHistory, BatchTransfersAreAllOrNothingAndUndoNewestFirst) {
  // The trigger makes the insert of one chosen number fail inside the database, after the item
  // before it has been handled. DELIMITER is changed because the trigger body itself contains a
  // semicolon.
  kvtest::Env::Get().Sql(
      "DELIMITER //\nCREATE TRIGGER fail_transfer BEFORE INSERT ON info_transfer FOR EACH ROW "
      "IF NEW.bid = 'FAIL' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'; END IF//\n"
      "DELIMITER ;\n");
  // FAIL comes second so that A003 has something to roll back; as the first item it would prove
  // nothing about the transaction.
  json failing = {{"transferList", {{{"bid", "A003"}, {"newDepartment", "Q"}}, {{"bid", "FAIL"}}}}};
  json f = admin_.Post("/api/rsda/baseinfo/batchTransfer", failing);
  kvtest::Env::Get().Sql("DROP TRIGGER fail_transfer;");
  EXPECT_EQ(f["code"], 500);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM info_transfer"), 0);
  // Department D3 is back, so the change to the master record is rolled back along with the
  // history row.
  EXPECT_EQ(Posts(3), "D3////");

  // X -> Y, then Y -> Z; the first item's details name only what changed.
  json batch = {{"transferList",
                 {{{"bid", "A001"}, {"oldDepartment", "X"}, {"newDepartment", "X"}, {"oldTrade", "t0"},
                   {"newTrade", "t1"}},
                  {{"bid", "A001"}, {"oldDepartment", "X"}, {"newDepartment", "Y"}},
                  {{"bid", "Z9"}}}}};
  // Unlike the single transfer, the batch accepts Z9, a number without a stored person.
  json b = admin_.Post("/api/rsda/baseinfo/batchTransfer", batch);
  ASSERT_EQ(b["code"], 200) << b.dump();
  EXPECT_EQ(b["msg"], "批量调动成功");
  // Details come from the first item alone: its department goes from X to X and is left out, its
  // trade from t0 to t1 and is named. A number is listed once per item, and one without a person
  // stands in for its own name.
  EXPECT_EQ(LastOperLog(), "批量人员调动：[A001_甲, A001_甲, Z9_Z9]调动，新工种：t1|2");
  // The items apply in order, and a post that is not sent is blanked. The first leaves "X////t1";
  // the second sends only a department, so the trade is lost and "Y////" remains.
  EXPECT_EQ(Posts(1), "Y////");
  // Ascending ids give the order of recording: the two transfers of A001, then the one of Z9.
  auto ids = kvtest::Texts("SELECT id FROM info_transfer ORDER BY id");
  ASSERT_EQ(ids.size(), 3u);

  // The path takes no space between ids, and one bad id refuses the whole list; both rows are
  // still there for the undo below.
  EXPECT_EQ(admin_.Delete("/api/rsda/baseinfo/transfer/" + ids[0] + ",%20" + ids[1])["msg"], "ID格式错误");
  // A single unknown id is an error, whereas a list of unknown ids, tried further down, succeeds
  // and logs an empty list of people.
  EXPECT_EQ(admin_.Delete("/api/rsda/baseinfo/transfer/999")["msg"], "record not found");
  json undo = admin_.Delete("/api/rsda/baseinfo/transfer/" + ids[0] + "," + ids[1]);
  ASSERT_EQ(undo["code"], 200) << undo.dump();
  EXPECT_EQ(undo["msg"], "删除成功");
  // Undoing writes back the old posts of a transfer. The second had no oldTrade, so it restores
  // "X////"; the first then restores X and t0. Undone in the order the ids were sent, the trade
  // would have ended up empty.
  EXPECT_EQ(Posts(1), "X////t0") << "both undone: back where the first started";
  EXPECT_EQ(Posts(2), "old////");
  EXPECT_EQ(LastOperLog(), "删除[A001_甲, A001_甲]的调动记录|3");
  EXPECT_EQ(admin_.Delete("/api/rsda/baseinfo/transfer/998,999")["code"], 200);
  EXPECT_EQ(LastOperLog(), "删除[]的调动记录|3");

  // The export by ids ignores the filters and takes trimmed ids.
  auto res = admin_.Form("POST", "/api/rsda/baseinfo/exportTransfer",
                         {{"selections", " " + ids[2] + " "}, {"bid", "nobody"}});
  kv::excel::Sheet s = kvtest::ReadSheet(res->body);
  // The heading and the one selected transfer. Cell counts rows from 1 and columns from 0.
  ASSERT_EQ(s.rows.size(), 2u);
  EXPECT_EQ(s.Cell(2, 0), "Z9");
  auto bad = admin_.Form("POST", "/api/rsda/baseinfo/exportTransfer", {{"selections", "1,x"}});
  EXPECT_EQ(kvtest::Json(bad)["msg"], "ID格式错误");
}

TEST_F(PersonnelHistory, ResignationsAndTheirUndoKeepNumbersUniqueAmongActiveRecords) {
  // beforeDepartment deliberately differs from the stored D3, to tell apart what the history row
  // keeps from what the master record keeps.
  json r = admin_.Post("/api/rsda/baseinfo/resign",
                       {{"bid", "A003"}, {"resignDate", "2024-01-02"}, {"beforeDepartment", "D?"},
                        {"remark", "回家"}, {"createBy", "forged"}});
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(r["msg"], "离职成功");
  EXPECT_EQ(LastOperLog(), "人员[A003_丙]离职，原因：回家|2");
  // Resigning sets sflz to 1 and leaves the department alone, unlike a transfer.
  EXPECT_EQ(Text("SELECT CONCAT(sflz, department) FROM baseinfo WHERE id = 3"), "1D3");
  // The history row stores the department as it was sent, and the logged-in user in place of the
  // forged creator.
  EXPECT_EQ(Text("SELECT CONCAT(create_by, before_department) FROM info_resign"), "adminD?");

  // A new active A003 takes the number; undoing the resignation would make two.
  kvtest::Env::Get().Sql(ptest::Person(4, "A003", "新丙"));
  std::string id = Text("SELECT id FROM info_resign");
  // The undo would set sflz of record 3 back to 0 while record 4 is active under the same number.
  json refused = admin_.Delete("/api/rsda/baseinfo/resign/" + id);
  EXPECT_EQ(refused["msg"], "撤销离职失败！该编号：A003已被在职人员使用！");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM info_resign"), 1);

  // With the rival record gone the same undo must succeed, which shows that the refusal left the
  // resignation intact.
  kvtest::Env::Get().Sql("DELETE FROM baseinfo WHERE id = 4;");
  json list = admin_.Get("/api/rsda/baseinfo/listResignInfo?pageSize=10");
  ASSERT_EQ(list["total"], 1);
  EXPECT_EQ(list["rows"][0]["name"], "丙");
  json undo = admin_.Delete("/api/rsda/baseinfo/resign/" + id);
  ASSERT_EQ(undo["code"], 200) << undo.dump();
  EXPECT_EQ(LastOperLog(), "删除离职记录：[A003_丙]|3");
  EXPECT_EQ(Text("SELECT sflz FROM baseinfo WHERE id = 3"), "0");

  // A batch: the second item fails, neither person leaves.
  kvtest::Env::Get().Sql(
      "DELIMITER //\nCREATE TRIGGER fail_resign BEFORE INSERT ON info_resign FOR EACH ROW "
      "IF NEW.bid = 'FAIL' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no'; END IF//\n"
      "DELIMITER ;\n");
  json f = admin_.Post("/api/rsda/baseinfo/batchResign",
                       {{"resignList", {{{"bid", "A003"}}, {{"bid", "FAIL"}}}}});
  kvtest::Env::Get().Sql("DROP TRIGGER fail_resign;");
  EXPECT_EQ(f["code"], 500);
  // Record 2 was resigned from the start. Record 3 is still 0 although its item came first and was
  // valid, so the failure of the second item took it back.
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(sflz ORDER BY id) FROM baseinfo"), "0,1,0");

  // Undoing the old resignation of A001 while A001 is active is refused, the batch as a whole.
  json b = admin_.Post("/api/rsda/baseinfo/batchResign", {{"resignList", {{{"bid", "A003"}}}}});
  ASSERT_EQ(b["code"], 200);
  EXPECT_EQ(LastOperLog(), "批量人员离职：[A003_丙]离职|2");
  // Stands for an earlier resignation of A001, with a fixed id so that it can be named in the path
  // below.
  kvtest::Env::Get().Sql("INSERT INTO info_resign (id, bid) VALUES (900, 'A001');");
  std::string a003 = Text("SELECT id FROM info_resign WHERE bid = 'A003'");
  // The resignation of A003 could be undone by itself and is listed first, so the checks after
  // this call show that the refusal of 900 holds it back too.
  EXPECT_EQ(admin_.Delete("/api/rsda/baseinfo/resign/" + a003 + ",900")["msg"],
            "撤销离职失败！该编号：A001已被在职人员使用！");
  EXPECT_EQ(Text("SELECT sflz FROM baseinfo WHERE id = 3"), "1");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM info_resign"), 2);
}

// A number reused after a resignation: the resignation names the one who resigned (the highest
// id among the resigned records of the number), the transfer the active record; a resignation
// row whose number has no resigned record falls back to the active one.
TEST_F(PersonnelHistory, AResignationNamesTheResignedRecordOfAReusedNumber) {
  // Record 9 has already resigned and record 10 is active. Resigning the number turns 10 into the
  // highest resigned id, so the history row must show 老王 and not 更早.
  kvtest::Env::Get().Sql(ptest::Person(9, "103", "更早", "sflz = 1") +
                         ptest::Person(10, "103", "老王", "employ_date = '2001-02-03'"));
  ASSERT_EQ(admin_.Post("/api/rsda/baseinfo/resign", {{"bid", "103"}, {"resignDate", "2024-03-04"}})
                ["code"],
            200);
  // Record 11 takes over the number with a higher id than both resigned ones, so a join by highest
  // id alone would name the wrong person. Row 800 belongs to A003, who never resigned, and covers
  // the fallback.
  kvtest::Env::Get().Sql(ptest::Person(11, "103", "新王", "employ_date = '2024-06-01'") +
                         "INSERT INTO info_resign (id, bid) VALUES (800, 'A003');");
  ASSERT_EQ(admin_.Post("/api/rsda/baseinfo/transfer", {{"bid", "103"}, {"newDepartment", "N"}})
                ["code"],
            200);

  struct Case {
    std::string query;
    std::vector<std::string> names;  // sorted
  };
  // The name filter works on the joined record: 新王 holds the number now but has no resignation, so
  // nothing is found. The date range matches 2001-02-03 of 老王; the employment date of 新王 lies in
  // 2024.
  const std::vector<Case> cases = {
      {"", {"丙", "老王"}},  // byte order
      {"&name=老王", {"老王"}},
      {"&name=新王", {}},
      {"&bid=103&employDateStart=2001-01-01&employDateEnd=2001-12-31", {"老王"}},
  };
  for (const auto& k : cases) {
    json list = admin_.Get("/api/rsda/baseinfo/listResignInfo?pageSize=10" + k.query);
    ASSERT_EQ(list["code"], 200) << list.dump();
    EXPECT_EQ(list["total"], k.names.size()) << k.query;
    std::vector<std::string> names;
    for (const auto& row : list["rows"]) names.push_back(row["name"].get<std::string>());
    // Sorting keeps the comparison independent of the order in which the list returns its rows.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, k.names) << k.query;
  }
  json transfers = admin_.Get("/api/rsda/baseinfo/listTransferInfo?pageSize=10");
  ASSERT_EQ(transfers["total"], 1) << transfers.dump();
  EXPECT_EQ(transfers["rows"][0]["name"], "新王");
  EXPECT_EQ(Posts(11), "N////") << "the transfer moved the active record";
  EXPECT_EQ(Posts(10), "////");
}

TEST_F(PersonnelHistory, TreeAndNextNumber) {
  // Department 103 points to a parent that does not exist and must drop out of the tree. The
  // caption of the department field is changed to show that the label is read from fieldshow.
  kvtest::Env::Get().Sql(
      "DELETE FROM position_set; INSERT INTO position_set (id, position) VALUES (5, '经理'), (6, '主管'), (7, '员工');"
      "DELETE FROM department_set; INSERT INTO department_set (dept_id, parent_id, dept_name, order_num) VALUES"
      " (100, 0, '部门列表', 0), (101, 100, '技术部', 1), (102, 101, '开发组', 1), (103, 555, '孤儿', 1);"
      "UPDATE fieldshow SET f_name = '所属部门' WHERE t_name = 'baseinfo' AND field_name = 'department';");
  json tree = admin_.Get("/api/rsda/baseinfo/getTree")["data"];
  // Put back before the first assertion, since a failing ASSERT leaves the test at once and later
  // tests would meet the changed caption.
  kvtest::Env::Get().Sql(
      "UPDATE fieldshow SET f_name = '部门' WHERE t_name = 'baseinfo' AND field_name = 'department';");
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree[0]["label"], "所有人员");
  ASSERT_EQ(tree[0]["children"].size(), 12u);
  const json& dept = tree[0]["children"][0];
  EXPECT_EQ(dept["label"], "所属部门");
  // The root department 100 is skipped and its children move up one level; deptTree, checked
  // below, keeps it. Parsing and dumping the expected text puts the keys in the same order as the
  // answer.
  EXPECT_EQ(dept["children"].dump(),
            json::parse(R"([{"id":101,"label":"技术部","children":[{"id":102,"label":"开发组","children":[]}]}])").dump());
  const json& pos = tree[0]["children"][1];
  EXPECT_EQ(pos["id"], 2);
  // Ids of positions are built from the id of the category and the place in the list, 2 giving
  // 200, 201, 202, and not taken from the stored ids 5 to 7.
  EXPECT_EQ(pos["children"][0]["id"], 200);
  EXPECT_EQ(pos["children"][2]["id"], 202);
  EXPECT_EQ(pos["children"][2]["label"], "员工");
  EXPECT_EQ(tree[0]["children"][11]["children"][1]["label"], "女");
  json depts = admin_.Get("/api/rsda/baseinfo/deptTree")["data"];
  EXPECT_EQ(depts[0]["id"], 100);

  // isadd and idLength are the stored settings, lastBid the number of the latest record, with ""
  // for an empty table. An empty want means that no number is proposed.
  struct Case {
    int isadd, idLength;
    std::string query, lastBid, want;
  };
  // Numbering needs a length above 0 and either the stored switch or Isadd sent as true or 1; yes
  // does not count. The length pads only the very first number, 00001. Later ones keep the width
  // of the last: 00041 gives 00042, and 99 gives 100 even with length 5. A number that is not all
  // digits, or whose successor does not fit a signed 64-bit integer, gives nothing.
  const Case cases[] = {
      {0, 0, "Isadd=true", "00041", ""},
      {1, 0, "", "00041", ""},
      {0, 5, "", "00041", ""},
      {0, 5, "Isadd=yes", "00041", ""},
      {0, 5, "Isadd=true", "", "00001"},
      {0, 5, "Isadd=1", "00041", "00042"},
      {1, 5, "", "99", "100"},  // never cut
      {1, 3, "", "A01", ""},
      {1, 3, "", "9223372036854775807", ""},
      {1, 3, "", "99999999999999999999", ""},
  };
  for (const auto& c : cases) {
    std::string sql = "DELETE FROM baseset; INSERT INTO baseset (isadd, id_length) VALUES (" +
                      std::to_string(c.isadd) + ", " + std::to_string(c.idLength) + ");" +
                      "DELETE FROM baseinfo;" +
                      (c.lastBid.empty() ? "" : ptest::Person(1, "0", "a") + ptest::Person(9, c.lastBid, "b"));
    kvtest::Env::Get().Sql(sql);
    json r = admin_.Get("/api/rsda/baseinfo/getBidAutoSet?" + c.query);
    EXPECT_EQ(r["data"], c.want) << c.isadd << " " << c.idLength << " " << c.query << " " << c.lastBid;
  }
}

}  // namespace
