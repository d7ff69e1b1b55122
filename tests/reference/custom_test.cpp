// Column display settings over HTTP against the private MariaDB: list, detail, title edits with
// their namesakes, restoring default titles, moving columns, the guards, and the seed rows that
// come with the installation.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "reference_support.h"

namespace {

using kvtest::Api;
using kvtest::Count;
using kvtest::LastOperLog;
using kvtest::Text;
using nlohmann::json;

// Row 3 (baseinfo name) and 11, 13 (contract import headers) have fixed titles; leave's rows 20
// and 22 carry edited titles.
constexpr const char* kColumns = R"SQL(
DELETE FROM fieldshow;
DELETE FROM sys_oper_log;
INSERT INTO fieldshow (id, t_name, field_name, f_name, is_show, f_width, index_id, align, is_modify, old_name) VALUES
  (1, 'baseinfo', 'bid', '编号', 1, 100, 1, 'center', 0, '编号'),
  (2, 'baseinfo', 'department', '部门', 1, 180, 3, 'left', 1, '部门'),
  (3, 'baseinfo', 'name', '姓名', 1, 90, 2, 'center', 0, '姓名'),
  (10, 'contracts', 'department', '部门', 1, 180, 1, 'left', 1, '部门'),
  (11, 'contracts', 'contractNumber', '合同编号', 1, 140, 2, 'center', 0, '合同编号'),
  (12, 'contracts', 'status', '合同状态', 1, 100, 5, 'center', 1, '合同状态'),
  (13, 'contracts', 'salary', '基本工资', 1, 100, 4, 'center', 0, '基本工资'),
  (20, 'leave', 'department', '部门X', 1, 180, 1, 'left', 1, '部门'),
  (21, 'leave', 'leaveType', '类型', 1, 100, 2, 'center', 1, '请假类型'),
  (22, 'leave', 'name', '员工', 1, 90, 3, 'center', 1, '人员');
)SQL";

// Every test starts from the ten rows of kColumns and an empty log, because SetUp reloads both.
// admin_ and clerk_ are two sessions, the clerk's without the list permission until a test grants
// it.
class Columns : public kvtest::ServerTest {
 protected:
  void SetUp() override {
    kvtest::Env::Get().Sql(std::string(reftest::kClerkSetup) + kColumns);
    admin_ = As(1, "admin");
    clerk_ = As(2, "clerk");
  }
  static std::vector<std::int64_t> Ids(const json& rows) {
    std::vector<std::int64_t> ids;
    for (const auto& r : rows) ids.push_back(r["id"]);
    return ids;
  }
  // All titles as one string in id order, such as "1=编号,2=部门", so one comparison also shows that
  // rows not meant to change did not. Without the ORDER BY the server may join them in any order.
  static std::string Titles() {
    return Text("SELECT GROUP_CONCAT(CONCAT(id, '=', f_name) ORDER BY id) FROM fieldshow");
  }
  static std::string Places() {
    return Text("SELECT GROUP_CONCAT(CONCAT(id, '=', index_id) ORDER BY id) FROM fieldshow");
  }
  Api admin_, clerk_;
};

TEST_F(Columns, ListByTableOrAllInterleavedByPlace) {
  json j = admin_.Get("/api/system/custom/listCustomNoPermission?tName=contracts");
  ASSERT_EQ(j["code"], 200) << j.dump();
  // By index_id the contracts rows stand at 1, 2, 4 and 5, which puts row 13 before row 12.
  EXPECT_EQ(Ids(j["data"]), (std::vector<std::int64_t>{10, 11, 13, 12}));
  json first = j["data"][0];
  // The whole object is compared, so a missing or an added key fails too. newName has no column in
  // the seed rows and comes back empty.
  EXPECT_EQ(first, json::parse(R"({"id":10,"tName":"contracts","fieldName":"department",
      "fName":"部门","isShow":true,"fWidth":180,"indexId":1,"align":"left","isModify":true,
      "oldName":"部门","newName":""})"));

  json all = admin_.Get("/api/system/custom/listCustomNoPermission");
  std::vector<std::int64_t> places;
  for (const auto& r : all["data"]) places.push_back(r["indexId"]);
  EXPECT_EQ(all["data"].size(), 10u);
  EXPECT_TRUE(std::is_sorted(places.begin(), places.end()));

  EXPECT_EQ(admin_.Get("/api/system/custom/listCustomNoPermission?tName=nothing")["data"],
            json::array());
  // The table name is matched with case, so Contracts finds nothing; like an unknown name it gives
  // an empty list, not an error.
  EXPECT_EQ(admin_.Get("/api/system/custom/listCustomNoPermission?tName=Contracts")["data"],
            json::array());
}

TEST_F(Columns, GuardedListAndSessions) {
  EXPECT_EQ(clerk_.Get("/api/system/custom/list?tName=leave")["code"], 601);
  EXPECT_EQ(clerk_.Get("/api/system/custom/listCustomNoPermission?tName=leave")["data"].size(), 3u);
  reftest::GrantClerk("system:custom:list", 9003);
  EXPECT_EQ(clerk_.Get("/api/system/custom/list?tName=leave")["data"].size(), 3u);

  Api anonymous(app_, "");
  for (const auto& r : {anonymous.Get("/api/system/custom/list"),
                        anonymous.Get("/api/system/custom/listCustomNoPermission"),
                        anonymous.Get("/api/system/custom/10"),
                        anonymous.Put("/api/system/custom", {{"id", 10}, {"newName", "x"}}),
                        anonymous.Put("/api/system/custom/resotreCustomField", json::object()),
                        anonymous.Put("/api/system/custom/updateFieldIndex", json::object())}) {
    EXPECT_EQ(r["code"], 401);
  }
  EXPECT_EQ(
      Titles(),
      "1=编号,2=部门,3=姓名,10=部门,11=合同编号,12=合同状态,13=基本工资,20=部门X,21=类型,22=员工");
}

TEST_F(Columns, DetailAnswersAnEmptyRecordForUnknownIds) {
  EXPECT_EQ(admin_.Get("/api/system/custom/21")["data"]["oldName"], "请假类型");
  // Zero, a negative number, an unknown id and text are all answered alike: code 200 with an empty
  // record, so a caller can tell by its id 0 that there is no such row.
  for (const char* id : {"0", "-1", "999", "abc"}) {
    json z = admin_.Get(std::string("/api/system/custom/") + id);
    EXPECT_EQ(z["code"], 200) << id;
    EXPECT_EQ(z["data"]["id"], 0) << id;
    EXPECT_EQ(z["data"]["tName"], "") << id;
    EXPECT_EQ(z["data"]["isShow"], false) << id;
  }
}

TEST_F(Columns, RetitleReachesEveryModifiableNamesake) {
  // tName and isModify differ from the stored row. The check below expects contracts and 1 to
  // stay, so the request cannot move a column to another table or lock it.
  json r = admin_.Put("/api/system/custom", {{"id", 10},
                                             {"tName", "other"},
                                             {"fieldName", "department"},
                                             {"fName", "部门"},
                                             {"isShow", false},
                                             {"fWidth", 200},
                                             {"indexId", 9},
                                             {"align", "right"},
                                             {"isModify", false},
                                             {"oldName", "部门"},
                                             {"newName", "所在部门"}});
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(Text("SELECT CONCAT_WS(' ', t_name, f_name, is_show, f_width, index_id, align, "
                 "is_modify, old_name) "
                 "FROM fieldshow WHERE id = 10"),
            "contracts 所在部门 0 200 9 right 1 部门");
  // Rows 2, 10 and 20 share the field name department and are modifiable, so all three take the
  // title. Row 20 does so although its title 部门X had been edited apart from the others.
  EXPECT_EQ(Titles(),
            "1=编号,2=所在部门,3=姓名,10=所在部门,11=合同编号,12=合同状态,13=基本工资,"
            "20=所在部门,21=类型,22=员工");
  EXPECT_EQ(LastOperLog(), "字段显示名称[部门]修改为[所在部门]|2");
}

TEST_F(Columns, FixedTitlesStay) {
  // A new title for a fixed column is refused by name, and nothing of the row changes nor is
  // logged; the same request with its present title changes the other settings.
  json edit = {{"id", 11},      {"fieldName", "contractNumber"}, {"isShow", false},
               {"fWidth", 99},  {"indexId", 2},                  {"align", "center"},
               {"oldName", "合同编号"}, {"newName", "合同号"}};
  json r = admin_.Put("/api/system/custom", edit);
  EXPECT_EQ(r["code"], 500);
  EXPECT_EQ(r["msg"], "字段[合同编号]的显示名称不允许修改");
  EXPECT_EQ(Text("SELECT CONCAT_WS(' ', f_name, is_show, f_width) FROM fieldshow WHERE id = 11"),
            "合同编号 1 140");
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_oper_log"), 0);
  // Sending the present title is no rename, so the lock on the title does not stand in the way of
  // the other settings.
  edit["newName"] = "合同编号";
  ASSERT_EQ(admin_.Put("/api/system/custom", edit)["code"], 200);
  EXPECT_EQ(Text("SELECT CONCAT_WS(' ', f_name, is_show, f_width) FROM fieldshow WHERE id = 11"),
            "合同编号 0 99");

  // A free column's new title skips namesakes whose titles are fixed.
  ASSERT_EQ(
      admin_.Put(
          "/api/system/custom",
          {{"id", 22}, {"fieldName", "name"}, {"isShow", true}, {"newName", "员工姓名"}})["code"],
      200);
  EXPECT_EQ(Text("SELECT f_name FROM fieldshow WHERE id = 22"), "员工姓名");
  // Rows 3 and 22 share the field name "name". Row 3 has is_modify 0, so the rename passes over it
  // without failing the request.
  EXPECT_EQ(Text("SELECT f_name FROM fieldshow WHERE id = 3"), "姓名");
}

TEST_F(Columns, EditWithoutNewTitleKeepsTitlesAndStillLogs) {
  ASSERT_EQ(admin_.Put("/api/system/custom", {{"id", 20},
                                              {"fieldName", "department"},
                                              {"isShow", false},
                                              {"oldName", "部门X"}})["code"],
            200);
  // A missing newName means no rename, not an empty title: the show flag goes to 0 and 部门X stays.
  // The log line still has the rename form, with empty second brackets.
  EXPECT_EQ(Text("SELECT CONCAT(f_name, ' ', is_show) FROM fieldshow WHERE id = 20"), "部门X 0");
  EXPECT_EQ(LastOperLog(), "字段显示名称[部门X]修改为[]|2");

  // A missing row changes nothing and is no error.
  EXPECT_EQ(admin_.Put("/api/system/custom", {{"id", 999}, {"isShow", false}})["code"], 200);
  EXPECT_EQ(admin_.Put("/api/system/custom", {{"id", "ten"}})["code"], 500);
}

TEST_F(Columns, RestoreOneTakesTheMasterDefaultWhenItHasOne) {
  // Gives the master row a title unlike its default, so that restoring row 2 shows the default is
  // read from old_name and not from the present title.
  kvtest::Env::Get().Sql("UPDATE fieldshow SET f_name = '部' WHERE id = 2");
  // Row 22 takes 姓名, the default of the baseinfo row for the same field, over its own default 人员.
  // Row 21 has no baseinfo namesake and falls back to its own. Row 2 is the baseinfo row itself.
  for (auto [id, title] :
       {std::pair{22, "姓名"}, std::pair{21, "请假类型"}, std::pair{2, "部门"}}) {
    json r =
        admin_.Put("/api/system/custom/resotreCustomField", {{"id", id}, {"fName", "ignored"}});
    ASSERT_EQ(r["code"], 200) << id << r.dump();
    EXPECT_EQ(Text("SELECT f_name FROM fieldshow WHERE id = " + std::to_string(id)), title) << id;
  }
  // Only the one row: the leave department keeps its edited title.
  EXPECT_EQ(Text("SELECT f_name FROM fieldshow WHERE id = 20"), "部门X");
  EXPECT_EQ(LastOperLog(), "恢复自定义项目名称为默认值|2");

  json missing = admin_.Put("/api/system/custom/resotreCustomField", {{"id", 999}});
  EXPECT_EQ(missing["code"], 500);
  EXPECT_EQ(missing["msg"], "record not found");
}

TEST_F(Columns, RestoreAllResetsTheMasterAndItsNamesakes) {
  kvtest::Env::Get().Sql(
      "UPDATE fieldshow SET f_name = '部' WHERE id = 2;"
      "UPDATE fieldshow SET f_name = '状态' WHERE id = 12;");
  // An id of 0 and no id at all both mean the whole table. The second pass runs on rows already
  // restored and must leave the same titles.
  for (const json& body : {json{{"id", 0}}, json::object()}) {
    ASSERT_EQ(admin_.Put("/api/system/custom/resotreCustomField", body)["code"], 200);
    // Rows 2, 20 and 22 are back at the baseinfo defaults. Rows 12 and 21 keep 状态 and 类型:
    // restoring all reaches fields that baseinfo has, whereas restoring row 21 by its id uses its
    // own default.
    EXPECT_EQ(Titles(),
              "1=编号,2=部门,3=姓名,10=部门,11=合同编号,12=状态,13=基本工资,"
              "20=部门,21=类型,22=姓名");
  }
}

TEST_F(Columns, RestoreAllFailsWholeOnAmbiguousMasterRows) {
  kvtest::Env::Get().Sql(
      "UPDATE fieldshow SET f_name = '部' WHERE id = 2;"
      "INSERT INTO fieldshow (id, t_name, field_name, f_name, old_name, is_modify) "
      "VALUES (4, 'baseinfo', 'department', '部门2', '部门2', 1);");
  std::string before = Titles();
  // A negative id means the whole table too.
  json r = admin_.Put("/api/system/custom/resotreCustomField", {{"id", -3}});
  EXPECT_EQ(r["code"], 500);
  // 1242 is the server's error for a subquery that returns more than one row, here caused by the
  // second baseinfo row for department.
  EXPECT_NE(r["msg"].get<std::string>().find("1242"), std::string::npos) << r.dump();
  // Row 2 keeps its edited 部 and row 22 its 员工: no part of the restore survives the failure.
  EXPECT_EQ(Titles(), before);
}

TEST_F(Columns, MovesAreStepsOfOne) {
  auto move = [&](const std::string& type, json current, json other) {
    json body = {{"upType", type}, {"currentColumn", current}};
    // The neighbour goes under a key that depends on the direction: previousColumn for up,
    // nextColumn for down.
    body[type == "up" ? "previousColumn" : "nextColumn"] = other;
    return admin_.Put("/api/system/custom/updateFieldIndex", body);
  };
  auto col = [](json id, const char* table) { return json{{"id", id}, {"tName", table}}; };
  // A move takes one from the place of one row and adds one to the other; it does not swap them.
  // Starting at 7 and 5, up gives 6 and 6, and from 0 and 0 it gives -1 and 1, so neither gaps nor
  // a lower limit are considered. Adjacent places such as 5 and 4 come out as a swap.
  struct Case {
    const char* type;
    int current, other;  // starting index_id of rows 12 and 13
    int currentAfter, otherAfter;
  } cases[] = {{"up", 5, 4, 4, 5},
               {"up", 7, 5, 6, 6},
               {"up", 5, 5, 4, 6},
               {"down", 4, 5, 5, 4},
               {"up", 0, 0, -1, 1}};
  for (const auto& k : cases) {
    kvtest::Env::Get().Sql("UPDATE fieldshow SET index_id = " + std::to_string(k.current) +
                           " WHERE id = 12; UPDATE fieldshow SET index_id = " +
                           std::to_string(k.other) + " WHERE id = 13;");
    json r = move(k.type, col(12, "contracts"), col(13, "contracts"));
    ASSERT_EQ(r["code"], 200) << r.dump();
    EXPECT_EQ(Text("SELECT CONCAT(index_id) FROM fieldshow WHERE id = 12"),
              std::to_string(k.currentAfter));
    EXPECT_EQ(Text("SELECT CONCAT(index_id) FROM fieldshow WHERE id = 13"),
              std::to_string(k.otherAfter));
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_oper_log"), 0);

  // A fraction is cut off; a pair of id and table that names no row changes nothing.
  kvtest::Env::Get().Sql(kColumns);
  // 12.9 is read as row 12, which goes from 5 to 4. Row 21 belongs to leave, so with the table
  // contracts it matches nothing and stays at 2, and the call still succeeds.
  ASSERT_EQ(move("up", col(12.9, "contracts"), col(21, "contracts"))["code"], 200);
  EXPECT_EQ(Places(), "1=1,2=3,3=2,10=1,11=2,12=4,13=4,20=1,21=2,22=3");
}

TEST_F(Columns, MalformedMovesChangeNothing) {
  std::string before = Places();
  auto col = [](json id, json table) { return json{{"id", id}, {"tName", table}}; };
  const std::string fmt = "列数据格式错误：缺少 id 或 tName";
  // Checks run in order: upType first, then the presence of both columns as objects, then the id
  // and table in them. The message for a missing column names the neighbour that fits the
  // direction, which is why a down move with previousColumn is refused. An id given as text, a
  // table given as a number and an id like 1e300, too large for an integer, count as missing.
  struct Case {
    json body;
    std::string msg;
  } cases[] = {
      {json::object(), "缺少 upType 参数"},
      {{{"upType", 1}}, "缺少 upType 参数"},
      {{{"upType", "sideways"}}, "无效的 upType 值: sideways"},
      {{{"upType", ""}}, "无效的 upType 值: "},
      {{{"upType", "up"}, {"currentColumn", col(12, "contracts")}},
       "参数格式错误：缺少 currentColumn 或 previousColumn"},
      {{{"upType", "down"},
        {"currentColumn", col(12, "contracts")},
        {"previousColumn", col(13, "contracts")}},
       "参数格式错误：缺少 currentColumn 或 nextColumn"},
      {{{"upType", "up"},
        {"currentColumn", json::array({12})},
        {"previousColumn", col(13, "contracts")}},
       "参数格式错误：缺少 currentColumn 或 previousColumn"},
      // The first step succeeds, the second is malformed: both roll back.
      {{{"upType", "up"},
        {"currentColumn", col(12, "contracts")},
        {"previousColumn", col("13", "contracts")}},
       fmt},
      {{{"upType", "down"}, {"currentColumn", col(12, 7)}, {"nextColumn", col(13, "contracts")}},
       fmt},
      {{{"upType", "down"},
        {"currentColumn", json{{"tName", "contracts"}}},
        {"nextColumn", col(13, "contracts")}},
       fmt},
      {{{"upType", "down"},
        {"currentColumn", col(1e300, "contracts")},
        {"nextColumn", col(13, "contracts")}},
       fmt},
  };
  for (const auto& k : cases) {
    json r = admin_.Put("/api/system/custom/updateFieldIndex", k.body);
    EXPECT_EQ(r["code"], 500) << k.body.dump();
    EXPECT_EQ(r["msg"], k.msg) << k.body.dump();
  }
  EXPECT_EQ(admin_.PutRaw("/api/system/custom/updateFieldIndex", "{not json")["code"], 500);
  // One comparison after all cases is enough, since none may change a place. A first step left in
  // place would show as 12=4 instead of 12=5.
  EXPECT_EQ(Places(), before);
}

// The rows an installation starts with.
TEST(ColumnSeed, EveryRecordTableHasItsColumnsWithImportTitlesFixed) {
  // The tests above fill fieldshow with rows of their own, so the installation's rows must be
  // restored before they are examined.
  kvtest::Env::Get().ResetDatabase();
  const std::map<std::string, std::vector<std::string>> required = {
      {"baseinfo", {"编号", "姓名"}},
      {"transferInfo", {"编号"}},
      {"resignInfo", {"编号"}},
      {"contracts",
       {"编号", "合同编号", "签订日期", "生效日期", "到期日期", "合同类型", "基本工资",
        "试用期开始日期", "试用期结束日期", "特别条款"}},
      {"certificate", {"编号", "证件名称"}},
      {"leave", {"编号", "起始时间", "结束时间"}},
      {"occupationInjury", {"编号", "受伤时间", "受伤地点", "事故简述"}},
      {"partyFee", {"编号", "缴费周期起始日", "缴费周期截止日", "缴费金额", "缴费日期"}},
      {"positionDetails", {"编号", "岗位名称", "岗位起始时间"}},
      {"training", {"培训编号", "培训名称"}},
  };
  // The places are proved gapless by three facts together: the lowest is 1, the highest equals the
  // row count and no place repeats. Places 1, 2, 4 fail, for example, because 4 is not 3.
  for (const auto& [table, titles] : required) {
    std::string t = "t_name = '" + table + "'";
    EXPECT_GT(Count("SELECT COUNT(*) FROM fieldshow WHERE " + t), 0) << table;
    for (const auto& title : titles) {
      EXPECT_EQ(Count("SELECT COUNT(*) FROM fieldshow WHERE " + t + " AND f_name = '" + title +
                      "' AND old_name = f_name AND is_modify = 0"),
                1)
          << table << " " << title;
    }
    // Titles map back to one field each, and places run 1..n.
    EXPECT_EQ(
        Count("SELECT COUNT(DISTINCT f_name) = COUNT(*) AND COUNT(DISTINCT field_name) = COUNT(*) "
              "AND MIN(index_id) = 1 AND MAX(index_id) = COUNT(*) AND COUNT(DISTINCT index_id) = "
              "COUNT(*) "
              "FROM fieldshow WHERE " +
              t),
        1)
        << table;
  }
  // Together with the count above, this fixes the set of tables at the ten in the map, so a new
  // table has to be entered in both.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM fieldshow WHERE t_name NOT IN ('baseinfo','transferInfo',"
                  "'resignInfo','contracts','certificate','leave','occupationInjury','partyFee',"
                  "'positionDetails','training')"),
            0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM fieldshow WHERE f_name <> old_name OR f_name = ''"), 0);
  // A restore gives namesakes the personnel record's default: they carry it already.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM fieldshow f JOIN fieldshow b ON b.t_name = 'baseinfo' "
                  "AND b.field_name = f.field_name WHERE f.old_name <> b.old_name"),
            0);

  // The personnel record: one row per field of the record, under its JSON key.
  std::set<std::string> fields;
  for (auto& f :
       kv::dal::Pluck(kv::dal::DB(), "SELECT field_name FROM fieldshow WHERE t_name = 'baseinfo'"))
    fields.insert(f);
  // A field added to or dropped from the seed must be followed here, because the two sets have to
  // be equal both ways.
  std::set<std::string> expected = {
      "id",        "bid",           "name",         "cym",
      "sex",       "nation",        "birthDate",    "nativePlace",
      "political", "politicalDate", "marriage",     "address",
      "hukou",     "educational",   "major",        "school",
      "bysj",      "codeId",        "mobile",       "interest",
      "jiankang",  "jobDate",       "gl",           "employDate",
      "bdwgl",     "hksfgk",        "hkgksj",       "hkqcsj",
      "trade",     "department",    "professional", "professionalDate",
      "position",  "positionDate",  "jobtitle",     "zzdjqk",
      "ndkhqk",    "gongzi",        "grjl",         "jtcy",
      "xljy",      "jckh",          "gzjl",         "dah",
      "avatar",    "sflz",          "createBy",     "createTime",
      "updateBy",  "updateTime"};
  EXPECT_EQ(fields, expected);

  EXPECT_EQ(Text("SELECT CONCAT(dept_id, ' ', parent_id, ' ', dept_name) FROM department_set"),
            "100 0 部门列表");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM baseset"), 1);
}

}  // namespace
