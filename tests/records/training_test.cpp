// Training records: the training number as the business key (create, update, import, two
// writers at once, the workbook's own rows), exact comparison of numbers, and the titles.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/service/rsda/training_kind.h"
#include "records/support.h"

namespace rkt {
namespace {

// The tests compare the reply of the HTTP call with what the table and the operation log then
// hold. Lists such as the one expected from Numbers() are complete, so a test relies on starting
// with an empty training table.
class TrainingTest : public RecordsTest {
 protected:
  static json Add(const json& body) { return Admin().Post("/api/rsda/training/addTraining", body); }
  static json Put(const json& body) { return Admin().Put("/api/rsda/training/updateTraining", body); }
  static std::int64_t IdOf(const std::string& number) {
    return kvtest::Count("SELECT id FROM training WHERE training_id = '" + number + "'");
  }
  // Ordered by id, so the list shows creation order and an updated row keeps its place.
  static Strings Numbers() {
    return kvtest::Texts("SELECT training_id FROM training ORDER BY id");
  }
};

TEST_F(TrainingTest, CreateRefusesATakenNumberComparedExactly) {
  ASSERT_EQ(Add({{"trainingId", "AB"}, {"trainingName", "安全"}})["code"], 200);
  EXPECT_EQ(kvtest::LastOperLog(), "新增培训记录[安全]|1");

  auto refused = Add({{"trainingId", "AB"}, {"trainingName", "又一次"}});
  EXPECT_EQ(refused["code"], 500);
  EXPECT_EQ(refused["msg"], "新增培训信息失败！该培训编号：AB已经存在！");
  EXPECT_EQ(kvtest::LastOperLog(), "新增培训记录[安全]|1");

  // Case and trailing blanks make other numbers.
  EXPECT_EQ(Add({{"trainingId", "ab"}, {"trainingName", "小写"}})["code"], 200);
  // A collation that ignores case or pads with blanks would take "ab" and "AB " for "AB" and
  // refuse both.
  EXPECT_EQ(Add({{"trainingId", "AB "}, {"trainingName", "带空格"}})["code"], 200);
  EXPECT_EQ(Numbers(), (Strings{"AB", "ab", "AB "}));

  // The list row is the record alone: no person columns.
  auto row = Admin().Get("/api/rsda/training/list?pageNum=1&pageSize=10")["rows"][0];
  for (const char* key : {"name", "employDate", "department"}) EXPECT_FALSE(row.contains(key)) << key;
  EXPECT_EQ(row.size(), 11u) << row;
}

TEST_F(TrainingTest, UpdateRefusesAnotherRowsNumberWhateverOldTrainingIdSays) {
  ASSERT_EQ(Add({{"trainingId", "T1"}, {"trainingName", "一"}})["code"], 200);
  ASSERT_EQ(Add({{"trainingId", "T2"}, {"trainingName", "二"}})["code"], 200);
  std::int64_t one = IdOf("T1");
  const std::string taken = "修改的培训编号：T2 重复，该编号已经存在！";
  struct Case {
    json body;
    std::string refusal;  // "" = stored
  } cases[] = {
      // A forged oldTrainingId equal to the new number does not skip the check.
      {{{"id", one}, {"trainingId", "T2"}, {"oldTrainingId", "T2"}, {"trainingName", "一"}}, taken},
      {{{"id", one}, {"trainingId", "T2"}, {"oldTrainingId", "T1"}, {"trainingName", "一"}}, taken},
      // Keeping its own number passes with or without oldTrainingId.
      {{{"id", one}, {"trainingId", "T1"}, {"trainingName", "一改"}}, ""},
      {{{"id", one}, {"trainingId", "T1"}, {"oldTrainingId", "T1"}, {"trainingName", "一改"}}, ""},
      // A free number is taken over.
      {{{"id", one}, {"trainingId", "T3"}, {"oldTrainingId", "T1"}, {"trainingName", "三"}}, ""},
  };
  // The cases share one row and run in order. Taking T3 must come last: after it, T1 would be a
  // free number and the two cases that keep it would test something else.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.dump());
    auto reply = Put(c.body);
    if (c.refusal.empty()) {
      EXPECT_EQ(reply["code"], 200) << reply;
      EXPECT_EQ(kvtest::LastOperLog(), "修改培训记录[" + c.body["trainingName"].get<std::string>() + "]|2");
    } else {
      EXPECT_EQ(reply["msg"], c.refusal);
    }
  }
  EXPECT_EQ(Numbers(), (Strings{"T3", "T2"}));
}

TEST_F(TrainingTest, TwoCreatesOfOneNumberAtOnceStoreOne) {
  // One round may miss the overlap, so there are eight, with numbers C0 to C7 so that both writers
  // find theirs free.
  for (int round = 0; round < 8; ++round) {
    const std::string number = "C" + std::to_string(round);
    std::vector<json> replies(2);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) {
      // i is copied because the loop goes on changing it; the rest may be captured by reference
      // since the threads are joined within this round.
      threads.emplace_back([&, i] {
        // Both threads count themselves in and spin until the count is 2, so the two requests
        // start close together. Otherwise the first could finish before the second began.
        ++ready;
        while (ready < 2) std::this_thread::yield();
        replies[i] = Add({{"trainingId", number}, {"trainingName", "并发"}});
      });
    }
    for (auto& t : threads) t.join();
    int ok = 0;
    for (const auto& r : replies) {
      if (r["code"] == 200) {
        ++ok;
      } else {
        // The loser may be stopped by the lookup or by the unique key; either way it must get this
        // text.
        EXPECT_EQ(r["msg"], "新增培训信息失败！该培训编号：" + number + "已经存在！") << r;
      }
    }
    EXPECT_EQ(ok, 1) << number;
    EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM training WHERE training_id = '" + number + "'"), 1);
  }
}

TEST_F(TrainingTest, ImportRefusesStoredAndRepeatedNumbers) {
  ASSERT_EQ(Add({{"trainingId", "OLD"}, {"trainingName", "旧"}})["code"], 200);
  const Strings header = {"培训编号", "培训名称", "培训地点"};
  auto reply = Import("training", json::array({header,
                                               {"N1", "新一", "北京"},
                                               {" OLD ", "旧的", ""},   // trimmed: stored
                                               {"N1", "重复", ""},      // an earlier row's
                                               {"", "", ""},            // blank: skipped
                                               {"", "无编号", ""},
                                               {"N2", "", ""},
                                               {"old", "小写", ""}}));  // another number
  // Row numbers count the header as row 1, so " OLD " is row 3, and the skipped blank row 5 still
  // counts: the row without a number is row 6.
  EXPECT_EQ(reply["msg"],
            "导入失败，共 4 条数据错误：<br/>1、第 3 行的培训编号 OLD 已存在！<br/>2、第 4 行的培训编号 "
            "N1 已存在！<br/>3、第 6 行的培训编号为空！<br/>4、第 7 行的培训名称为空！");
  // One bad row refuses the whole workbook: N1 in row 2 and "old" in row 8 were valid, yet neither
  // is stored.
  EXPECT_EQ(Numbers(), (Strings{"OLD"}));

  reply = Import("training", json::array({header, {"N1", "新一", "北京"}, {"old", "小写", ""}}));
  EXPECT_EQ(reply["msg"], "导入成功，共 2 条数据");
  EXPECT_EQ(kvtest::LastOperLog(), "批量导入培训记录，共 2 条|5");
  EXPECT_EQ(Numbers(), (Strings{"OLD", "N1", "old"}));
  EXPECT_EQ(kvtest::Text("SELECT training_location FROM training WHERE training_id = 'N1'"), "北京");
}

TEST_F(TrainingTest, DeleteTitleNamesTheTrainings) {
  ASSERT_EQ(Add({{"trainingId", "D1"}, {"trainingName", "甲"}})["code"], 200);
  ASSERT_EQ(Add({{"trainingId", "D2"}, {"trainingName", "乙"}})["code"], 200);
  // 777 is an id without a row: the deletion still succeeds, and the title lists just the names
  // that were found.
  const std::string ids = std::to_string(IdOf("D1")) + "," + std::to_string(IdOf("D2")) + ",777";
  ASSERT_EQ(Admin().Delete("/api/rsda/training/" + ids)["code"], 200);
  EXPECT_EQ(kvtest::LastOperLog(), "删除培训记录[甲], [乙]|3");
  EXPECT_EQ(Admin().Delete("/api/rsda/training/777")["code"], 200);
  // With no row found, the title has no brackets at all, but the call is still logged.
  EXPECT_EQ(kvtest::LastOperLog(), "删除培训记录|3");
}

TEST_F(TrainingTest, ExportWidthsAndTemplateRows) {
  std::string tpl = Export(Admin(), "training", {{"isTemplate", "true"}});
  auto rows = Rows(tpl);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], (Strings{"序号", "培训编号", "培训名称", "培训地点", "培训主题", "参训人员",
                              "开始时间", "结束时间", "讲师", "培训成绩", "培训内容"}));
  EXPECT_EQ(rows[1][1], "001");
  EXPECT_EQ(rows[1][6], "2026-04-27");
  EXPECT_EQ(rows[1][7], "2026-04-30");
  EXPECT_EQ(rows[2], (Strings{"0", "002", "入党培训", "", "", "", "", "", "", "", ""}));
  auto widths = kvtest::OpenpyxlWidths(tpl);
  const std::pair<const char*, double> want[] = {{"A", 15}, {"B", 15}, {"C", 30}, {"E", 30},
                                                 {"F", 20}, {"K", 50}};
  // The tolerance is 1 either way, so a wanted 15 accepts 14 to 16.
  for (const auto& [col, width] : want) {
    EXPECT_NEAR(widths[col].get<double>(), width, 1) << col << " " << widths;
  }
}

// A writer that passed the check but lost the race to the unique key is answered with the
// check's own text; other database failures keep theirs.
TEST(TrainingRefusal, DuplicateKeyAnswersTheChecksText) {
  using kv::service::rsda::KindWrite;
  using kv::service::rsda::TrainingKind;
  TrainingKind::Wire w;
  // The angle brackets show where the text is escaped: the import text, whose errors are joined
  // with HTML line breaks, has them as HTML entities, while create and update return them as they
  // are.
  w.TrainingId = "T<1>";
  // 1062 is the server's duplicate key error and 1406 its value too long error, so the first plays
  // the lost race and the second an unrelated failure.
  const kv::dal::DbError duplicate(1062, "Duplicate entry");
  const kv::dal::DbError other(1406, "Data too long");
  EXPECT_EQ(TrainingKind::DbRefusal(duplicate, w, KindWrite::Create, 0),
            "新增培训信息失败！该培训编号：T<1>已经存在！");
  EXPECT_EQ(TrainingKind::DbRefusal(duplicate, w, KindWrite::Update, 0),
            "修改的培训编号：T<1> 重复，该编号已经存在！");
  EXPECT_EQ(TrainingKind::DbRefusal(duplicate, w, KindWrite::Import, 7),
            "第 7 行的培训编号 T&lt;1&gt; 已存在！");
  for (KindWrite write : {KindWrite::Create, KindWrite::Update, KindWrite::Import}) {
    EXPECT_EQ(TrainingKind::DbRefusal(other, w, write, 7), "");
  }
}

}  // namespace
}  // namespace rkt
