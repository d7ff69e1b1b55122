// The database layer and the Redis client against the private servers.
#include <gtest/gtest.h>

#include <thread>

#include "app/dto/list_frame.h"
#include "framework/dal/db.h"
#include "framework/dal/redis.h"
#include "framework/dal/where.h"
#include "platform/console_log.h"
#include "support/harness.h"

namespace dal = kv::dal;
using kv::Decimal;
using kv::datetime::Date;
using kv::datetime::Datetime;

namespace {

struct Item {
  std::int64_t Id = 0;
  std::string Name;
  Decimal Amount;
  Date Day;
  Datetime Stamp;
  std::optional<std::int64_t> Parent;
  std::string Note;  // JSON only
  static constexpr std::string_view kTable = "t_item";
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&Item::Id, "id", "id", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&Item::Name, "name", "name"}, dal::Field{&Item::Amount, "amount", "amount"},
      dal::Field{&Item::Day, "day", "day"}, dal::Field{&Item::Stamp, "stamp", "stamp"},
      dal::Field{&Item::Parent, "parent_id", "parentId"}, dal::Field{&Item::Note, "", "note"});
};

// Records derived from Item's declaration: a row of three of its fields in an order of its
// own, and a body of three of its fields by JSON key only.
struct ItemRow : Item {
  static constexpr auto kFields = dal::Pick(Item::kFields, &Item::Parent, &Item::Id, &Item::Name);
};
struct ItemBody : Item {
  static constexpr auto kFields =
      dal::JsonOnly(dal::Pick(Item::kFields, &Item::Id, &Item::Name, &Item::Note));
};

// A row of a joined list: two of Item's fields and the parent's name.
struct Joined : Item {
  std::string ParentName;
  static constexpr auto kFields =
      std::tuple_cat(dal::Pick(Item::kFields, &Item::Id, &Item::Name),
                     std::make_tuple(dal::Field{&Joined::ParentName, "parent_name", "parentName"}));
};

class Store : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    kvtest::Env::Get().Sql(
        "DROP TABLE IF EXISTS t_item; CREATE TABLE t_item (id BIGINT AUTO_INCREMENT PRIMARY KEY, "
        "name VARCHAR(64) COLLATE utf8mb4_nopad_bin NOT NULL UNIQUE, amount DECIMAL(20,2), day DATE, "
        "stamp DATETIME, parent_id BIGINT) DEFAULT CHARSET=utf8mb4");
  }
  void SetUp() override { dal::DB().Exec("DELETE FROM t_item"); }
};

}  // namespace

TEST_F(Store, RecordRoundTrip) {
  auto& db = dal::DB();
  Item a;
  a.Name = "甲 ";  // trailing blank kept and compared exactly
  a.Amount = *Decimal::Parse("12345678901234567.89");
  a.Day = *kv::datetime::TimePoint::Local(2024, 3, 5);
  a.Stamp = *kv::datetime::TimePoint::Local(2024, 3, 5, 8, 5, 9);
  std::int64_t id = dal::Insert(db, a);
  ASSERT_GT(id, 0);
  Item b;
  b.Name = "甲";
  dal::Insert(db, b);  // differs only by the trailing blank: a distinct name

  auto got = dal::FindById<Item>(db, id);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Name, "甲 ");
  EXPECT_EQ(got->Amount.Text(), "12345678901234567.89");  // exact, not through a double
  EXPECT_EQ(got->Day.DateString(), "2024-03-05");
  EXPECT_EQ(got->Stamp.String(), "2024-03-05 08:05:09");
  EXPECT_FALSE(got->Parent.has_value());
  EXPECT_EQ(dal::Find<Item>(db, "WHERE name = ?", dal::Args("甲")).size(), 1u);

  nlohmann::json j = *got;
  EXPECT_EQ(j["day"], "2024-03-05");
  EXPECT_EQ(j["parentId"], nullptr);
  EXPECT_FALSE(dal::FindById<Item>(db, id + 1000).has_value());  // not found, not an error

  got->Name = "乙";
  got->Parent = 9;
  EXPECT_EQ(dal::Update(db, *got, {"name", "parent_id"}), 1u);
  EXPECT_EQ(dal::Update(db, *got, {"name", "parent_id"}), 0u);  // changed rows only
  EXPECT_THROW(dal::Update(db, *got, {"no_such_column"}), dal::DbError);
  auto again = dal::FindById<Item>(db, id);
  EXPECT_EQ(again->Name, "乙");
  EXPECT_EQ(*again->Parent, 9);
}

TEST_F(Store, PickedAndJsonOnlyFieldsComeFromTheModel) {
  using RowMeta = dal::Meta<ItemRow>;
  ASSERT_EQ(RowMeta::N, 3u);
  EXPECT_EQ(RowMeta::ColumnList(), "`parent_id`,`id`,`name`");  // the order of the members named
  EXPECT_EQ(RowMeta::Fields()[0].json, "parentId");
  EXPECT_EQ(RowMeta::Fields()[1].flags, dal::kPrimaryKey | dal::kAuto);
  EXPECT_EQ(RowMeta::ColumnOfJson("parentId"), "parent_id");

  auto& db = dal::DB();
  Item a;
  a.Name = "picked";
  a.Amount = *Decimal::Parse("3.50");
  a.Day = *kv::datetime::TimePoint::Local(2024, 3, 5);
  a.Parent = 7;
  std::int64_t id = dal::Insert(db, a);
  // Every column read, only the picked ones filled.
  auto rows = dal::ReadAll<ItemRow>(db.Query("SELECT * FROM t_item WHERE id = ?", dal::Args(id)));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].Id, id);
  EXPECT_EQ(rows[0].Name, "picked");
  EXPECT_EQ(rows[0].Parent.value_or(0), 7);
  EXPECT_TRUE(rows[0].Day.IsZero());
  EXPECT_EQ(nlohmann::json(rows[0]),
            nlohmann::json::parse(R"({"parentId":7,"id":)" + std::to_string(id) +
                                  R"(,"name":"picked"})"));

  using BodyMeta = dal::Meta<ItemBody>;
  EXPECT_EQ(BodyMeta::ColumnList(), "");
  EXPECT_EQ(BodyMeta::ColumnOfJson("name"), "");  // no request key reaches SQL
  EXPECT_EQ(BodyMeta::PrimaryKey(), -1);
  auto body =
      nlohmann::json::parse(R"({"id":5,"name":"n","note":"x","parentId":9})").get<ItemBody>();
  EXPECT_EQ(body.Id, 5);
  EXPECT_EQ(body.Name, "n");
  EXPECT_EQ(body.Note, "x");
  EXPECT_FALSE(body.Parent.has_value());  // not a key of the body
  auto none = dal::ReadAll<ItemBody>(db.Query("SELECT * FROM t_item WHERE id = ?", dal::Args(id)));
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0].Name, "");  // columns dropped: a row fills nothing
}

TEST_F(Store, ZeroDatesAreNull) {
  auto& db = dal::DB();
  Item a;
  a.Name = "zero";
  std::int64_t id = dal::Insert(db, a);
  EXPECT_EQ(dal::QueryInt(db, "SELECT COUNT(*) FROM t_item WHERE day IS NULL AND stamp IS NULL AND id = ?",
                          dal::Args(id)),
            1);
  auto got = dal::FindById<Item>(db, id);
  EXPECT_TRUE(got->Day.IsZero());
  EXPECT_EQ(nlohmann::json(*got)["stamp"], nullptr);
}

TEST_F(Store, TransactionRollsBackUnlessCommitted) {
  auto& db = dal::DB();
  {
    dal::Tx tx = db.Begin();
    Item a;
    a.Name = "x";
    dal::Insert(tx, a);
    // Leaving the scope without Commit.
  }
  EXPECT_EQ(dal::QueryInt(db, "SELECT COUNT(*) FROM t_item"), 0);
  try {
    dal::Tx tx = db.Begin();
    Item a;
    a.Name = "dup";
    dal::Insert(tx, a);
    dal::Insert(tx, a);  // duplicate key: throws, the first insert goes too
    tx.Commit();
    FAIL() << "duplicate accepted";
  } catch (const dal::DbError& e) {
    EXPECT_EQ(e.code, 1062u);
  }
  EXPECT_EQ(dal::QueryInt(db, "SELECT COUNT(*) FROM t_item"), 0);
  {
    dal::Tx tx = db.Begin();
    Item a;
    a.Name = "kept";
    dal::Insert(tx, a);
    tx.Commit();
    EXPECT_THROW(tx.Exec("SELECT 1"), dal::DbError);
  }
  EXPECT_EQ(dal::QueryInt(db, "SELECT COUNT(*) FROM t_item"), 1);
}

TEST_F(Store, FailedStatementIsLoggedWithoutValues) {
  std::string logged;
  kv::console::SetSink([&](const std::string& s) { logged += s; });
  EXPECT_THROW(dal::DB().Query("SELECT nope FROM t_item WHERE name = ?", dal::Args("secret-value")),
               dal::DbError);
  kv::console::SetSink({});
  // "2024/05/01 08:30:00 store_test.cpp:NN Error 1054 (42S22): ...\n[0.123ms] [rows:-] SQL"
  EXPECT_NE(logged.find("store_test.cpp:"), std::string::npos) << logged;
  EXPECT_NE(logged.find(" Error 1054 (42S22): Unknown column 'nope'"), std::string::npos) << logged;
  EXPECT_NE(logged.find("ms] [rows:-] SELECT nope FROM t_item WHERE name = ?"), std::string::npos) << logged;
  EXPECT_EQ(logged.find("secret-value"), std::string::npos);
}

TEST_F(Store, InWithEmptyListMatchesNothing) {
  auto& db = dal::DB();
  Item a;
  a.Name = "one";
  dal::Insert(db, a);
  dal::Params ps;
  std::string cond = dal::In("id", std::vector<std::int64_t>{}, ps);
  EXPECT_EQ(dal::QueryInt(db, "SELECT COUNT(*) FROM t_item WHERE " + cond, ps), 0);
}

TEST_F(Store, ListFrameFollowsSelections) {
  auto& db = dal::DB();
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 5; ++i) {
    Item a;
    a.Name = "n" + std::to_string(i);
    ids.push_back(dal::Insert(db, a));
  }
  dal::Where w;
  w.Text("name", "n", true);
  using kv::dto::ForExport;
  using kv::dto::ForList;
  auto page = kv::dto::ListRecords<Item>(db, w, "ORDER BY id", 2, 2, "", ForList);
  EXPECT_EQ(page.total, 5);
  ASSERT_EQ(page.rows.size(), 2u);
  EXPECT_EQ(page.rows[0].Id, ids[2]);
  EXPECT_EQ(kv::dto::ListRecords<Item>(db, w, "ORDER BY id", 1, 0, "", ForList).rows.size(), 0u);
  auto chosen = kv::dto::ListRecords<Item>(
      db, w, "ORDER BY id", 1, 1, " " + std::to_string(ids[1]) + " , " + std::to_string(ids[3]), ForList);
  EXPECT_EQ(chosen.rows.size(), 2u);
  EXPECT_EQ(chosen.total, 2);
  auto garbage = kv::dto::ListRecords<Item>(db, w, "ORDER BY id", 1, 1, ",a,", ForList);
  EXPECT_EQ(garbage.rows.size(), 5u);
  EXPECT_EQ(kv::dto::ListRecords<Item>(db, w, "ORDER BY id", 1, 1, "all", ForList).rows.size(), 1u);
  EXPECT_EQ(kv::dto::ListRecords<Item>(db, w, "ORDER BY id", 1, 1, "all", ForExport).rows.size(), 5u);
  EXPECT_EQ(kv::dto::ListRecords<Item>(db, w, "ORDER BY id", 2, 2, "", ForExport).rows.size(), 2u);
  dal::Where literal;
  literal.Text("name", "%", true);  // wildcards in the filter text are literal
  EXPECT_EQ(kv::dto::ListRecords<Item>(db, literal, "", 1, 10, "", ForList).total, 0);
}

// A joined source pages and selects like a table; the log lists answer id selections with total 0.
TEST_F(Store, ListFrameOverAJoinedSource) {
  auto& db = dal::DB();
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 4; ++i) {
    Item a;
    a.Name = "j" + std::to_string(i);
    if (i > 0) a.Parent = ids[0];
    ids.push_back(dal::Insert(db, a));
  }
  kv::dto::ListOptions o;
  o.source = {"SELECT t.id, t.name, p.name AS parent_name", "FROM t_item t LEFT JOIN t_item p ON p.id = t.parent_id"};
  o.idColumn = "t.id";
  dal::Where w;
  w.Text("p.name", "j0", false);
  auto page = kv::dto::ListRecords<Joined>(db, w, "ORDER BY t.id", 2, 2, "", kv::dto::ForList, o);
  EXPECT_EQ(page.total, 3);
  ASSERT_EQ(page.rows.size(), 1u);
  EXPECT_EQ(page.rows[0].Id, ids[3]);
  EXPECT_EQ(page.rows[0].ParentName, "j0");
  const std::string two = std::to_string(ids[1]) + "," + std::to_string(ids[0]);
  auto chosen = kv::dto::ListRecords<Joined>(db, w, "ORDER BY t.id", 1, 10, two, kv::dto::ForList, o);
  ASSERT_EQ(chosen.rows.size(), 1u);  // ids[0] has no parent, so the filter drops it
  EXPECT_EQ(chosen.total, 1);
  o.idSelectionTotalZero = true;
  for (const std::string& sel : {two, std::string("x")}) {
    auto r = kv::dto::ListRecords<Joined>(db, w, "ORDER BY t.id", 1, 1, sel, kv::dto::ForList, o);
    EXPECT_EQ(r.total, 0) << sel;
    EXPECT_EQ(r.rows.size(), sel == "x" ? 3u : 1u) << sel;
  }
  EXPECT_EQ(kv::dto::ListRecords<Joined>(db, w, "ORDER BY t.id", 1, 2, "all", kv::dto::ForList, o).total, 3);
}

// With `ownFrom`, a list whose filters name no joined column counts and pages the listed table
// alone and joins only the page's rows; a filter on a joined column still goes through the join.
TEST_F(Store, ListFrameCountsTheListedTableAloneWithoutAJoinedFilter) {
  auto& db = dal::DB();
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 4; ++i) {
    Item a;
    a.Name = "k" + std::to_string(i);
    if (i > 0) a.Parent = ids[0];
    ids.push_back(dal::Insert(db, a));
  }
  kv::dto::ListOptions o;
  // The join matches two rows per child (the parent twice), so a count through it would differ
  // from the listed table's count: the unfiltered total shows which one was counted.
  o.source = {"SELECT t.id, t.name, p.name AS parent_name",
              "FROM t_item t LEFT JOIN (SELECT id, name FROM t_item UNION ALL SELECT id, name FROM t_item) p "
              "ON p.id = t.parent_id"};
  o.idColumn = "t.id";
  o.ownFrom = "FROM t_item t";
  o.joinedAlias = "p";
  dal::Where none;
  auto page = kv::dto::ListRecords<Joined>(db, none, "ORDER BY t.id", 2, 1, "", kv::dto::ForList, o);
  EXPECT_EQ(page.total, 4);
  ASSERT_GE(page.rows.size(), 1u);
  EXPECT_EQ(page.rows[0].Id, ids[1]);
  EXPECT_EQ(page.rows[0].ParentName, "k0");  // the page's rows are joined
  dal::Where byParent;
  byParent.Text("p.name", "k0", false);
  EXPECT_EQ(kv::dto::ListRecords<Joined>(db, byParent, "ORDER BY t.id", 1, 10, "", kv::dto::ForList, o).total,
            6);  // through the join

  struct Case {
    const char* sql;
    bool names;
  };
  const Case cases[] = {
      {"bi.name = ?", true},
      {"(bi.department LIKE ?) AND (c.status LIKE ?)", true},
      {"position_details.bid = ?", false},
      {"xbi.name = ?", false},
      {"c.bid = ? AND c_bi.x = ?", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(kv::dto::NamesAlias(c.sql, "bi"), c.names) << c.sql;
}

TEST_F(Store, PoolServesConcurrentCallers) {
  std::vector<std::thread> ts;
  std::atomic<int> ok{0};
  for (int t = 0; t < 16; ++t) {
    ts.emplace_back([&] {
      for (int i = 0; i < 20; ++i)
        if (dal::QueryInt(dal::DB(), "SELECT ? + 1", dal::Args(i)) == i + 1) ++ok;
    });
  }
  for (auto& t : ts) t.join();
  EXPECT_EQ(ok.load(), 320);
}

TEST(RedisClient, Commands) {
  kvtest::Env::Get();
  auto& r = dal::Redis();
  const std::string k = kv::config::Data.kvsoft.name + ":t:";
  r.Ping();
  r.Set(k + "a", "1", 100);
  EXPECT_EQ(r.Get(k + "a").value_or(""), "1");
  EXPECT_GT(r.Ttl(k + "a"), 90);
  EXPECT_TRUE(r.SetIfExists(k + "a", "2", 100));
  EXPECT_FALSE(r.SetIfExists(k + "gone", "2", 100));
  EXPECT_FALSE(r.Exists(k + "gone"));
  EXPECT_EQ(r.GetDel(k + "a").value_or(""), "2");
  EXPECT_FALSE(r.Get(k + "a").has_value());
  EXPECT_EQ(r.Incr(k + "n"), 1);
  EXPECT_EQ(r.Incr(k + "n"), 2);
  for (int i = 0; i < 30; ++i) r.Set(k + "s:" + std::to_string(i), "v * ?", 100);
  EXPECT_EQ(r.Scan(k + "s:*").size(), 30u);
  EXPECT_EQ(r.Del(r.Scan(k + "*")), 31);  // n and the thirty s: keys
  EXPECT_EQ(r.Del({}), 0);
}

// Texts the system compares exactly (names, numbers, dictionary entries) must not fold case or
// ignore trailing blanks in the database either.
TEST(Schema, ExactlyComparedColumnsCompareBytes) {
  auto& env = kvtest::Env::Get();
  auto& db = dal::DB();
  const std::vector<std::pair<const char*, const char*>> columns = {
      {"sys_user", "user_name"},       {"baseinfo", "bid"},
      {"baseinfo", "nation"},          {"baseinfo", "political"},
      {"baseinfo", "marriage"},        {"baseinfo", "educational"},
      {"baseinfo", "major"},           {"baseinfo", "trade"},
      {"baseinfo", "professional"},    {"baseinfo", "position"},
      {"baseinfo", "jobtitle"},        {"educational_set", "educational"},
      {"jobtitle_set", "jobtitle"},    {"major_set", "major"},
      {"marriage_set", "marriage"},    {"nation_set", "nation"},
      {"political_set", "political"},  {"position_set", "position"},
      {"professional_set", "professional"}, {"resignation_set", "resignation"},
      {"trade_set", "trade"},          {"fieldshow", "t_name"},
      {"fieldshow", "field_name"},
  };
  for (const auto& [table, column] : columns) {
    auto rs = db.Query(
        "SELECT COLLATION_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND "
        "TABLE_NAME = ? AND COLUMN_NAME = ?",
        dal::Args(env.Database(), table, column));
    ASSERT_EQ(rs.size(), 1u) << table << "." << column;
    EXPECT_EQ(rs.rows[0][0].value_or(""), "utf8mb4_nopad_bin") << table << "." << column;
  }
  // Personnel numbers that differ only by case or a trailing blank are different numbers.
  db.Exec("INSERT INTO baseinfo (bid, name) VALUES ('A001', 'x'), ('a001 ', 'y')");
  EXPECT_EQ(dal::QueryInt(db, "SELECT COUNT(*) FROM baseinfo WHERE bid = ?", dal::Args("a001")), 0);
  EXPECT_EQ(dal::QueryInt(db, "SELECT COUNT(*) FROM baseinfo WHERE bid = ?", dal::Args("A001")), 1);
  db.Exec("DELETE FROM baseinfo WHERE bid IN ('A001', 'a001 ')");
}
