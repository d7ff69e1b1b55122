// Creates and updates refuse what the kind's own import refuses, with the import's message
// without its row, and store nothing then: every kind against an empty body, a body that lacks
// one required value and a body with a date that does not read.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/api_support.h"

namespace {

using kvtest::Count;
using nlohmann::json;

// Sends incomplete or malformed bodies to the create and update routes of many record kinds and
// checks that each is refused with code 500, with neither the kind's table nor the operation log
// growing. Cases lists the requests, most of them built from one complete body per kind, with
// Without dropping a key or With replacing one. A second test posts those complete bodies
// unchanged to show that they are accepted. The fixture keeps person R1 in baseinfo during each
// test, because the bodies for the other kinds that name a person refer to it.
class RowRulesTest : public kvtest::ServerTest {
 protected:
  void SetUp() override {
    kvtest::Env::Get().Sql("INSERT INTO baseinfo (bid, name, sflz) VALUES ('R1', '甲', 0)");
  }
  // Takes away R1 alone, so that the next SetUp does not add it a second time.
  void TearDown() override { kvtest::Env::Get().Sql("DELETE FROM baseinfo WHERE bid = 'R1'"); }
};

struct Case {
  // Only a label for the failure output; it has no effect on the request.
  const char* kind;
  // Only "PUT" is told apart; any other text is sent as a POST.
  const char* method;
  const char* path;
  json body;
  // The table whose row count must stay the same. It is put into the SQL text between backticks,
  // so it has to be a plain table name.
  const char* table;
  const char* message;  // "" = refused with the binder's text
};

// A complete body less one key, or with one key replaced.
json Without(json body, const char* key) {
  // The body is a copy, so the shared constants stay complete for the other cases. Erasing a key
  // that is not there does nothing, so a misspelled key would send the complete body and the case
  // would fail as accepted.
  body.erase(key);
  return body;
}
json With(json body, const char* key, json value) {
  // Also works on a copy. A key the body does not have is added, not refused, so the spelling must
  // match: With(kPerson, "name", "  ") replaces the name and keeps bid and birthDate.
  body[key] = std::move(value);
  return body;
}

// Uses R9 and not R1, since this body creates a person and R1 is already in the table.
const json kPerson = {{"bid", "R9"}, {"name", "乙"}, {"birthDate", "1990-01-02"}};
// Names R1, so only the cases that replace bid with NOPE, which the fixture does not insert, meet
// the check for an unknown person.
const json kLeave = {{"bid", "R1"}, {"leaveStartDate", "2026-04-01"}, {"leaveEndDate", "2026-04-03"}};
// Has no bid: a training is identified by its own trainingId, which is also the value an empty
// body is told it lacks.
const json kTraining = {{"trainingId", "T1"}, {"trainingName", "入职培训"}, {"startTime", "2026-04-01"}};
const json kFee = {{"bid", "R1"},
                   {"feeStartDate", "2026-01-01"},
                   {"feeEndDate", "2026-03-31"},
                   {"amountPaid", 30},
                   {"paymentDate", "2026-04-01"}};
// The dates run in order from signing to effect to expiry, so a case that changes one key has only
// that fault.
const json kContract = {{"bid", "R1"},
                        {"contractNumber", "HT-9"},
                        {"signDate", "2026-01-01"},
                        {"effectiveDate", "2026-01-02"},
                        {"expiryDate", "2027-01-01"}};
const json kCertificate = {{"bid", "R1"}, {"cName", "电工证"}, {"startDate", "2026-01-01"}};
// The injury date carries a time of day, unlike the dates in the other bodies.
const json kInjury = {{"bid", "R1"},
                      {"injuryDate", "2026-01-01 08:00:00"},
                      {"injuryPlace", "车间"},
                      {"accidentSummary", "扭伤"}};
const json kPosition = {{"bid", "R1"}, {"positionName", "会计"}, {"positionStartTime", "2026-01-01"}};

// An empty body lacks every required value but is answered with a single message, so these rows
// also fix which check comes first: an empty contract reports the missing 编号, not the contract
// number. Blank text counts as missing. The bad dates fail in different ways: 2026-04-31 has the
// right shape but April ends on the 30th, while 昨天 is no date at all. The message for an unknown
// person differs by kind; leave and transfer repeat the bid, and contracts do not.
std::vector<Case> Cases() {
  return {
      {"person, empty", "POST", "/api/rsda/baseinfo/addBaseInfo", json::object(), "baseinfo", "编号不能为空"},
      {"person, no name", "POST", "/api/rsda/baseinfo/addBaseInfo", Without(kPerson, "name"), "baseinfo", "姓名不能为空"},
      {"person, blank name", "POST", "/api/rsda/baseinfo/addBaseInfo", With(kPerson, "name", "  "), "baseinfo", "姓名不能为空"},
      {"person, bad date", "POST", "/api/rsda/baseinfo/addBaseInfo", With(kPerson, "birthDate", "1990-13-40"), "baseinfo", ""},
      {"person update, empty", "PUT", "/api/rsda/baseinfo/updateBaseInfo", json::object(), "baseinfo", "编号不能为空"},
      {"nation, empty", "POST", "/api/baseset/nation/addNation", json::object(), "nation_set", "民族类型不能为空"},
      {"nation, blank", "POST", "/api/baseset/nation/addNation", {{"nation", " "}}, "nation_set", "民族类型不能为空"},
      {"role, empty", "POST", "/api/system/role", json::object(), "sys_role", "角色名称不能为空"},
      {"menu, empty", "POST", "/api/system/menu", json::object(), "sys_menu", "菜单名称不能为空"},
      {"menu, no type", "POST", "/api/system/menu", {{"menuName", "新菜单"}, {"parentId", 0}}, "sys_menu", "菜单类型不能为空"},
      {"notice, empty", "POST", "/api/system/annountcement/addAnnountCement", json::object(), "sys_annountcement", "标题不能为空"},
      {"transfer, empty", "POST", "/api/rsda/baseinfo/transfer", json::object(), "info_transfer", "编号不能为空"},
      {"transfer, unknown person", "POST", "/api/rsda/baseinfo/transfer", {{"bid", "NOPE"}}, "info_transfer", "编号 NOPE 在基础档案数据中不存在！"},
      {"resign, empty", "POST", "/api/rsda/baseinfo/resign", json::object(), "info_resign", "编号不能为空"},
      {"contract, empty", "POST", "/api/rsda/labor/addLabors", json::object(), "contracts", "编号不能为空"},
      {"contract, no number", "POST", "/api/rsda/labor/addLabors", Without(kContract, "contractNumber"), "contracts", "合同编号不能为空"},
      {"contract, no expiry", "POST", "/api/rsda/labor/addLabors", Without(kContract, "expiryDate"), "contracts", "到期日期不能为空"},
      {"contract, unknown person", "POST", "/api/rsda/labor/addLabors", With(kContract, "bid", "NOPE"), "contracts", "编号在基础档案数据表中不存在！"},
      {"contract, bad date", "POST", "/api/rsda/labor/addLabors", With(kContract, "signDate", "2026-02-30x"), "contracts", ""},
      {"certificate, empty", "POST", "/api/rsda/certificate/addCertificate", json::object(), "certificate", "编号不能为空"},
      {"certificate, no name", "POST", "/api/rsda/certificate/addCertificate", Without(kCertificate, "cName"), "certificate", "证件名称不能为空"},
      {"certificate, bad date", "POST", "/api/rsda/certificate/addCertificate", With(kCertificate, "startDate", "昨天"), "certificate", ""},
      {"leave, empty", "POST", "/api/rsda/leave/addLeave", json::object(), "leave_manage", "编号不能为空"},
      {"leave, no end", "POST", "/api/rsda/leave/addLeave", Without(kLeave, "leaveEndDate"), "leave_manage", "结束时间不能为空"},
      {"leave, unknown person", "POST", "/api/rsda/leave/addLeave", With(kLeave, "bid", "NOPE"), "leave_manage", "编号 NOPE 在基础档案数据中不存在！"},
      {"leave, bad date", "POST", "/api/rsda/leave/addLeave", With(kLeave, "leaveStartDate", "2026/99/01"), "leave_manage", ""},
      {"training, empty", "POST", "/api/rsda/training/addTraining", json::object(), "training", "培训编号不能为空"},
      {"training, no name", "POST", "/api/rsda/training/addTraining", Without(kTraining, "trainingName"), "training", "培训名称不能为空"},
      {"training, bad date", "POST", "/api/rsda/training/addTraining", With(kTraining, "startTime", "x"), "training", ""},
      {"party fee, empty", "POST", "/api/rsda/partyFee/addPartyFee", json::object(), "party_fee_records", "编号不能为空"},
      {"party fee, no start", "POST", "/api/rsda/partyFee/addPartyFee", Without(kFee, "feeStartDate"), "party_fee_records", "缴费周期起始日不能为空"},
      {"party fee, bad date", "POST", "/api/rsda/partyFee/addPartyFee", With(kFee, "paymentDate", "2026-04-31"), "party_fee_records", ""},
      {"injury, empty", "POST", "/api/rsda/occupationInjury/addOccupationInjury", json::object(), "occupation_injury", "编号不能为空"},
      {"injury, no place", "POST", "/api/rsda/occupationInjury/addOccupationInjury", Without(kInjury, "injuryPlace"), "occupation_injury", "受伤地不能为空"},
      {"position, empty", "POST", "/api/rsda/positionDetails/addPositionDetails", json::object(), "position_details", "编号不能为空"},
      {"position, no name", "POST", "/api/rsda/positionDetails/addPositionDetails", Without(kPosition, "positionName"), "position_details", "岗位名称不能为空"},
      {"position, bad date", "POST", "/api/rsda/positionDetails/addPositionDetails", With(kPosition, "positionStartTime", "2026-1-1-1"), "position_details", ""},
  };
}

TEST_F(RowRulesTest, RefusedBodiesStoreNothing) {
  auto admin = As(1, "admin");
  for (const auto& c : Cases()) {
    // Adds the label to any failure in this pass, as the checks below are the same for all cases.
    SCOPED_TRACE(c.kind);
    const std::string count = std::string("SELECT COUNT(*) FROM `") + c.table + "`";
    // Counted anew for each case and compared as a difference, since the tables need not be empty:
    // baseinfo already holds R1.
    const std::int64_t before = Count(count);
    const std::int64_t logs = Count("SELECT COUNT(*) FROM sys_oper_log");
    json reply = std::string(c.method) == "PUT" ? admin.Put(c.path, c.body) : admin.Post(c.path, c.body);
    EXPECT_EQ(reply["code"], 500) << reply.dump();
    // With an empty message, only the code and the two counts are checked, because the binder's
    // wording for an unreadable date is not fixed here.
    if (*c.message) EXPECT_EQ(reply["msg"], c.message);
    EXPECT_EQ(Count(count), before) << "nothing stored";
    // A refused request must not be recorded as an operation either.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_oper_log"), logs) << "no log row";
  }
}

// The complete bodies the cases take one value from are stored: the refusals above come from
// the missing value, not from the rest of the body.
TEST_F(RowRulesTest, CompleteBodiesAreStored) {
  auto admin = As(1, "admin");
  // Holds each complete body that Cases alters, once. Kinds tested only with short bodies written
  // in place, such as nation or menu, have no entry.
  const std::vector<std::pair<const char*, json>> complete = {
      {"/api/rsda/baseinfo/addBaseInfo", kPerson},
      {"/api/rsda/labor/addLabors", kContract},
      {"/api/rsda/certificate/addCertificate", kCertificate},
      {"/api/rsda/leave/addLeave", kLeave},
      {"/api/rsda/training/addTraining", kTraining},
      {"/api/rsda/partyFee/addPartyFee", kFee},
      {"/api/rsda/occupationInjury/addOccupationInjury", kInjury},
      {"/api/rsda/positionDetails/addPositionDetails", kPosition},
  };
  for (const auto& [path, body] : complete) {
    SCOPED_TRACE(path);
    // EXPECT lets the loop go on, so one run shows every route that refuses its complete body.
    EXPECT_EQ(admin.Post(path, body)["code"], 200);
  }
}

}  // namespace
