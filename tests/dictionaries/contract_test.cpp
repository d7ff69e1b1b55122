// Every one of the ten dictionaries answers the same contract at its own paths: the eight
// routes behind sign-in, the guarded list and its twin, add, detail, rename with the cascade
// into its own personnel column alone (none for resignation reasons), export with its title
// and width, delete and import.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support.h"

namespace {

using dicttest::json;
using Strings = std::vector<std::string>;

// One dictionary as the tests see it: key names both the route segment and the JSON field, while
// Key is the capitalised form that goes into the add and NoPermission routes.
struct Member {
  const char* key;
  const char* Key;
  const char* title;
  // An empty column equals no name in kBaseInfoColumns, so the cascade check then expects every
  // personnel column to be unchanged.
  const char* column;  // of baseinfo; "" for none
  int width;
};

const std::vector<Member> kMembers = {
    {"nation", "Nation", "民族类型", "nation", 20},
    {"marriage", "Marriage", "婚姻状况", "marriage", 20},
    {"political", "Political", "政治面貌", "political", 20},
    {"educational", "Educational", "文化程度", "educational", 20},
    {"major", "Major", "所学专业", "major", 30},
    {"professional", "Professional", "职称级别", "professional", 20},
    {"position", "Position", "职务类型", "position", 20},
    {"trade", "Trade", "工种类型", "trade", 20},
    {"jobtitle", "Jobtitle", "岗位名称", "jobtitle", 20},
    {"resignation", "Resignation", "离职原因", "", 20},
};

// The personnel columns checked after a rename. They match the non-empty column values of
// kMembers, so a new dictionary with a cascade needs an entry in both lists.
const Strings kBaseInfoColumns = {"nation", "marriage", "political", "educational", "major",
                                  "professional", "position", "trade", "jobtitle"};

class DictionaryContract : public dicttest::DictionaryTest {};

TEST_F(DictionaryContract, EveryDictionaryAnswersTheSameContract) {
  for (const Member& m : kMembers) {
    SCOPED_TRACE(m.key);
    // The fixture has already run SetUp once before the body. Running it again for each dictionary
    // empties the tables, so the ids 1 and 2 and the five log entries below hold for each pass.
    SetUp();
    const std::string base = std::string("/baseset/") + m.key;
    auto entry = [&](std::int64_t id, const std::string& t) { return json{{"id", id}, {m.key, t}}; };

    // A person who holds "甲" in every dictionary column.
    std::vector<std::pair<std::string, std::string>> person = {{"bid", "1"}};
    // The same text goes into all nine columns, so a cascade that wrote to a wrong column would
    // find a match there and show up below.
    for (const auto& c : kBaseInfoColumns) person.emplace_back(c, "甲");
    Person(person);

    ASSERT_EQ(SendJson("POST", base + "/add" + m.Key, {{m.key, "甲"}})["code"], 200);
    ASSERT_EQ(SendJson("POST", base + "/add" + m.Key, {{m.key, "乙"}})["code"], 200);
    // The refused duplicate stores no row and no log entry, which is why the list holds two rows
    // and the log later holds five entries, not six.
    EXPECT_EQ(SendJson("POST", base + "/add" + m.Key, {{m.key, "乙"}})["code"], 500);

    const httplib::Params page = {{"pageSize", "10"}};
    auto list = Get(base + "/list", page);
    EXPECT_EQ(list["rows"], json::array({entry(1, "甲"), entry(2, "乙")}));
    EXPECT_EQ(list["total"], 2);
    EXPECT_EQ(Get(base + "/list", page, ClerkToken())["code"], 601);
    // The clerk is refused on the guarded list with 601 but gets the administrator's rows through
    // the twin.
    EXPECT_EQ(Get(base + "/list" + m.Key + "NoPermission", page, ClerkToken())["rows"], list["rows"]);
    EXPECT_EQ(Get(base + "/2")["data"], entry(2, "乙"));

    ASSERT_EQ(SendJson("PUT", base, {{"id", 1}, {m.key, "丙"}})["code"], 200);
    EXPECT_EQ(Texts(m.key), (Strings{"丙", "乙"}));
    for (const auto& c : kBaseInfoColumns) {
      // For nation, only the nation column turns to "丙" and the other eight keep "甲"; for
      // resignation all nine keep it.
      EXPECT_EQ(BaseInfoColumn(c), Strings{c == m.column ? "丙" : "甲"}) << c;
    }

    auto exported = PostForm(base + "/export", {{"selections", "all"}});
    ASSERT_TRUE(exported);
    EXPECT_EQ(Rows(exported->body), (std::vector<Strings>{{m.title}, {"丙"}, {"乙"}}));
    auto widths = Widths(exported->body);
    ASSERT_TRUE(widths.contains("A")) << widths;
    // The width stored in the sheet may carry a fraction, so only its whole part is compared.
    EXPECT_EQ(std::floor(widths["A"].get<double>()), m.width) << widths;
    EXPECT_NE(exported->get_header_value("Content-Disposition").find(std::string(m.key) + "_"),
              std::string::npos);

    EXPECT_EQ(Send("DELETE", base + "/1", "")["code"], 200);
    EXPECT_EQ(Texts(m.key), (Strings{"乙"}));

    auto imported = Upload(base + "/importData", Workbook({{"A1", m.title}, {"A2", "丁"}}));
    EXPECT_EQ(imported["msg"], "导入成功，共 1 条数据");
    EXPECT_EQ(Texts(m.key), (Strings{"乙", "丁"}));

    auto log = OperLog();
    // Two adds, one rename, one delete and one import, in that order. Entry 1 is the add of "乙",
    // which is left unchecked.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[0], std::make_pair(std::string("新增") + m.title + "[甲]", 1));
    EXPECT_EQ(log[2], std::make_pair(std::string("修改") + m.title + "[甲]为[丙]", 2));
    EXPECT_EQ(log[3], std::make_pair(std::string("删除") + m.title + "[丙]", 3));
    EXPECT_EQ(log[4], std::make_pair(std::string("批量导入") + m.title + "，共 1 条", 5));
  }
}

TEST_F(DictionaryContract, EveryRouteNeedsSignIn) {
  struct Route {
    const char* method;
    std::string path;
  };
  for (const Member& m : kMembers) {
    const std::string base = std::string("/baseset/") + m.key;
    // These routes must stay in step with the ones the server registers; a route left out here is
    // not tested for sign-in.
    const std::vector<Route> routes = {
        {"GET", base + "/list"},           {"GET", base + "/list" + m.Key + "NoPermission"},
        {"POST", base + "/add" + m.Key},   {"GET", base + "/1"},
        {"PUT", base},                     {"DELETE", base + "/1"},
        {"POST", base + "/export"},        {"POST", base + "/importData"},
    };
    for (const auto& r : routes) {
      // The empty token stands for a caller who is not signed in. The refusal is read from the
      // code in the reply body.
      auto reply = Send(r.method, r.path, "{}", "");
      EXPECT_EQ(reply["code"], 401) << r.method << " " << r.path;
    }
    // The rename route takes no id in its path.
    httplib::Headers auth = {{"Authorization", "Bearer " + AdminToken()}};
    // The request is signed in as administrator, so the 404 shows that no such route exists and
    // not that access was refused. Here the HTTP status itself is checked.
    auto none = Client().Put("/api" + base + "/3", auth, "{}", "application/json");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->status, 404) << base;
  }
}

}  // namespace
