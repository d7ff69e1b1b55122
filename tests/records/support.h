#pragma once
// Shared by the record-kind tests: one server for the binary, the kinds' tables emptied before
// each case, the display settings restored, people in the master table, and the kinds' own
// sample bodies for the contract suite that runs over every kind (training, position history,
// leave, work injuries, party fees).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/api_support.h"
#include "support/workbook.h"

namespace rkt {

using nlohmann::json;
using Strings = std::vector<std::string>;

// A master record; returns its id.
std::int64_t AddPerson(const std::string& bid, const std::string& name = "某人",
                       bool resigned = false, const std::string& employDate = "",
                       const std::string& jobtitle = "");

class RecordsTest : public kvtest::ServerTest {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;

  static kvtest::Api Admin() { return As(1, "admin"); }
  // A signed-in user without roles.
  static kvtest::Api Clerk() { return As(2, "clerk"); }

  // The export as bytes (empty when the reply is no workbook) with the JSON reply otherwise.
  static std::string Export(const kvtest::Api& api, const std::string& kind,
                            const httplib::Params& form, json* reply = nullptr);
  // The cells of every row of an exported workbook, row 1 first, padded to the header's width.
  static std::vector<Strings> Rows(const std::string& bytes);
  // An import of a workbook made by openpyxl from rows (row 1 the header).
  static json Import(const std::string& kind, const json& rows);

  // Sets a display setting's visibility or title.
  static void Setting(const std::string& table, const std::string& field, bool shown,
                      const std::string& title = "");
};

// The kinds under the contract suite: each gives its paths, its table, a text filter key, a
// date field and the bodies and import rows the suite needs.
struct TrainingKind {
  static constexpr const char* kKey = "training";
  static constexpr const char* kCap = "Training";
  static constexpr const char* kTable = "training";
  static constexpr const char* kTextKey = "trainingId";
  static constexpr const char* kDateKey = "startTime";
  static constexpr const char* kDateTitle = "开始时间";
  static constexpr const char* kClearedKey = "trainingLocation";  // a column the update writes
  // Settings rows hidden in the data export.
  static Strings HiddenFields() { return {"id", "trainingContent"}; }
  static Strings RedTitles() { return {"培训编号", "培训名称"}; }
  static Strings RequiredTitles() { return {"培训编号", "培训名称"}; }
  // Shown columns the template leaves out (the import derives them).
  static Strings TemplateExcluded() { return {}; }

  static constexpr bool kDateRequired = false;
  static json Body(const std::string& key, const std::string& date = "") {
    json b = {{"trainingId", key}, {"trainingName", "培训" + key}, {"trainingLocation", "北京"}};
    if (!date.empty()) b["startTime"] = date;
    return b;
  }
  static void Prepare(const std::string&) {}  // nothing: a training names no person
  // A header and a full import row of a key.
  static Strings Header() { return {"培训编号", "培训名称", "开始时间"}; }
  static json Row(const std::string& key, const json& date = "2026-01-05") {
    return json::array({key, "培训" + key, date});
  }
  // A row the kind refuses after its required cells are there (a stored number), and the
  // message for row n.
  static json RefusedRow();
  static std::string RefusedMessage(int row);
  static std::string EmptyKeyMessage(int row) {
    return "第 " + std::to_string(row) + " 行的培训编号为空！";
  }
};

struct PositionKind {
  static constexpr const char* kKey = "positionDetails";
  static constexpr const char* kCap = "PositionDetails";
  static constexpr const char* kTable = "position_details";
  static constexpr const char* kTextKey = "bid";
  static constexpr const char* kDateKey = "positionStartTime";
  static constexpr const char* kDateTitle = "岗位起始时间";
  static constexpr const char* kClearedKey = "positionCategory";
  static Strings HiddenFields() { return {"id", "employDate", "remarks"}; }
  static Strings RedTitles() { return {"编号", "岗位名称", "岗位起始时间"}; }
  static Strings RequiredTitles() { return {"编号", "岗位名称", "岗位起始时间"}; }
  static Strings TemplateExcluded() { return {}; }

  // The start is required: a body without a date of its own starts far after every tested range.
  static constexpr bool kDateRequired = true;
  static json Body(const std::string& key, const std::string& date = "") {
    json b = {{"bid", key}, {"positionName", "岗位" + key}, {"positionCategory", "技术类"}};
    b["positionStartTime"] = date.empty() ? std::string("2030-06-30") : date;
    return b;
  }
  // The import needs an active person with the number.
  static void Prepare(const std::string& key) { AddPerson(key); }
  static Strings Header() { return {"编号", "岗位名称", "岗位起始时间"}; }
  static json Row(const std::string& key, const json& date = "2026-01-05") {
    return json::array({key, "岗位" + key, date});
  }
  static json RefusedRow() { return json::array({"NOPE", "岗位", "2026-01-05"}); }
  static std::string RefusedMessage(int row) {
    return "第 " + std::to_string(row) + " 行的编号 NOPE 在基础档案数据中不存在！";
  }
  static std::string EmptyKeyMessage(int row) {
    return "第 " + std::to_string(row) + " 行的编号为空！";
  }
};

// The per-person kinds of their own pages share the person's number as their text key and
// its refusals.
struct PersonKeyed {
  static constexpr const char* kTextKey = "bid";
  // The import needs an active person with the number.
  static void Prepare(const std::string& key) { AddPerson(key); }
  static std::string RefusedMessage(int row) {
    return "第 " + std::to_string(row) + " 行的编号 NOPE 在基础档案数据中不存在！";
  }
  static std::string EmptyKeyMessage(int row) {
    return "第 " + std::to_string(row) + " 行的编号为空！";
  }
};

struct LeaveKind : PersonKeyed {
  static constexpr const char* kKey = "leave";
  static constexpr const char* kCap = "Leave";
  static constexpr const char* kTable = "leave_manage";
  static constexpr const char* kDateKey = "leaveStartDate";
  static constexpr const char* kDateTitle = "起始时间";
  static constexpr const char* kClearedKey = "leaveReason";
  static Strings RedTitles() { return {"编号", "起始时间", "结束时间"}; }
  static Strings RequiredTitles() { return {"编号", "起始时间", "结束时间"}; }
  // The day count is the import's to work out.
  static Strings TemplateExcluded() { return {"请假天数"}; }

  // Both ends are required; the end lies after every start tested.
  static constexpr bool kDateRequired = true;
  static json Body(const std::string& key, const std::string& date = "") {
    return {{"bid", key},
            {"leaveStartDate", date.empty() ? std::string("2030-06-30") : date},
            {"leaveEndDate", "2030-12-31"},
            {"leaveReason", "事假" + key}};
  }
  static Strings Header() { return {"编号", "起始时间", "结束时间"}; }
  static json Row(const std::string& key, const json& date = "2026-01-05") {
    return json::array({key, date, "2026-12-31"});
  }
  static json RefusedRow() { return json::array({"NOPE", "2026-01-05", "2026-12-31"}); }
};

struct InjuryKind : PersonKeyed {
  static constexpr const char* kKey = "occupationInjury";
  static constexpr const char* kCap = "OccupationInjury";
  static constexpr const char* kTable = "occupation_injury";
  // The injury's own time has a range of its own (to the end of its day); the common frame's
  // date ranges are the other dates.
  static constexpr const char* kDateKey = "startDate";
  static constexpr const char* kDateTitle = "停工留薪开始日期";
  static constexpr const char* kClearedKey = "injuryLocation";
  static Strings RedTitles() { return {"编号", "受伤时间", "受伤地点", "事故简述"}; }
  static Strings RequiredTitles() { return {"编号", "受伤时间", "受伤地点", "事故简述"}; }
  static Strings TemplateExcluded() { return {}; }

  static constexpr bool kDateRequired = false;
  static json Body(const std::string& key, const std::string& date = "") {
    json b = {{"bid", key},
              {"injuryDate", "2026-03-01 08:00:00"},
              {"injuryPlace", "车间"},
              {"accidentSummary", "扭伤"},
              {"injuryLocation", "脚踝"}};
    if (!date.empty()) b["startDate"] = date;
    return b;
  }
  static Strings Header() { return {"编号", "受伤时间", "受伤地点", "事故简述", "停工留薪开始日期"}; }
  static json Row(const std::string& key, const json& date = "2026-01-05") {
    return json::array({key, "2026-03-01 08:00:00", "车间", "扭伤", date});
  }
  static json RefusedRow() {
    return json::array({"NOPE", "2026-03-01 08:00:00", "车间", "扭伤", "2026-01-05"});
  }
};

struct PartyFeeKind : PersonKeyed {
  static constexpr const char* kKey = "partyFee";
  static constexpr const char* kCap = "PartyFee";
  static constexpr const char* kTable = "party_fee_records";
  static constexpr const char* kDateKey = "paymentDate";
  static constexpr const char* kDateTitle = "缴费日期";
  static constexpr const char* kClearedKey = "remarks";
  static Strings RedTitles() { return {"编号", "缴费周期起始日", "缴费周期截止日", "缴费金额", "缴费日期"}; }
  static Strings RequiredTitles() {
    return {"编号", "缴费周期起始日", "缴费周期截止日", "缴费金额", "缴费日期"};
  }
  static Strings TemplateExcluded() { return {}; }

  // The payment day is required: a body without a date of its own pays far after every range.
  static constexpr bool kDateRequired = true;
  static json Body(const std::string& key, const std::string& date = "") {
    return {{"bid", key},
            {"feeStartDate", "2025-01-01"},
            {"feeEndDate", "2025-12-31"},
            {"amountPaid", "100"},
            {"paymentDate", date.empty() ? std::string("2030-06-30") : date},
            {"remarks", "备注" + key}};
  }
  static Strings Header() { return {"编号", "缴费周期起始日", "缴费周期截止日", "缴费金额", "缴费日期"}; }
  static json Row(const std::string& key, const json& date = "2026-01-05") {
    return json::array({key, "2026-01-01", "2026-12-31", "100", date});
  }
  static json RefusedRow() {
    return json::array({"NOPE", "2026-01-01", "2026-12-31", "100", "2026-01-05"});
  }
};

}  // namespace rkt
