// Two contrasting dictionaries over HTTP: nation (its own refusal texts) and political (the
// common ones). List and selections, detail, add, rename with its cascade into the personnel
// records and the rollback of that cascade, delete, export and import.

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/excel/xlsx_reader.h"
#include "support.h"

namespace {

using dicttest::json;
using Strings = std::vector<std::string>;

// A reply without msg gives an empty string, so a text search on it fails as an ordinary
// expectation.
std::string Msg(const json& reply) { return reply.value("msg", std::string()); }

// The compile-time description of one dictionary for the typed tests. The refusal texts are
// functions because the refused name sits in the middle of the sentence.
struct NationCase {
  static constexpr const char* key = "nation";
  static constexpr const char* Key = "Nation";
  static constexpr const char* title = "民族类型";
  static std::string AddRefused(const std::string& t) {
    return "新增民族类型" + t + "失败，该类型已经存在";
  }
  static std::string RenameRefused(const std::string& t) {
    return "修改民族类型 " + t + " 失败，该类型名称已存在！";
  }
};

// These texts differ from the nation ones in wording and in the blanks around the name, so each
// case spells out its own.
struct PoliticalCase {
  static constexpr const char* key = "political";
  static constexpr const char* Key = "Political";
  static constexpr const char* title = "政治面貌";
  static std::string AddRefused(const std::string& t) {
    return "新增政治面貌 " + t + " 失败，该名称已经存在";
  }
  static std::string RenameRefused(const std::string& t) {
    return "修改政治面貌 " + t + " 失败，该名称已存在！";
  }
};

// The fixture depends on Case, so the typed tests must reach inherited members through this->;
// unqualified names would not be looked up in the base class.
template <typename Case>
class DictionaryApi : public dicttest::DictionaryTest {
 protected:
  // With no argument this is the rename route, which carries the id in the body.
  static std::string Path(const std::string& rest = "") {
    return std::string("/baseset/") + Case::key + rest;
  }
  static std::string T(const std::string& s) { return std::string(Case::title) + s; }
  static json Entry(std::int64_t id, const std::string& text) {
    return {{"id", id}, {Case::key, text}};
  }
  // Keeps the order of the rows in the reply, so comparing ids checks the sorting as well as the
  // selection.
  static std::vector<std::int64_t> Ids(const json& reply) {
    std::vector<std::int64_t> ids;
    for (const auto& r : reply["rows"]) ids.push_back(r["id"].get<std::int64_t>());
    return ids;
  }
};

using Cases = ::testing::Types<NationCase, PoliticalCase>;
// Each TYPED_TEST below runs once per type in Cases, with static tokens and server set up anew for
// each type's suite.
TYPED_TEST_SUITE(DictionaryApi, Cases);

TYPED_TEST(DictionaryApi, ListPagesFiltersAndSelects) {
  using C = TypeParam;
  // The last two texts serve the filter check: "0%" occurs in "50%" but not in "500", while a
  // filter that took "%" as a wildcard would return both.
  this->Seed(C::key, {"大专", "中专", "本科", "硕士", "博士", "50%", "500"});
  struct Row {
    httplib::Params query;
    std::vector<std::int64_t> ids;
    std::int64_t total;
  };
  const std::string k = C::key;
  // Ids follow the seed order from 1. In "2,x, 5" the piece "x" is dropped and the blank before 5
  // is tolerated, giving 2 and 5. A selection of "x" alone leaves no id, so it restricts nothing,
  // and all seven rows come back although pageSize is 1. "99" is a valid id without an entry, so
  // it gives no rows.
  const std::vector<Row> cases = {
      {{}, {}, 7},  // no page size: no rows, the full count
      {{{"pageSize", "3"}}, {1, 2, 3}, 7},
      {{{"pageNum", "2"}, {"pageSize", "3"}}, {4, 5, 6}, 7},
      {{{"pageNum", "0"}, {"pageSize", "10"}}, {1, 2, 3, 4, 5, 6, 7}, 7},
      {{{k, "专"}, {"pageSize", "10"}}, {1, 2}, 2},
      // The filter is a plain substring: "%" matches itself only.
      {{{k, "0%"}, {"pageSize", "10"}}, {6}, 1},
      {{{"selections", "2,x, 5"}}, {2, 5}, 2},
      {{{"selections", "2,x, 5"}, {k, "专"}}, {2}, 1},
      {{{"selections", "x"}, {"pageSize", "1"}}, {1, 2, 3, 4, 5, 6, 7}, 7},
      {{{"selections", "99"}, {"pageSize", "10"}}, {}, 0},
      // "all" pages like an empty selection and counts every matching entry.
      {{{"selections", "all"}, {"pageNum", "1"}, {"pageSize", "3"}}, {1, 2, 3}, 7},
  };
  for (const auto& c : cases) {
    // The label spells out the query so that a failure names the row of the table that caused it.
    std::string label;
    for (const auto& [n, v] : c.query) label += n + "=" + v + " ";
    auto reply = this->Get(this->Path("/list"), c.query);
    ASSERT_EQ(reply["code"], 200) << label << reply;
    EXPECT_EQ(this->Ids(reply), c.ids) << label;
    EXPECT_EQ(reply["total"], c.total) << label;
  }
  // Without pageNum the first page is returned; the whole entry is compared here since the loop
  // looks at ids only.
  auto first = this->Get(this->Path("/list"), {{"pageSize", "1"}});
  EXPECT_EQ(first["rows"][0], this->Entry(1, "大专"));

  // A bad selection piece is ignored, but a page number that is not a number fails the request,
  // and the message names the parameter.
  auto bad = this->Get(this->Path("/list"), {{"pageNum", "x"}, {"pageSize", "10"}});
  EXPECT_EQ(bad["code"], 500);
  EXPECT_NE(Msg(bad).find("pageNum"), std::string::npos) << bad;
}

TYPED_TEST(DictionaryApi, ListNeedsItsPermissionAndTheTwinDoesNot) {
  using C = TypeParam;
  this->Seed(C::key, {"甲", "乙"});
  const std::string twin = this->Path(std::string("/list") + C::Key + "NoPermission");
  const httplib::Params page = {{"pageSize", "10"}};

  // The clerk is signed in, so the answer is 601 for a missing permission, not the 401 that an
  // anonymous caller gets below.
  auto refused = this->Get(this->Path("/list"), page, this->ClerkToken());
  EXPECT_EQ(refused["code"], 601);
  EXPECT_EQ(refused["msg"], "权限不足");
  auto viaTwin = this->Get(twin, page, this->ClerkToken());
  auto viaList = this->Get(this->Path("/list"), page);
  EXPECT_EQ(viaTwin["code"], 200);
  EXPECT_EQ(viaTwin["rows"], viaList["rows"]);
  EXPECT_EQ(viaTwin["total"], 2);

  // Leaving out the permission does not open the twin to everyone: it still needs a sign-in, as
  // does the detail route.
  for (const auto& path : {this->Path("/list"), twin, this->Path("/1")}) {
    auto anon = this->Get(path, page, "");
    EXPECT_EQ(anon["code"], 401) << path;
    EXPECT_EQ(anon["msg"], "未登录") << path;
  }
}

TYPED_TEST(DictionaryApi, DetailAnswersTheEntryOrAnEmptyOne) {
  using C = TypeParam;
  this->Seed(C::key, {"甲", "乙"});
  EXPECT_EQ(this->Get(this->Path("/2"))["data"], this->Entry(2, "乙"));
  // An unknown id and a malformed one both answer 200 with id 0 and an empty text. "/2x" must not
  // be read as 2, whose entry exists.
  for (const char* id : {"/99", "/abc", "/2x"}) {
    auto reply = this->Get(this->Path(id));
    EXPECT_EQ(reply["code"], 200) << id;
    EXPECT_EQ(reply["data"], this->Entry(0, "")) << id;
  }
}

TYPED_TEST(DictionaryApi, AddRefusesAnExistingTextComparedExactly) {
  using C = TypeParam;
  const std::string add = this->Path(std::string("/add") + C::Key);
  auto body = [](const std::string& t) { return json{{C::key, t}}; };

  EXPECT_EQ(this->SendJson("POST", add, body("汉族"))["code"], 200);
  auto again = this->SendJson("POST", add, body("汉族"));
  EXPECT_EQ(again["code"], 500);
  EXPECT_EQ(again["msg"], C::AddRefused("汉族"));

  // Blanks and case make other texts; nothing is trimmed.
  for (const char* t : {" 汉族", "汉族 ", "Han", "han"}) {
    // Each of these is stored as its own entry, so the comparison must not fold case or ignore
    // leading or trailing blanks.
    EXPECT_EQ(this->SendJson("POST", add, body(t))["code"], 200) << t;
  }
  // An entry needs its text: an empty one is refused and nothing is stored.
  auto empty = this->SendJson("POST", add, body(""));
  EXPECT_EQ(empty["code"], 500);
  EXPECT_EQ(empty["msg"], std::string(C::title) + "不能为空");

  // Two bodies are cut off before their closing brace; "[]" is valid JSON but not an object.
  for (const char* broken : {"{", R"({"x": 1)", "[]"}) {
    EXPECT_EQ(this->Send("POST", add, broken)["code"], 500) << broken;
  }
  // A number is refused and not turned into the text "5".
  EXPECT_EQ(this->SendJson("POST", add, json{{C::key, 5}})["code"], 500);

  EXPECT_EQ(this->Texts(C::key), (Strings{"汉族", " 汉族", "汉族 ", "Han", "han"}));
  auto log = this->OperLog();
  // One entry for each stored text; none of the refused adds leaves a trace.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0], std::make_pair("新增" + this->T("[汉族]"), 1));
  // The leading blank survives in the log title too.
  EXPECT_EQ(log[1].first, "新增" + this->T("[ 汉族]"));
}

TYPED_TEST(DictionaryApi, RenameCarriesTheTextIntoPersonnelRecords) {
  using C = TypeParam;
  const std::string col = C::key;
  // The empty text goes in through SQL, because the add route refuses it.
  this->Seed(C::key, {"汉族", "满族", ""});
  // Records holding the text, another text, the text with a trailing blank, no text, and one
  // whose other columns must stay as they are.
  this->Person({{"bid", "1"}, {col, "汉族"}});
  this->Person({{"bid", "2"}, {col, "满族"}});
  this->Person({{"bid", "3"}, {col, "汉族 "}});
  this->Person({{"bid", "4"}, {col, ""}});
  this->Person({{"bid", "5"}, {col, "汉族"}, {"update_by", "u"}, {"update_time", "2020-01-02"}});

  // Records 1 and 5 change. Record 3 keeps "汉族 ", so the cascade must tell texts apart by a
  // trailing blank, which a blank-padding comparison would not.
  auto ok = this->SendJson("PUT", this->Path(), json{{"id", 1}, {C::key, "汉"}});
  ASSERT_EQ(ok["code"], 200) << ok;
  EXPECT_EQ(this->Texts(C::key), (Strings{"汉", "满族", ""}));
  EXPECT_EQ(this->BaseInfoColumn(col), (Strings{"汉", "满族", "汉族 ", "", "汉"}));
  // The cascade writes the dictionary column alone: record 5 keeps its update_by and update_time,
  // and no updater is filled in elsewhere.
  EXPECT_EQ(this->BaseInfoColumn("update_by"), (Strings{"", "", "", "", "u"}));
  EXPECT_EQ(this->BaseInfoColumn("update_time").back(), "2020-01-02");

  // Entry 2 already holds this text. The refusal must leave entry 1 at "汉", which the later checks
  // of the texts confirm.
  auto taken = this->SendJson("PUT", this->Path(), json{{"id", 1}, {C::key, "满族"}});
  EXPECT_EQ(taken["code"], 500);
  EXPECT_EQ(taken["msg"], C::RenameRefused("满族"));

  // The same text skips the name test and is still a rename.
  EXPECT_EQ(this->SendJson("PUT", this->Path(), json{{"id", 1}, {C::key, "汉"}})["code"], 200);

  // The text is new, so the name test passes and the failure comes from the id that has no entry.
  auto missing = this->SendJson("PUT", this->Path(), json{{"id", 99}, {C::key, "新的"}});
  EXPECT_EQ(missing["code"], 500);
  EXPECT_EQ(missing["msg"], "record not found");

  // An entry without text does not claim the records whose field is unset.
  EXPECT_EQ(this->SendJson("PUT", this->Path(), json{{"id", 3}, {C::key, "空白"}})["code"], 200);
  EXPECT_EQ(this->Texts(C::key), (Strings{"汉", "满族", "空白"}));
  // Record 4 has an empty field, equal to the entry's old text, and still stays empty; otherwise
  // naming the blank entry would fill in people who never had a value.
  EXPECT_EQ(this->BaseInfoColumn(col), (Strings{"汉", "满族", "汉族 ", "", "汉"}));

  EXPECT_EQ(this->Send("PUT", this->Path(), "{")["code"], 500);

  auto log = this->OperLog();
  // The three successful renames are logged, including the one to the same text. The taken name,
  // the missing id and the broken body are not.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], std::make_pair("修改" + this->T("[汉族]为[汉]"), 2));
  EXPECT_EQ(log[1].first, "修改" + this->T("[汉]为[汉]"));
  EXPECT_EQ(log[2].first, "修改" + this->T("[]为[空白]"));
}

TYPED_TEST(DictionaryApi, RenameRollsBackWhenTheCascadeFails) {
  using C = TypeParam;
  const std::string col = C::key;
  this->Seed(C::key, {"汉族"});
  // This record has to match the old text, since the trigger fires for updated rows only.
  this->Person({{"bid", "1"}, {col, "汉族"}});
  // The trigger rejects one particular new value on baseinfo, so the failure arises in the cascade
  // and not in the dictionary table. It outlives this test's rows and is dropped by the next
  // SetUp.
  kv::dal::DB().ExecScript(
      "CREATE TRIGGER baseinfo_refuse BEFORE UPDATE ON baseinfo FOR EACH ROW "
      "IF NEW.`" + col + "` = 'refuse' THEN "
      "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'cascade refused'; END IF");

  auto reply = this->SendJson("PUT", this->Path(), json{{"id", 1}, {C::key, "refuse"}});
  EXPECT_EQ(reply["code"], 500);
  EXPECT_NE(Msg(reply).find("cascade refused"), std::string::npos) << reply;
  // Dictionary entry, personnel record and log must all be as before, which holds only if they
  // share the fate of one transaction.
  EXPECT_EQ(this->Texts(C::key), (Strings{"汉族"}));
  EXPECT_EQ(this->BaseInfoColumn(col), (Strings{"汉族"}));
  EXPECT_TRUE(this->OperLog().empty());
}

TYPED_TEST(DictionaryApi, DeleteRefusesABadIdListAndKeepsPersonnelTexts) {
  using C = TypeParam;
  const std::string col = C::key;
  this->Seed(C::key, {"汉族", "满族", "回族"});
  this->Person({{"bid", "1"}, {col, "汉族"}});

  struct Bad {
    const char* ids;
    const char* piece;
  };
  // "%202" reaches the server as a blank and a 2, and the blank makes it invalid here, unlike in
  // selections. "1," ends with an empty piece, which is refused too.
  for (const Bad& b : {Bad{"3,abc", "abc"}, Bad{"1,%202", " 2"}, Bad{"1,", ""}}) {
    auto reply = this->Send("DELETE", this->Path(std::string("/") + b.ids), "");
    EXPECT_EQ(reply["code"], 500) << b.ids;
    // Searching backwards from position 0 tests for a prefix; the rest of the message is left
    // open.
    EXPECT_EQ(Msg(reply).rfind(std::string(b.piece) + "转换失败：", 0), 0u)
        << b.ids << " " << reply;
  }
  // In each list the valid id comes first, so this shows that the whole list is checked before
  // anything is deleted.
  EXPECT_EQ(this->Texts(C::key).size(), 3u);

  // Deleting an id without an entry succeeds and is logged, with the bare title since there is no
  // text to name.
  EXPECT_EQ(this->Send("DELETE", this->Path("/99"), "")["code"], 200);
  EXPECT_EQ(this->Send("DELETE", this->Path("/1,2"), "")["code"], 200);
  EXPECT_EQ(this->Texts(C::key), (Strings{"回族"}));
  // The deleted "汉族" stays in the personnel record: a delete has no cascade.
  EXPECT_EQ(this->BaseInfoColumn(col), (Strings{"汉族"}));

  auto log = this->OperLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], std::make_pair("删除" + std::string(C::title), 3));
  EXPECT_EQ(log[1].first, "删除" + this->T("[汉族], [满族]"));
}

TYPED_TEST(DictionaryApi, ExportChoosesRowsAndImportBringsThemBack) {
  using C = TypeParam;
  this->Seed(C::key, {"大专", "中专", "本科"});
  const std::string k = C::key;
  struct Row {
    httplib::Params form;
    Strings texts;
  };
  // With "all" the export takes every match of the filter and ignores the page size of 1, whereas
  // the list route would page it. "3,1" comes out in id order, so "大专" is first.
  const std::vector<Row> cases = {
      {{}, {}},  // the current page of no size: the header alone
      {{{"pageNum", "2"}, {"pageSize", "2"}}, {"本科"}},
      {{{"selections", "all"}, {k, "专"}, {"pageNum", "1"}, {"pageSize", "1"}}, {"大专", "中专"}},
      {{{"selections", "3,1"}}, {"大专", "本科"}},
  };
  for (const auto& c : cases) {
    auto res = this->PostForm(this->Path("/export"), c.form);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Type"),
              "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    // The title row is expected in each export, even when no data row is chosen.
    std::vector<std::vector<std::string>> expected = {{C::title}};
    for (const auto& t : c.texts) expected.push_back({t});
    EXPECT_EQ(this->Rows(res->body), expected);
  }
  // This export of all three entries is kept, as its bytes are uploaded again below.
  auto one = this->PostForm(this->Path("/export"), {{"selections", "all"}});
  std::string disposition = one->get_header_value("Content-Disposition");
  EXPECT_NE(disposition.find(std::string(C::key) + "_"), std::string::npos) << disposition;
  EXPECT_NE(disposition.find(".xlsx"), std::string::npos) << disposition;

  // A JSON body binds as well.
  auto viaJson = this->PostRaw(this->Path("/export"), json{{"selections", "2"}}.dump(),
                               "application/json");
  ASSERT_TRUE(viaJson);
  EXPECT_EQ(this->Rows(viaJson->body), (std::vector<Strings>{{C::title}, {"中专"}}));
  // Exports write no operation log, which also lets the import be the only entry later.
  EXPECT_TRUE(this->OperLog().empty());

  // Round trip: what was exported comes back in the same order.
  kv::dal::DB().Exec("TRUNCATE TABLE `" + k + "_set`");
  auto imported = this->Upload(this->Path("/importData"), one->body);
  EXPECT_EQ(imported["code"], 200) << imported;
  EXPECT_EQ(imported["msg"], "导入成功，共 3 条数据");
  EXPECT_EQ(this->Texts(C::key), (Strings{"大专", "中专", "本科"}));
  auto log = this->OperLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], std::make_pair("批量导入" + this->T("，共 3 条"), 5));
  // The uploaded workbook must not be left in the temporary directory after a successful import.
  EXPECT_TRUE(this->TempFiles().empty());
}

TYPED_TEST(DictionaryApi, ImportChecksHeaderAndRowsAndStoresNothingOnError) {
  using C = TypeParam;
  const std::string t = C::title;
  const std::string failed = "导入失败，共 ";
  const std::string listed = " 条数据错误，错误如下：<br/>";
  struct Row {
    json cells;
    std::string msg;
  };
  // Row numbers in the messages are those of the sheet, with the header as row 1. A header of
  // blanks counts as empty, but one with a trailing blank is compared as it stands and refused. A
  // missing row between filled ones is an error: A2 and A4 leave row 3 empty. Errors are gathered
  // in row order and not stopped at the first, so one reply names both the existing text in row 2
  // and the blank in row 3.
  const std::vector<Row> cases = {
      {{{"B1", t}, {"A2", "甲"}}, "读取的Excel表头为空！请检查。"},
      {{{"A1", "  "}, {"A2", "甲"}}, "读取的Excel表头为空！请检查。"},
      {{{"A1", t + " "}, {"A2", "甲"}},
       "Excel表头不正确，期望第一列的表头名称为 " + t + "，而实际为 " + t +
           " ，请修改成期望的名称。"},
      {{{"A1", t}}, "导入的Excel数据不能为空！请检查。"},
      {{{"A1", t}, {"A2", "甲"}, {"A4", "乙"}},
       failed + "1" + listed + "1、错误：第 3 行的 " + t + " 列数据为空！"},
      {{{"A1", t}, {"A2", "汉族"}, {"A3", "  "}, {"A4", "新"}},
       failed + "2" + listed + "1、错误：第 2 行的" + t + " 汉族 已存在<br/>2、错误：第 3 行的 " + t +
           " 列数据为空！"},
      // The second of two equal texts names the row it repeats.
      {{{"A1", t}, {"A2", "苗族"}, {"A3", "苗族"}},
       failed + "1" + listed + "1、错误：第 3 行的" + t + " 苗族 与第 2 行重复！"},
      // Values outside column A make rows whose text is empty.
      {{{"A1", t}, {"B2", "甲"}, {"C3", "乙"}},
       failed + "2" + listed + "1、错误：第 2 行的 " + t + " 列数据为空！<br/>2、错误：第 3 行的 " + t +
           " 列数据为空！"},
      // Texts from the file are shown as text, never as markup.
      {{{"A1", t}, {"A2", "<b>壮</b>"}},
       failed + "1" + listed + "1、错误：第 2 行的" + t + " &lt;b&gt;壮&lt;/b&gt; 已存在"},
  };
  for (const auto& c : cases) {
    // Each case starts from the same two entries and an empty log, so an import that stored
    // something could not hide behind the next case.
    this->SetUp();
    this->Seed(C::key, {"汉族", "<b>壮</b>"});
    auto reply = this->Upload(this->Path("/importData"), this->Workbook(c.cells));
    EXPECT_EQ(reply["code"], 500) << c.cells;
    EXPECT_EQ(reply["msg"], c.msg) << c.cells;
    // Even cases with good rows, such as "新" in row 4, store nothing: a single bad row rejects the
    // whole workbook.
    EXPECT_EQ(this->Texts(C::key), (Strings{"汉族", "<b>壮</b>"})) << c.cells;
    EXPECT_TRUE(this->OperLog().empty()) << c.cells;
    EXPECT_TRUE(this->TempFiles().empty()) << c.cells;
  }

  auto notBook = this->Upload(this->Path("/importData"), "plain text, not a workbook");
  EXPECT_EQ(notBook["code"], 500);
  EXPECT_EQ(notBook["msg"], kv::excel::kErrNotXlsx);
  // The file is sent under another field name, so the server finds no upload, whatever the bytes
  // are.
  auto noFile = this->Upload(this->Path("/importData"), "x", "other");
  EXPECT_EQ(noFile["code"], 500);
  EXPECT_EQ(noFile["msg"], "http: no such file");
  EXPECT_TRUE(this->TempFiles().empty());
}

// A workbook of a few bytes with one value in the sheet's last row: the blank rows before it
// are each an error, but the reply lists only the first 100 (the count stays the true total)
// and the import's memory stays small.
TYPED_TEST(DictionaryApi, SparseSheetGivesABoundedReply) {
  using C = TypeParam;
  const std::string t = C::title;
  // Row 1048576 is the last one a sheet can have. Rows 3 to 1048575 are blank, which makes 1048573
  // errors.
  const std::string book =
      this->Workbook({{"A1", t}, {"A2", "甲"}, {"A1048576", "乙"}});
  // Guards the premise of the test: the workbook itself must be tiny for the memory and reply
  // limits to mean anything.
  ASSERT_LT(book.size(), 8000u);
  // Returns the figure in kB that follows the field name; stol skips the blanks before it and
  // stops at the unit. A field that is not found gives 0.
  auto rssKb = [](const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return 0L;
  };
  // The temporary stream closes at the end of the statement, so the reset has taken effect before
  // the sizes are read. The peak then covers the import and not earlier tests.
  std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak (VmHWM) at the current size
  const long before = rssKb("VmRSS:");
  json reply = this->Upload(this->Path("/importData"), book);
  const long peak = rssKb("VmHWM:");
  const std::string msg = reply.value("msg", "");
  EXPECT_LT(msg.size(), 32u * 1024) << "reply bytes";
  EXPECT_EQ(msg.rfind("导入失败，共 1048573 条数据错误，错误如下：<br/>1、错误：第 3 行的 " + t, 0), 0u)
      << msg.substr(0, 300);
  // The first listed error is row 3, so the hundredth is row 102. No item 101 may follow, and the
  // list ends with an ellipsis.
  EXPECT_NE(msg.find("<br/>100、错误：第 102 行的 "), std::string::npos);
  EXPECT_EQ(msg.find("101、"), std::string::npos);
  EXPECT_EQ(msg.substr(msg.size() - std::string("<br/>……").size()), "<br/>……");
  // Both values are in kB, so the limit is 64 MB, far less than keeping a message for each of a
  // million rows might take.
  EXPECT_LT(peak - before, 64L * 1024) << "kB above the size before the import";
  EXPECT_TRUE(this->TempFiles().empty());
}

// A file that is no workbook answers the reader's text; a workbook whose sheet cannot be read
// says whether the header or the data could not be read.
TYPED_TEST(DictionaryApi, ImportTellsUnreadableHeaderFromUnreadableData) {
  using C = TypeParam;
  const std::string t = C::title;
  // The worksheet and sheetData elements are left open on purpose, as the cases below add a row or
  // two and then stop.
  const std::string head =
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  const std::string a1 = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + t + "</t></is></c>";
  const std::string a2 = "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>甲</t></is></c>";
  // The intact workbook serves as the container whose sheet part is replaced or, with nullopt,
  // removed.
  const std::string book = this->Workbook({{"A1", t}, {"A2", "甲"}});
  struct Case {
    std::string what, bytes, prefix;
  };
  // The place of the cut decides the message: with row 1 unclosed the header cannot be read, while
  // a closed row 1 and an open row 2 give a good header and unreadable data.
  const std::vector<Case> cases = {
      {"no workbook", "PK but nothing more", kv::excel::kErrNotXlsx},
      {"no sheet part", this->WithSheetXml(book, std::nullopt),
       std::string("读取Excel表头失败: ") + kv::excel::kErrNoSheet},
      {"cut inside row 1", this->WithSheetXml(book, head + a1),
       std::string("读取Excel表头失败: ") + kv::excel::kErrCorrupt},
      {"cut inside row 2", this->WithSheetXml(book, head + a1 + "</row>" + a2),
       std::string("读取Excel数据失败: ") + kv::excel::kErrCorrupt},
  };
  for (const auto& c : cases) {
    auto reply = this->Upload(this->Path("/importData"), c.bytes);
    EXPECT_EQ(reply["code"], 500) << c.what;
    EXPECT_EQ(Msg(reply).rfind(c.prefix, 0), 0u) << c.what << ": " << Msg(reply);
    // The dictionary starts empty and must stay so, which also keeps "甲" free for the intact
    // import at the end.
    EXPECT_TRUE(this->Texts(C::key).empty()) << c.what;
    EXPECT_TRUE(this->TempFiles().empty()) << c.what;
  }
  // The intact workbook imports.
  EXPECT_EQ(this->Upload(this->Path("/importData"), book)["code"], 200);
}

TYPED_TEST(DictionaryApi, ImportStoresTextsAsTheCellsHoldThem) {
  using C = TypeParam;
  this->Seed(C::key, {"汉族"});
  // " 汉族" does not collide with the seeded "汉族", and the value in B3 is ignored because its row
  // has a text in column A.
  auto book = this->Workbook({{"A1", C::title}, {"A2", " 汉族"}, {"A3", "苗族 "}, {"B3", "x"}});
  auto reply = this->Upload(this->Path("/importData"), book);
  EXPECT_EQ(reply["code"], 200) << reply;
  EXPECT_EQ(reply["msg"], "导入成功，共 2 条数据");
  EXPECT_EQ(this->Texts(C::key), (Strings{"汉族", " 汉族", "苗族 "}));
}

}  // namespace
