// The department tree over HTTP against the private MariaDB: reads, the nesting of the tree,
// the changes with their refusals, the rename carried into the personnel paths, and the guards.

#include <gtest/gtest.h>

#include "app/service/baseset/dept_service.h"
#include "reference_support.h"

namespace {

using kv::dto::baseset::DepartmentTreeResponse;
using kv::service::baseset::DepartmentService;
using kvtest::Api;
using kvtest::Count;
using kvtest::LastOperLog;
using kvtest::Text;
using nlohmann::json;

// 100 top; 101 技术部 (order 2) with child 103 开发组; 102 财务部 (order 1).
constexpr const char* kTree = R"SQL(
DELETE FROM department_set;
INSERT INTO department_set (dept_id, parent_id, ancestors, dept_name, order_num, leader, phone) VALUES
  (100, 0, '0', '部门列表', 0, '', ''),
  (101, 100, '0,100', '技术部', 2, '张工', '010-1'),
  (102, 100, '0,100', '财务部', 1, '', ''),
  (103, 101, '0,100,101', '开发组', 1, '', '');
DELETE FROM baseinfo;
DELETE FROM sys_oper_log;
)SQL";

// The tests start from the same four departments, an empty baseinfo and an empty log. They check
// the reply against the stored rows and the last log entry.
class Departments : public kvtest::ServerTest {
 protected:
  void SetUp() override {
    kvtest::Env::Get().Sql(std::string(reftest::kClerkSetup) + kTree);
    admin_ = As(1, "admin");
    clerk_ = As(2, "clerk");
  }
  static std::vector<std::int64_t> Ids(const json& rows) {
    std::vector<std::int64_t> ids;
    for (const auto& r : rows) ids.push_back(r["deptId"]);
    return ids;
  }
  Api admin_, clerk_;
};

TEST_F(Departments, TreeNestsRowsInOrderAndLeavesHaveEmptyChildren) {
  DepartmentService svc(kv::dal::DB());
  // The second argument is the parent to start under: 0 gives the whole tree, 100 the departments
  // below the top.
  json tree = DepartmentService::DeptListToTree(svc.GetDeptTree(), 0);
  // Siblings follow order_num, so 102 (order 1) comes before 101 (order 2) in spite of the ids. A
  // leaf carries an empty array, not a missing key.
  json expected = json::parse(R"([{"id":100,"label":"部门列表","children":[
      {"id":102,"label":"财务部","children":[]},
      {"id":101,"label":"技术部","children":[{"id":103,"label":"开发组","children":[]}]}]}])");
  EXPECT_EQ(tree, expected) << tree.dump();

  // Below the top department: the personnel page's view.
  json below = DepartmentService::DeptListToTree(svc.GetDeptTree(), 100);
  EXPECT_EQ(below.size(), 2u);

  // Without the top department nothing hangs from 0, whatever else exists.
  kvtest::Env::Get().Sql("DELETE FROM department_set WHERE dept_id = 100");
  // Rows 101 and 102 still name 100 as their parent, but no row has parent 0 any more, so the
  // result is empty.
  EXPECT_EQ(json(DepartmentService::DeptListToTree(svc.GetDeptTree(), 0)), json::array());
}

TEST_F(Departments, TreeOfBadRowsEnds) {
  // A row that names itself as parent and a pair that point at each other.
  std::vector<DepartmentTreeResponse> rows(4);
  // From 0 the walk reaches a (1) and then b (2). The third row would put id 1 under 2 again and
  // close a circle, so b must end with no children. The row with id 5 names itself and is not
  // reachable from 0, which leaves one root.
  rows[0].Id = 1, rows[0].ParentId = 0, rows[0].Label = "a";
  rows[1].Id = 2, rows[1].ParentId = 1, rows[1].Label = "b";
  rows[2].Id = 1, rows[2].ParentId = 2, rows[2].Label = "a again";
  rows[3].Id = 5, rows[3].ParentId = 5, rows[3].Label = "self";
  json tree = DepartmentService::DeptListToTree(rows, 0);
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_EQ(tree[0]["children"][0]["label"], "b");
  EXPECT_EQ(tree[0]["children"][0]["children"], json::array());
}

TEST_F(Departments, ListFiltersBySubstringAndGuards) {
  json all = admin_.Get("/api/baseset/department/list");
  ASSERT_EQ(all["code"], 200) << all.dump();
  // The flat list is sorted by order_num over the whole table, not by the tree: 103 (order 1)
  // stands before its parent 101 (order 2), and after 102, which has the same order and a lower
  // id.
  EXPECT_EQ(Ids(all["data"]), (std::vector<std::int64_t>{100, 102, 103, 101}));
  EXPECT_FALSE(all["data"][0].contains("leader"));

  EXPECT_EQ(Ids(admin_.Get("/api/baseset/department/list?deptName=%E5%8F%91")["data"]),
            (std::vector<std::int64_t>{103}));  // "发"
  // %25 arrives as a percent sign. It has to be searched for as a plain character; taken as a LIKE
  // wildcard it would return all four rows.
  EXPECT_EQ(admin_.Get("/api/baseset/department/list?deptName=%25")["data"], json::array());

  json refused = clerk_.Get("/api/baseset/department/list");
  EXPECT_EQ(refused["code"], 601);
  EXPECT_EQ(refused["msg"], "权限不足");
  EXPECT_EQ(clerk_.Get("/api/baseset/department/list/exclude/101")["code"], 601);
  reftest::GrantClerk("baseset:department:list", 9001);
  EXPECT_EQ(clerk_.Get("/api/baseset/department/list")["code"], 200);
  EXPECT_EQ(clerk_.Get("/api/baseset/department/list/exclude/101")["code"], 200);
}

TEST_F(Departments, ListExcludeDropsTheSubtreeByWholeAncestorItems) {
  kvtest::Env::Get().Sql(R"SQL(
    INSERT INTO department_set (dept_id, parent_id, ancestors, dept_name, order_num) VALUES
      (12, 100, '0,100', 'd12', 10), (13, 12, '0,100,12', 'd13', 11),
      (14, 13, '0,100,12,13', 'd14', 12), (112, 100, '0,100', 'd112', 13),
      (113, 112, '0,100,112', 'd113', 14), (120, 100, '0,100', 'd120', 15);)SQL");
  json j = admin_.Get("/api/baseset/department/list/exclude/12");
  ASSERT_EQ(j["code"], 200);
  // Gone are 12 itself and 13 and 14, whose ancestors hold 12 as a whole item. 113 stays: its
  // ancestors 0,100,112 contain the digits 12 but not the item.
  EXPECT_EQ(Ids(j["data"]), (std::vector<std::int64_t>{100, 102, 103, 101, 112, 113, 120}));
}

TEST_F(Departments, DetailAnswersZerosForUnknownIds) {
  json d = admin_.Get("/api/baseset/department/101");
  EXPECT_EQ(d["data"]["deptName"], "技术部");
  EXPECT_EQ(d["data"]["leader"], "张工");
  EXPECT_EQ(d["data"]["phone"], "010-1");
  // 12abc must not be read as 12, and the last one has more digits than a 64-bit integer can hold;
  // both count as unknown.
  for (const char* id : {"999", "abc", "12abc", "99999999999999999999"}) {
    json z = admin_.Get(std::string("/api/baseset/department/") + id);
    EXPECT_EQ(z["code"], 200) << id;
    EXPECT_EQ(z["data"]["deptId"], 0) << id;
    EXPECT_EQ(z["data"]["deptName"], "") << id;
  }
}

TEST_F(Departments, CreateComputesAncestorsAndRefuses) {
  // The cases build on one another. The second repeats the first and is refused, while the third
  // may use the same name because it has another parent. A new row's ancestors are its parent's
  // plus the parent's id: below 103 that is 0,100,101 and 103. Parent 0 is refused like an unknown
  // one, so no second tree can begin. A slash is refused since it separates the names in the
  // personnel paths.
  struct Case {
    std::int64_t parent;
    std::string name;
    std::string msg;        // "" = created
    std::string ancestors;  // of the created row
  } cases[] = {
      {100, "行政部", "", "0,100"},
      {100, "行政部", "新增部门 行政部 失败，该部门名称已存在！", ""},
      {101, "行政部", "", "0,100,101"},
      {103, "一组", "", "0,100,101,103"},
      {999, "孤儿", "新增部门 孤儿 失败，上级部门不存在！", ""},
      {0, "第二棵树", "新增部门 第二棵树 失败，上级部门不存在！", ""},
      {100, "甲/乙", "新增部门 甲/乙 失败，部门名称不能包含“/”！", ""},
  };
  for (const auto& k : cases) {
    std::int64_t before = Count("SELECT COUNT(*) FROM department_set");
    json r = admin_.Post("/api/baseset/department", {{"parentId", k.parent},
                                                     {"deptName", k.name},
                                                     {"orderNum", 3},
                                                     {"leader", "李"},
                                                     {"phone", "1"}});
    if (k.msg.empty()) {
      ASSERT_EQ(r["code"], 200) << k.name << r.dump();
      EXPECT_EQ(r["msg"], "成功");
      EXPECT_EQ(Text("SELECT ancestors FROM department_set WHERE dept_name = '" + k.name +
                     "' AND parent_id = " + std::to_string(k.parent)),
                k.ancestors);
      EXPECT_EQ(LastOperLog(), "新增部门名称[" + k.name + "]|1");
    } else {
      EXPECT_EQ(r["code"], 500) << k.name;
      EXPECT_EQ(r["msg"], k.msg);
      EXPECT_EQ(Count("SELECT COUNT(*) FROM department_set"), before);
    }
  }
  EXPECT_EQ(admin_.Post("/api/baseset/department", {{"parentId", "x"}})["code"], 500);
}

TEST_F(Departments, UpdateMovesOnlyChildlessDepartmentsToRealParents) {
  // The ancestors sent here are meant to be disregarded; the checks below expect the values worked
  // out from the parent.
  auto put = [&](std::int64_t id, std::int64_t parent, const std::string& name) {
    return admin_.Put("/api/baseset/department", {{"deptId", id},
                                                  {"parentId", parent},
                                                  {"ancestors", "ignored"},
                                                  {"deptName", name},
                                                  {"orderNum", 5},
                                                  {"leader", "王"},
                                                  {"phone", "2"}});
  };
  // All are refused, so each meets the tree as SetUp left it. 101 cannot move because 103 is below
  // it; 102 cannot be called 技术部 because 101, under the same parent, is.
  struct Case {
    std::int64_t id, parent;
    std::string name, msg;
  } refusals[] = {
      {101, 102, "技术部", "存在子级部门，无法直接修改其所属部门！"},
      {102, 100, "技术部", "修改部门 技术部 失败，该部门名称已存在！"},
      {103, 103, "开发组", "修改部门 开发组 失败，上级部门不能是它自己！"},
      {103, 999, "开发组", "修改部门 开发组 失败，上级部门不存在！"},
      {103, 101, "开/发", "修改部门 开/发 失败，部门名称不能包含“/”！"},
      {999, 100, "无此部门", "record not found"},
  };
  for (const auto& k : refusals) {
    json r = put(k.id, k.parent, k.name);
    EXPECT_EQ(r["code"], 500) << k.msg;
    EXPECT_EQ(r["msg"], k.msg);
  }
  EXPECT_EQ(Text("SELECT CONCAT(parent_id, ' ', ancestors, ' ', dept_name) FROM department_set "
                 "WHERE dept_id = 103"),
            "101 0,100,101 开发组");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_oper_log"), 0);

  // Same parent with children: other fields change, the log names the name twice.
  json same = put(101, 100, "技术部");
  ASSERT_EQ(same["code"], 200) << same.dump();
  EXPECT_EQ(Text("SELECT leader FROM department_set WHERE dept_id = 101"), "王");
  EXPECT_EQ(LastOperLog(), "修改部门名称[技术部]为[技术部]|2");

  // A childless department moves, and takes its new parent's ancestors.
  ASSERT_EQ(put(103, 102, "开发组")["code"], 200);
  EXPECT_EQ(Text("SELECT ancestors FROM department_set WHERE dept_id = 103"), "0,100,102");

  // Editing the top department keeps what its children inherit.
  ASSERT_EQ(put(100, 0, "某公司")["code"], 200);
  // The top was sent with parent 0 again, which is accepted as no move. Its ancestors must stay 0,
  // because a new child gets them as the start of its own, as the insert after this shows.
  EXPECT_EQ(Text("SELECT ancestors FROM department_set WHERE dept_id = 100"), "0");
  ASSERT_EQ(
      admin_.Post("/api/baseset/department", {{"parentId", 100}, {"deptName", "新部"}})["code"],
      200);
  EXPECT_EQ(Text("SELECT ancestors FROM department_set WHERE dept_name = '新部'"), "0,100");
}

TEST_F(Departments, RenameRewritesWholePathSegmentsOnly) {
  kvtest::Env::Get().Sql(R"SQL(
    INSERT INTO baseinfo (id, bid, name, department, update_by) VALUES
      (1, '001', 'p1', '技术部/开发组', 'u'), (2, '002', 'p2', '开发组/前端', 'u'),
      (3, '003', 'p3', '开发组A', 'u'), (4, '004', 'p4', 'A开发组/前端', 'u'),
      (5, '005', 'p5', '技术部/开发组/前端', 'u'), (6, '006', 'p6', '开发组', 'u'),
      (7, '007', 'p7', '', 'u'), (8, '008', 'p8', '开发', 'u'),
      (9, '009', 'p9', '开发组/开发组', 'u');)SQL");
  json r = admin_.Put("/api/baseset/department",
                      {{"deptId", 103}, {"parentId", 101}, {"deptName", "研发组"}});
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(LastOperLog(), "修改部门名称[开发组]为[研发组]|2");
  // Indexed by id minus 1. The name is replaced as a last, first, middle and sole segment (rows 1,
  // 2, 5, 6) and twice in row 9, where both segments match and share a slash. Rows 3, 4 and 8
  // merely resemble it, and a plain text replacement would have changed 3 and 4.
  const char* expected[] = {"技术部/研发组",      "研发组/前端", "开发组A", "A开发组/前端",
                            "技术部/研发组/前端", "研发组",      "",        "开发",
                            "研发组/研发组"};
  for (int id = 1; id <= 9; ++id) {
    EXPECT_EQ(Text("SELECT department FROM baseinfo WHERE id = " + std::to_string(id)),
              expected[id - 1])
        << id;
  }
  // The rewrite must not look like an edit of the person: update_by and update_time stay as
  // inserted.
  EXPECT_EQ(
      Count("SELECT COUNT(*) FROM baseinfo WHERE update_by <> 'u' OR update_time IS NOT NULL"), 0);
}

TEST_F(Departments, RenameAndPathsChangeTogetherOrNotAtAll) {
  // The rewritten path of row 2 no longer fits its column: the whole update rolls back.
  kvtest::Env::Get().Sql(
      "INSERT INTO baseinfo (id, bid, department) VALUES (1, '001', '技术部/开发组'),"
      " (2, '002', CONCAT('开发组/', REPEAT('x', 995)));");
  // The new name has 9 characters instead of 3, so row 2's path grows from 999 to 1005.
  json r = admin_.Put("/api/baseset/department",
                      {{"deptId", 103}, {"parentId", 101}, {"deptName", "研发组研发组研发组"}});
  EXPECT_EQ(r["code"], 500) << r.dump();
  EXPECT_EQ(Text("SELECT dept_name FROM department_set WHERE dept_id = 103"), "开发组");
  // Row 1's new path would have fitted, yet it is undone too, together with the department's own
  // name and the log entry.
  EXPECT_EQ(Text("SELECT department FROM baseinfo WHERE id = 1"), "技术部/开发组");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_oper_log"), 0);
}

TEST_F(Departments, RemoveRefusesParentsAndTheTop) {
  kvtest::Env::Get().Sql(
      "INSERT INTO baseinfo (id, bid, department) VALUES (1, '001', '技术部/开发组')");
  json parent = admin_.Delete("/api/baseset/department/101");
  EXPECT_EQ(parent["code"], 500);
  EXPECT_EQ(parent["msg"], "准备删除的部门还存在下级部门，暂时不允许删除！");

  // With its children gone, the top can no longer be refused as a parent, so the next refusal is
  // about being the top.
  kvtest::Env::Get().Sql("DELETE FROM department_set WHERE dept_id <> 100");
  json top = admin_.Delete("/api/baseset/department/100");
  EXPECT_EQ(top["code"], 500);
  EXPECT_EQ(top["msg"], "顶级部门不允许删除！");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM department_set WHERE dept_id = 100"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_oper_log"), 0);

  // Loading the tree again also empties baseinfo and the log, so the person has to be inserted
  // once more.
  kvtest::Env::Get().Sql(kTree);
  kvtest::Env::Get().Sql(
      "INSERT INTO baseinfo (id, bid, department) VALUES (1, '001', '技术部/开发组')");
  json leaf = admin_.Delete("/api/baseset/department/103");
  ASSERT_EQ(leaf["code"], 200) << leaf.dump();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM department_set WHERE dept_id = 103"), 0);
  EXPECT_EQ(LastOperLog(), "删除部门名称[开发组]|3");
  // Deleting a department leaves the paths that mention it alone, unlike a rename.
  EXPECT_EQ(Text("SELECT department FROM baseinfo WHERE id = 1"), "技术部/开发组");

  // An unknown id is no error and is logged, with an empty name in the brackets.
  EXPECT_EQ(admin_.Delete("/api/baseset/department/999")["code"], 200);
  EXPECT_EQ(LastOperLog(), "删除部门名称[]|3");
}

TEST_F(Departments, CleanKeepsTheTopAndNeedsItsPermission) {
  json refused = clerk_.Delete("/api/baseset/department/clean");
  EXPECT_EQ(refused["code"], 601);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM department_set"), 4);

  reftest::GrantClerk("baseset:department:clean", 9002);
  json r = clerk_.Delete("/api/baseset/department/clean");
  ASSERT_EQ(r["code"], 200) << r.dump();
  EXPECT_EQ(r["msg"], "成功");
  EXPECT_EQ(Text("SELECT GROUP_CONCAT(CONCAT(dept_id, ' ', dept_name, ' ', ancestors)) FROM "
                 "department_set"),
            "100 部门列表 0");
  EXPECT_EQ(LastOperLog(), "清除所有的部门名称|7");
  EXPECT_EQ(Text("SELECT oper_name FROM sys_oper_log"), "clerk");

  // Nothing left to clear is still a clearing, logged again.
  ASSERT_EQ(admin_.Delete("/api/baseset/department/clean")["code"], 200);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_oper_log WHERE business_type = 7"), 2);
}

TEST_F(Departments, EveryRouteNeedsASession) {
  Api anonymous(app_, "");
  for (const auto& r :
       {anonymous.Get("/api/baseset/department/list"),
        anonymous.Get("/api/baseset/department/list/exclude/1"),
        anonymous.Get("/api/baseset/department/101"),
        anonymous.Post("/api/baseset/department", {{"parentId", 100}, {"deptName", "x"}}),
        anonymous.Put("/api/baseset/department", {{"deptId", 101}}),
        anonymous.Delete("/api/baseset/department/103"),
        anonymous.Delete("/api/baseset/department/clean")}) {
    EXPECT_EQ(r["code"], 401);
    EXPECT_EQ(r["msg"], "未登录");
  }
  // The list above includes a create, a delete and the clearing; four rows left means none of them
  // got as far as the table.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM department_set"), 4);
}

}  // namespace
