// The contract every record kind answers at its own paths: text filters and their match mode,
// date ranges, selections and paging on the list and the export, detail, update and delete of
// odd ids, template and data exports, and the import's header, row and date checks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/support.h"

namespace rkt {
namespace {

// Fixture shared by the typed tests below. K is a stateless struct whose static constants and
// functions supply the paths, table, keys and sample rows, so adding a kind means writing such a
// struct and listing it in Kinds. Because the base class depends on K, the tests reach these
// helpers through this->.
template <typename K>
class RecordKindContract : public RecordsTest {
 protected:
  static std::string Path(const std::string& rest) {
    return std::string("/api/rsda/") + K::kKey + rest;
  }
  // Creates a record through the API; returns its id.
  static std::int64_t Create(const std::string& key, const std::string& date = "") {
    // Prepare comes first because kinds keyed by a person need that number in the master table;
    // for training it does nothing. It inserts a new person per call, so a repeated key gives two
    // master records.
    K::Prepare(key);
    auto reply = Admin().Post(Path(std::string("/add") + K::kCap), K::Body(key, date));
    EXPECT_EQ(reply["code"], 200) << reply;
    // The highest id is the row just added, which holds because a test makes its rows one after
    // another.
    return kvtest::Count(std::string("SELECT MAX(id) FROM ") + K::kTable);
  }
  static json List(httplib::Params query) {
    // Params is a multimap, so a plain emplace would send a second value beside the caller's. The
    // lookup lets a test pass its own size, "0" included.
    if (query.find("pageSize") == query.end()) query.emplace("pageSize", "10");
    if (query.find("pageNum") == query.end()) query.emplace("pageNum", "1");
    return Admin().FormJson("GET", Path("/list"), query);
  }
  static Strings Keys(const json& list) {
    Strings out;
    // The reply's order is kept, so comparing the result also checks that the newest row comes
    // first.
    for (const auto& r : list["rows"]) out.push_back(r[K::kTextKey].template get<std::string>());
    return out;
  }
  static std::int64_t Stored() { return kvtest::Count(std::string("SELECT COUNT(*) FROM ") + K::kTable); }
  // The first column's cells below the header of the kind's export, by the key's column.
  static Strings ExportedKeys(const httplib::Params& form) {
    std::string bytes = Export(Admin(), K::kKey, form);
    auto rows = Rows(bytes);
    Strings out;
    if (rows.empty()) return out;
    // The column is found by title because display settings decide which columns are exported.
    // This relies on the first required title being that of kTextKey's column. Rows pads cells to
    // the header's width, which keeps rows[r][col] in range.
    std::size_t col = 0;
    auto titles = rows.front();
    for (std::size_t c = 0; c < titles.size(); ++c) {
      if (titles[c] == K::RequiredTitles().front()) col = c;
    }
    for (std::size_t r = 1; r < rows.size(); ++r) out.push_back(rows[r][col]);
    return out;
  }
};

using Kinds = ::testing::Types<TrainingKind, PositionKind, LeaveKind, InjuryKind, PartyFeeKind>;
TYPED_TEST_SUITE(RecordKindContract, Kinds);

TYPED_TEST(RecordKindContract, TextFiltersMatchExactlyUnlessSearchModeIsOne) {
  using K = TypeParam;
  for (const char* key : {"01", "101", "%1", "a01"}) this->Create(key);
  const std::string k = K::kTextKey;
  // The keys are chosen so that a leaked wildcard would show: "_0" as a pattern would hit the "10"
  // in 101 and the "a0" in a01, and "%" would hit all four rows. Mode "1 " with its trailing space
  // falls back to exact matching, so the mode is compared untrimmed. An empty value filters
  // nothing.
  struct Case {
    const char* mode;
    const char* value;
    Strings want;  // newest first
  } cases[] = {
      {"1", "01", {"a01", "101", "01"}},
      {"", "01", {"01"}},
      {"0", "01", {"01"}},
      {"1 ", "01", {"01"}},
      {"1", "%", {"%1"}},   // a percent sign matches itself only
      {"1", "_0", {}},      // so does an underscore
      {"", "", {"a01", "%1", "101", "01"}},
  };
  for (const auto& c : cases) {
    auto list = this->List({{"seachModle", c.mode}, {k, c.value}});
    EXPECT_EQ(this->Keys(list), c.want) << "mode '" << c.mode << "' value " << c.value;
    EXPECT_EQ(list["total"], c.want.size());
  }
}

TYPED_TEST(RecordKindContract, DateRangesNeedBothEndsAndIncludeThem) {
  using K = TypeParam;
  this->Create("d1", "2024-01-01");
  this->Create("d2", "2024-01-10");
  this->Create("d3", "2024-01-20");
  this->Create("d4");  // no date (or, where one is required, a later one): never in a range
  const std::string begin = std::string(K::kDateKey) + "Begin";
  const std::string end = std::string(K::kDateKey) + "End";
  // A single end is ignored: with only a begin of 2024-01-10, d1 still lists. With both ends, rows
  // dated on either end count, so a range from 2024-01-01 to the same day finds d1.
  struct Case {
    httplib::Params query;
    Strings want;
  } cases[] = {
      {{{begin, "2024-01-10"}}, {"d4", "d3", "d2", "d1"}},
      {{{end, "2024-01-10"}}, {"d4", "d3", "d2", "d1"}},
      {{{begin, "2024-01-10"}, {end, "2024-01-20"}}, {"d3", "d2"}},
      {{{begin, "2024-01-01"}, {end, "2024-01-01"}}, {"d1"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(this->Keys(this->List(c.query)), c.want);
  }
}

TYPED_TEST(RecordKindContract, SelectionsAndPagingOnListAndExport) {
  std::int64_t a = this->Create("s1");
  this->Create("s2");
  std::int64_t c = this->Create("s3");
  const std::string ids = std::to_string(a) + "," + std::to_string(c);
  // An empty selection exports just the requested page, while "all" lifts paging on the export but
  // not on the list. Real ids narrow both, and the total with them. "x,y" holds no usable id, so
  // nothing is filtered, yet all three rows come back despite a page size of 2. Size 0 gives no
  // rows but still the full total.
  struct Case {
    std::string selections;
    std::string pageSize;
    Strings rows;
    int total;
    Strings exported;
  } cases[] = {
      {"", "2", {"s3", "s2"}, 3, {"s3", "s2"}},
      {"all", "2", {"s3", "s2"}, 3, {"s3", "s2", "s1"}},
      {ids, "2", {"s3", "s1"}, 2, {"s3", "s1"}},
      {"x,y", "2", {"s3", "s2", "s1"}, 3, {"s3", "s2", "s1"}},
      {"", "0", {}, 3, {}},
  };
  for (const auto& cs : cases) {
    SCOPED_TRACE("selections '" + cs.selections + "' pageSize " + cs.pageSize);
    auto list = this->List({{"selections", cs.selections}, {"pageSize", cs.pageSize}});
    EXPECT_EQ(this->Keys(list), cs.rows);
    EXPECT_EQ(list["total"], cs.total);
    EXPECT_EQ(this->ExportedKeys({{"selections", cs.selections},
                                  {"pageSize", cs.pageSize},
                                  {"pageNum", "1"}}),
              cs.exported);
  }
  // Later pages skip the earlier rows, on the list and the export alike.
  auto second = this->List({{"pageNum", "2"}, {"pageSize", "2"}});
  // Newest first the rows are s3, s2, s1; page 2 of size 2 skips two and leaves s1, while the
  // total still counts all three.
  EXPECT_EQ(this->Keys(second), Strings{"s1"});
  EXPECT_EQ(second["total"], 3);
  EXPECT_EQ(this->ExportedKeys({{"pageNum", "2"}, {"pageSize", "2"}}), Strings{"s1"});
}

TYPED_TEST(RecordKindContract, DetailUpdateAndDeleteOfOddIds) {
  using K = TypeParam;
  // An unknown number and a non-number get the same answer: success with a blank record whose id
  // is 0, not an error.
  for (const char* id : {"999", "abc"}) {
    auto detail = RecordsTest::Admin().Get(this->Path(std::string("/") + id));
    EXPECT_EQ(detail["code"], 200);
    EXPECT_EQ(detail["data"]["id"], 0) << detail;
    EXPECT_EQ(detail["data"][K::kTextKey], "");
  }

  // An update of an id without a row answers 200 and still logs.
  json body = K::Body("u1");
  body["id"] = 999;
  EXPECT_EQ(RecordsTest::Admin().Put(this->Path(std::string("/update") + K::kCap), body)["code"], 200);
  EXPECT_NE(kvtest::LastOperLog(), "<none>");
  // The log text ends in "|" and the operation's type: 2 for an update here, 3 for a delete and 5
  // for an import further down.
  EXPECT_EQ(kvtest::LastOperLog().substr(kvtest::LastOperLog().size() - 2), "|2");
  // The update must not insert the row it failed to find.
  EXPECT_EQ(this->Stored(), 0);

  // Omitted keys clear their columns; an update lacking a required value is refused whole.
  std::int64_t id = this->Create("u2", "2024-05-01");
  // This body has the text key but lacks another value the kind requires. The old kClearedKey
  // value read back afterwards shows that the refusal came before any column was written.
  json update = {{"id", id}, {K::kTextKey, "u2"}};
  json refused = RecordsTest::Admin().Put(this->Path(std::string("/update") + K::kCap), update);
  EXPECT_EQ(refused["code"], 500) << refused;
  EXPECT_EQ(RecordsTest::Admin().Get(this->Path("/" + std::to_string(id)))["data"][K::kClearedKey],
            K::Body("u2")[K::kClearedKey]);
  update = K::Body("u2");
  update["id"] = id;
  update.erase(K::kClearedKey);
  ASSERT_EQ(RecordsTest::Admin().Put(this->Path(std::string("/update") + K::kCap), update)["code"], 200);
  auto row = RecordsTest::Admin().Get(this->Path("/" + std::to_string(id)))["data"];
  EXPECT_EQ(row[K::kClearedKey], "") << row;
  // Body without a date leaves the date key out for kinds where it is optional, so the same update
  // clears it to null. The other kinds send 2030-06-30 instead.
  if (!K::kDateRequired) {
    EXPECT_TRUE(row[K::kDateKey].is_null()) << row;
  }

  // Ids are read whole: a bad part refuses the request and nothing goes.
  struct Case {
    // Both lists start with a valid id, so a delete working part by part would already have
    // removed the row. The second shows that parts are not trimmed: the message names the id with
    // its leading space.
    std::string ids, message;
  } bad[] = {{std::to_string(id) + ",abc", "abc转换失败："},
             {std::to_string(id) + ", " + std::to_string(id), " " + std::to_string(id) + "转换失败："}};
  for (const auto& b : bad) {
    auto reply = RecordsTest::Admin().Delete(this->Path("/" + b.ids));
    EXPECT_EQ(reply["code"], 500);
    EXPECT_EQ(reply["msg"].template get<std::string>().rfind(b.message, 0), 0u) << reply;
    EXPECT_EQ(this->Stored(), 1);
  }
  // An id that is numeric but unknown is passed over, and the real one beside it is still deleted.
  EXPECT_EQ(RecordsTest::Admin().Delete(this->Path("/" + std::to_string(id) + ",12345"))["code"], 200);
  EXPECT_EQ(this->Stored(), 0);
  EXPECT_EQ(kvtest::LastOperLog().substr(kvtest::LastOperLog().size() - 2), "|3");
}

TYPED_TEST(RecordKindContract, TemplateAndDataExports) {
  using K = TypeParam;
  this->Create("e1", "2024-05-01");
  std::string data = RecordsTest::Export(RecordsTest::Admin(), K::kKey, {{"selections", "all"}});
  std::string tpl = RecordsTest::Export(RecordsTest::Clerk(), K::kKey, {{"isTemplate", "true"}});
  ASSERT_FALSE(data.empty());
  ASSERT_FALSE(tpl.empty()) << "the template opens without the export permission";

  auto dataTitles = RecordsTest::Rows(data).front();
  auto tplRows = RecordsTest::Rows(tpl);
  ASSERT_EQ(tplRows.size(), 3u) << "header and two sample rows";
  auto tplTitles = tplRows.front();
  // A kind with excluded columns skips this check, as its exclusions offset the hidden columns the
  // template adds.
  if (K::TemplateExcluded().empty()) EXPECT_GT(tplTitles.size(), dataTitles.size());
  // The hidden columns are the template's extra ones; the shown columns the template leaves
  // out are the data export's.
  auto settings = kvtest::Texts(std::string("SELECT f_name FROM fieldshow WHERE t_name = '") +
                                K::kKey + "' AND is_show = 0 ORDER BY index_id");
  // The template has the data titles plus the hidden ones minus the excluded ones. With 10 data
  // titles, 3 hidden and 1 excluded it has 12, and 12 + 1 - 10 gives the 3 back.
  EXPECT_EQ(tplTitles.size() + K::TemplateExcluded().size() - dataTitles.size(), settings.size());
  for (const auto& hidden : settings) {
    EXPECT_EQ(std::count(dataTitles.begin(), dataTitles.end(), hidden), 0) << hidden;
    EXPECT_EQ(std::count(tplTitles.begin(), tplTitles.end(), hidden), 1) << hidden;
  }
  for (const auto& left : K::TemplateExcluded()) {
    EXPECT_EQ(std::count(dataTitles.begin(), dataTitles.end(), left), 1) << left;
    EXPECT_EQ(std::count(tplTitles.begin(), tplTitles.end(), left), 0) << left;
  }
  EXPECT_EQ(kvtest::OpenpyxlRedTitles(tpl), json(K::RedTitles()));
  EXPECT_EQ(kvtest::OpenpyxlRedTitles(data), json::array());
  EXPECT_EQ(tplRows[1][std::find(tplTitles.begin(), tplTitles.end(), K::RequiredTitles().front()) -
                       tplTitles.begin()],
            "001");

  // A user without the permission gets no data export.
  json refused;
  EXPECT_EQ(RecordsTest::Export(RecordsTest::Clerk(), K::kKey, {{"selections", "all"}}, &refused), "");
  EXPECT_EQ(refused["code"], 601);
  // "false" counts as a data export, so sending the parameter does not get round the permission.
  EXPECT_EQ(RecordsTest::Export(RecordsTest::Clerk(), K::kKey, {{"isTemplate", "false"}}, &refused), "");
  EXPECT_EQ(refused["code"], 601);

  // The template imports back: two records.
  for (const char* key : {"001", "002"}) K::Prepare(key);
  auto sheet = kvtest::ReadSheet(tpl);
  json rows = json::array();
  for (const auto& r : sheet.rows) rows.push_back(r.cells);
  auto reply = this->Import(K::kKey, rows);
  EXPECT_EQ(reply["msg"], "导入成功，共 2 条数据") << reply;
}

TYPED_TEST(RecordKindContract, ImportHeaderAndEmptySheets) {
  using K = TypeParam;
  json header = K::Header();
  EXPECT_EQ(this->Import(K::kKey, json::array({header}))["msg"], "Excel文件只有表头，没有数据！");
  EXPECT_EQ(this->Import(K::kKey, json::array({header, {" ", "\t"}, {"", " "}}))["msg"],
            "没有有效数据需要导入！");
  // Each required title, missing, is named; a display setting's own title does not stand in.
  for (const auto& title : K::RequiredTitles()) {
    Strings h;
    // Swapping the title rather than dropping it keeps the columns aligned. No person h1 exists,
    // so the header check must come before the row checks for this message to appear.
    for (const auto& t : K::Header()) h.push_back(t == title ? "其他" : t);
    auto reply = this->Import(K::kKey, json::array({h, K::Row("h1")}));
    EXPECT_EQ(reply["msg"], "Excel表头中未找到“" + title + "”这一列！");
  }
  EXPECT_EQ(this->Stored(), 0);
}

TYPED_TEST(RecordKindContract, ImportNumbersEveryRowMessageAndStoresNothing) {
  using K = TypeParam;
  K::Prepare("r2");
  K::Prepare("r4");
  // Must run before the count below: training's RefusedRow stores a record of its own, making
  // before 1 there and 0 for the other kinds.
  json refused = K::RefusedRow();
  std::int64_t before = this->Stored();
  // With the header as row 1, the empty key sits in row 3 and the refused row is row 5. The
  // messages carry these sheet rows, while their own numbering runs 1, 2.
  json rows = json::array({K::Header(), K::Row("r2"), K::Row(""), K::Row("r4"), refused});
  auto reply = this->Import(K::kKey, rows);
  EXPECT_EQ(reply["code"], 500);
  EXPECT_EQ(reply["msg"], "导入失败，共 2 条数据错误：<br/>1、" + K::EmptyKeyMessage(3) +
                              "<br/>2、" + K::RefusedMessage(5));
  EXPECT_EQ(this->Stored(), before);
  EXPECT_EQ(kvtest::LastOperLog(), "<none>");

  // The two good rows now import unchanged, so it was the bad rows beside them that held them
  // back.
  reply = this->Import(K::kKey, json::array({K::Header(), K::Row("r2"), K::Row("r4")}));
  EXPECT_EQ(reply["msg"], "导入成功，共 2 条数据");
  EXPECT_EQ(this->Stored(), before + 2);
  EXPECT_EQ(kvtest::LastOperLog().substr(kvtest::LastOperLog().size() - 2), "|5");
}

TYPED_TEST(RecordKindContract, ImportDateForms) {
  using K = TypeParam;
  const std::string column = std::string(K::kDateKey);
  // All seven mean 10 April 2026. "04-10-26" is read month first but "10/04/2026" day first, 46122
  // is the spreadsheet's serial day number, and surrounding spaces are dropped.
  const json accepted[] = {"2026-04-10", "2026/4/10", "2026年4月10日", "04-10-26", "10/04/2026",
                           46122, " 2026-4-10 "};
  json rows = json::array({K::Header()});
  int n = 0;
  for (const auto& date : accepted) {
    // Keys must differ, since training refuses a number that is already stored.
    std::string key = "ok" + std::to_string(++n);
    K::Prepare(key);
    rows.push_back(K::Row(key, date));
  }
  auto reply = this->Import(K::kKey, rows);
  ASSERT_EQ(reply["code"], 200) << reply;
  auto list = this->List({{"pageSize", "50"}});
  for (const auto& r : list["rows"]) EXPECT_EQ(r[K::kDateKey], "2026-04-10") << r;

  // Numbers outside the accepted span, a day the calendar lacks and dots as separators are all
  // refused with the same message.
  for (const json& bad : {json(0), json(100000), json("2026-02-30"), json("2026.4.10")}) {
    K::Prepare("bad");
    reply = this->Import(K::kKey, json::array({K::Header(), K::Row("bad", bad)}));
    EXPECT_EQ(reply["msg"], std::string("导入失败，共 1 条数据错误：<br/>1、第 2 行的 ") +
                                K::kDateTitle + " 格式不正确，请输入有效的日期格式！")
        << bad;
  }
}

}  // namespace
}  // namespace rkt
