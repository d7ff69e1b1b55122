// Menu administration over HTTP, the selection trees, and the route tree built from menu rows.

#include <gtest/gtest.h>

#include "access_support.h"
#include "app/router/router.h"
#include "app/service/system/menu_service.h"

namespace {

using kv::dto::system::MenuListResponse;
using kv::dto::system::MenuMetaTreeResponse;
using kv::service::system::MenuService;
using kvtest::Api;
using kvtest::Count;
using kvtest::MenuRow;
using kvtest::Text;
using nlohmann::json;

// A small tree of its own (ids 9000+): directory 9001 with pages 9002 and 9003, 9004 below 9002,
// a disabled directory 9005 with an enabled child 9006.
constexpr const char* kTree = R"SQL(
DELETE FROM sys_menu WHERE menu_id >= 9000;
INSERT INTO sys_menu (menu_id, menu_name, parent_id, order_num, path, component, menu_type, perms, status, remark) VALUES
  (9001, '档案室', 0, 50, 'archive', '', 'M', '', '0', 'r'),
  (9002, '卷宗', 9001, 2, 'folder', 'files/baseinfo/index', 'C', 'x:folder:list', '0', 'keep?'),
  (9003, '借阅', 9001, 1, 'lend', 'files/labor/index', 'C', 'x:lend:list', '0', ''),
  (9004, '卷宗新增', 9002, 1, '', '', 'F', 'x:folder:add', '0', ''),
  (9005, '旧档案', 0, 51, 'old', '', 'M', '', '1', ''),
  (9006, '旧卷宗', 9005, 1, 'oldfolder', 'files/leave/index', 'C', '', '0', '');
ALTER TABLE sys_menu AUTO_INCREMENT = 9500;
)SQL";

// Runs each test against the same users and the same small menu tree beside the seeded one, so the
// ids in the cases can be written out.
class Menus : public kvtest::ServerTest {
 protected:
  void SetUp() override {
    kvtest::Env::Get().Sql(accesstest::kPeople);
    // Must follow the people script, which clears ids from 9000 up and the operation log. The
    // counter is set to 9500 at the end, so a menu created by a test gets an id above the tree's,
    // is found by MAX(menu_id), and is cleared by the next run of either script.
    kvtest::Env::Get().Sql(kTree);
    admin_ = As(1, "admin");
  }
  // Searches a selection tree depth first and returns a copy of the node with that id, or a JSON
  // null. Each node passed on the way must carry "children"; a leaf's empty array simply ends that
  // branch.
  static json Node(const json& tree, std::int64_t id) {
    for (const auto& n : tree) {
      if (n["id"] == id) return n;
      json found = Node(n["children"], id);
      if (!found.is_null()) return found;
    }
    return nullptr;
  }
  Api admin_;
};

// The name check looks at one parent at a time: 卷宗 is free below 9005 but taken below 9001, where
// 9002 has it. Refused requests must leave the row count as it was.
TEST_F(Menus, CreateChecksNameUnderTheSameParentAndFillsDefaults) {
  // Same name as 9002 but below another parent: accepted.
  json ok = admin_.Post("/api/system/menu",
                        {{"menuName", "卷宗"}, {"parentId", 9005}, {"menuType", "C"}});
  EXPECT_EQ(ok["code"], 200) << ok.dump();
  EXPECT_EQ(ok["msg"], "成功");
  json dup = admin_.Post("/api/system/menu",
                         {{"menuName", "卷宗"}, {"parentId", 9001}, {"menuType", "C"}});
  EXPECT_EQ(dup["code"], 500);
  EXPECT_EQ(dup["msg"], "新增菜单卷宗失败，菜单名称已存在");

  // A menu needs its name and its type; the defaults fill the rest.
  const std::int64_t menus = Count("SELECT COUNT(*) FROM sys_menu");
  // With both fields absent the name is reported first; the next request gives the name, and the
  // type is reported.
  json empty = admin_.Post("/api/system/menu", json::object());
  EXPECT_EQ(empty["code"], 500);
  EXPECT_EQ(empty["msg"], "菜单名称不能为空");
  json untyped = admin_.Post("/api/system/menu", {{"menuName", "无类型"}});
  EXPECT_EQ(untyped["msg"], "菜单类型不能为空");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_menu"), menus) << "nothing stored";
  json bare = admin_.Post("/api/system/menu", {{"menuName", "简"}, {"menuType", "M"}});
  ASSERT_EQ(bare["code"], 200) << bare.dump();
  // The five zeros are the parent, frame, cache, visible and status columns. CONCAT_WS skips NULL,
  // so a column left NULL would shorten the text and fail the comparison. The frame value is the
  // handler's own: a row inserted by SQL without it reads 1, as the detail test shows.
  EXPECT_EQ(
      Text("SELECT CONCAT_WS('|', menu_name, parent_id, is_frame, is_cache, visible, status, "
           "icon, create_by) FROM sys_menu WHERE menu_id = (SELECT MAX(menu_id) FROM sys_menu)"),
      "简|0|0|0|0|0|#|admin");

  // Text in a number field fails while the body is bound, and the message has to name the field.
  json bad = admin_.Post("/api/system/menu", {{"menuName", "x"}, {"parentId", "nine"}});
  EXPECT_EQ(bad["code"], 500);
  EXPECT_NE(bad["msg"].get<std::string>().find("parentId"), std::string::npos);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_oper_log"), 0) << "menu changes write no log row";
}

// An update replaces the row's editable columns with what the request holds, and what it omits
// becomes empty. A client therefore has to send the whole entry back, not just the changed fields.
TEST_F(Menus, UpdateWritesEveryColumnAndClearsTheRemark) {
  // Keeps name and parent, so the name check must not count the entry's own row as a duplicate.
  // Remark, component and perms are left out on purpose; all three are filled in the tree.
  json same = admin_.Put("/api/system/menu", {{"menuId", 9002},
                                              {"menuName", "卷宗"},
                                              {"parentId", 9001},
                                              {"orderNum", 7},
                                              {"path", "folder"},
                                              {"menuType", "C"},
                                              {"status", "0"},
                                              {"visible", "1"}});
  ASSERT_EQ(same["code"], 200) << same.dump();
  // Read as order 7, visible 1, three empty texts and the user. The four bars between 1 and admin
  // show that the texts are empty and not NULL, since CONCAT_WS would drop a NULL together with
  // its bar.
  EXPECT_EQ(Text("SELECT CONCAT_WS('|', order_num, visible, remark, component, perms, update_by) "
                 "FROM sys_menu WHERE menu_id = 9002"),
            "7|1||||admin");

  // 9002 already has this name below 9001, so its sibling cannot take it.
  json taken =
      admin_.Put("/api/system/menu",
                 {{"menuId", 9003}, {"menuName", "卷宗"}, {"parentId", 9001}, {"menuType", "C"}});
  EXPECT_EQ(taken["msg"], "修改菜单卷宗失败，菜单名称已存在");
  // An id without a row is answered as a success, not as an error.
  json nowhere =
      admin_.Put("/api/system/menu", {{"menuId", 77777}, {"menuName", "无"}, {"menuType", "C"}});
  EXPECT_EQ(nowhere["code"], 200);
}

// Parents must lead up to 0, so a move that would close a loop is refused. The cases go through
// the entry itself, its child 9002 and its grandchild 9004 (9001 > 9002 > 9004), then the same for
// a page and its button.
TEST_F(Menus, AnEntryCannotHangBelowItselfOrItsDescendants) {
  // The messages quote the name sent in the request, which is 档案室 in each case, even where the
  // entry moved is 9002.
  struct Case {
    std::int64_t menu, parent;
    const char* msg;
  } cases[] = {
      {9001, 9001, "修改菜单档案室失败，上级菜单不能选择自己"},
      {9001, 9002, "修改菜单档案室失败，上级菜单不能是自己的下级菜单"},
      {9001, 9004, "修改菜单档案室失败，上级菜单不能是自己的下级菜单"},
      {9002, 9004, "修改菜单档案室失败，上级菜单不能是自己的下级菜单"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parent);
    json r = admin_.Put("/api/system/menu", {{"menuId", c.menu},
                                             {"menuName", "档案室"},
                                             {"parentId", c.parent},
                                             {"menuType", "M"},
                                             {"status", "0"}});
    EXPECT_EQ(r["code"], 500);
    EXPECT_EQ(r["msg"], c.msg);
  }
  // Refused moves must leave both stored parents as they were.
  EXPECT_EQ(Text("SELECT parent_id FROM sys_menu WHERE menu_id = 9001"), "0");
  EXPECT_EQ(Text("SELECT parent_id FROM sys_menu WHERE menu_id = 9002"), "9001");

  // A move elsewhere, even below a sibling's subtree, is fine; a stored cycle does not hang it.
  kvtest::Env::Get().Sql("UPDATE sys_menu SET parent_id = 9006 WHERE menu_id = 9005");
  // 9005 now hangs below 9006 and 9006 below 9005, so the parents of the new place run 9006, 9005,
  // 9006 and do not reach 0. The request must still return, and it is accepted because 9003 is not
  // part of that loop.
  json moved = admin_.Put("/api/system/menu", {{"menuId", 9003},
                                               {"menuName", "借阅"},
                                               {"parentId", 9006},
                                               {"menuType", "C"},
                                               {"status", "0"}});
  EXPECT_EQ(moved["code"], 200) << moved.dump();
  EXPECT_EQ(Text("SELECT parent_id FROM sys_menu WHERE menu_id = 9003"), "9006");
}

// Deleting is refused while another row names the entry as its parent, and is otherwise a success,
// also for an id that has no row.
TEST_F(Menus, RemoveRefusesEntriesWithChildren) {
  // The child of 9002 is disabled first, to show that it still counts as a child. The link from
  // role 2 to 9003 is there to see what a deletion does to it.
  kvtest::Env::Get().Sql(
      "UPDATE sys_menu SET status = '1' WHERE menu_id = 9004;"
      "INSERT INTO sys_role_menu VALUES (2, 9003)");
  json r = admin_.Delete("/api/system/menu/9002");
  EXPECT_EQ(r["code"], 500);
  EXPECT_EQ(r["msg"], "存在子菜单，不允许删除");
  EXPECT_EQ(admin_.Delete("/api/system/menu/9003")["code"], 200);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_menu WHERE menu_id = 9003"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_role_menu WHERE menu_id = 9003"), 1) << "links stay";
  EXPECT_EQ(admin_.Delete("/api/system/menu/123456")["code"], 200);
  // Not a number reads as 0, and every top-level entry hangs below 0.
  EXPECT_EQ(admin_.Delete("/api/system/menu/abc")["msg"], "存在子菜单，不允许删除");
}

// The list is flat and takes filters; the detail reads one entry and answers an id that is no
// number with an empty record instead of an error.
TEST_F(Menus, ListDetailAndFilters) {
  json all = admin_.Get("/api/system/menu/list");
  ASSERT_EQ(all["code"], 200);
  // The seeded menus are in the list beside the six rows of the test, so the cases below filter
  // instead of counting.
  EXPECT_GT(all["data"].size(), 100u);
  json byName = admin_.Get("/api/system/menu/list?menuName=%E5%8D%B7%E5%AE%97");  // 卷宗
  std::vector<std::int64_t> ids;
  for (const auto& m : byName["data"]) ids.push_back(m["menuId"]);
  // The name filter matches part of a name: 卷宗, 卷宗新增 and 旧卷宗. Their parents are 9001, 9002 and
  // 9005, which gives this order.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{9002, 9004, 9006}));  // by parent, then order
  // The filter looks at the row's own status, so 9006 is not listed although its directory is
  // disabled.
  json off = admin_.Get("/api/system/menu/list?status=1");
  ASSERT_EQ(off["data"].size(), 1u);
  EXPECT_EQ(off["data"][0]["menuId"], 9005);
  EXPECT_TRUE(off["data"][0].contains("createTime"));

  json d = admin_.Get("/api/system/menu/9002");
  EXPECT_EQ(d["data"]["menuName"], "卷宗");
  // The tree script does not set this column, so the 1 is what the table gives a row inserted
  // without it.
  EXPECT_EQ(d["data"]["isFrame"], 1);
  EXPECT_EQ(d["data"]["isCache"], 0) << "NULL reads as 0";
  EXPECT_FALSE(d["data"].contains("createTime"));
  json none = admin_.Get("/api/system/menu/x");
  EXPECT_EQ(none["code"], 200);
  EXPECT_EQ(none["data"]["menuId"], 0);
  EXPECT_EQ(none["data"]["menuName"], "");
}

// Both replies carry the same tree of enabled entries; the second adds the ids the role has
// ticked. Disabling an entry hides what hangs below it, whatever the status of the children.
TEST_F(Menus, SelectionTreesAndARolesTicks) {
  json t = admin_.Get("/api/system/menu/treeselect");
  ASSERT_EQ(t["code"], 200);
  json dir = Node(t["data"], 9001);
  ASSERT_FALSE(dir.is_null());
  ASSERT_EQ(dir["children"].size(), 2u);
  // 9003 has order 1 and 9002 order 2, so the lower id does not come first.
  EXPECT_EQ(dir["children"][0]["id"], 9003) << "by order";
  EXPECT_EQ(dir["children"][0]["label"], "借阅");
  // A leaf has an empty array and not null; Node relies on finding the key.
  EXPECT_EQ(dir["children"][0]["children"], json::array());
  EXPECT_FALSE(dir["children"][0].contains("parentId"));
  EXPECT_TRUE(Node(t["data"], 9006).is_null()) << "below a disabled entry";
  EXPECT_TRUE(Node(t["data"], 9005).is_null());

  // Two good links, one to a disabled entry (9005) and one to an id without a menu row (424242).
  // The last two must not come back as ticks.
  kvtest::Env::Get().Sql(
      "INSERT INTO sys_role_menu VALUES (2, 9002), (2, 9005), (2, 424242), (2, 9004)");
  json r = admin_.Get("/api/system/menu/roleMenuTreeselect/2");
  ASSERT_EQ(r["code"], 200);
  // The tree is the full one and is not narrowed to what the role holds.
  EXPECT_EQ(r["menus"], t["data"]);
  std::vector<std::int64_t> keys = r["checkedKeys"].get<std::vector<std::int64_t>>();
  // Sorted here so that the check does not depend on the order of the reply.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::int64_t>{9002, 9004}));
  EXPECT_EQ(admin_.Get("/api/system/menu/roleMenuTreeselect/999")["checkedKeys"], json::array());
}

// Code 601 means signed in without the permission, 401 not signed in at all. Detail and selection
// tree are open to any signed-in user, while list and delete need a permission string.
TEST_F(Menus, ListNeedsItsPermissionAndReadsNeedOnlySignIn) {
  Api clerk(app_, kvtest::TokenFor(2, "clerk"));
  EXPECT_EQ(clerk.Get("/api/system/menu/list")["code"], 601);
  EXPECT_EQ(clerk.Get("/api/system/menu/9002")["code"], 200);
  EXPECT_EQ(clerk.Get("/api/system/menu/treeselect")["code"], 200);
  EXPECT_EQ(clerk.Delete("/api/system/menu/9003")["code"], 601);
  // The refused delete must not have reached the row.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sys_menu WHERE menu_id = 9003"), 1);
  // The same client and token are used again, so a grant must count from the next request on,
  // without a new sign-in.
  accesstest::GrantToRole(2, "system:menu:remove");
  EXPECT_EQ(clerk.Delete("/api/system/menu/9003")["code"], 200);
  EXPECT_EQ(Api(app_, "").Get("/api/system/menu/9002")["code"], 401);
}

// ---- the route tree --------------------------------------------------------------------------

// One route record, flattened to the fields the cases name.
struct Shape {
  std::string name, path, component;
  bool alwaysShow = false;
  std::string redirect, link;
  bool noCache = false;
  int children = -1;  // -1: null
};

// The fields are given by position, so their order must be that of Shape: Redirect and Link are
// neighbours of the same type, and a swap would compile. Absent children become -1, which keeps
// them apart from an empty list with 0.
Shape ShapeOf(const MenuMetaTreeResponse& r) {
  return {r.Name,         r.Path,
          r.Component,    r.AlwaysShow,
          r.Redirect,     r.Meta.Link,
          r.Meta.NoCache, r.Children ? static_cast<int>(r.Children->size()) : -1};
}

// Compares field by field, so that a failure names the field and the remaining ones are still
// checked.
void ExpectShape(const MenuMetaTreeResponse& r, const Shape& s) {
  Shape got = ShapeOf(r);
  EXPECT_EQ(got.name, s.name);
  EXPECT_EQ(got.path, s.path);
  EXPECT_EQ(got.component, s.component);
  EXPECT_EQ(got.alwaysShow, s.alwaysShow);
  EXPECT_EQ(got.redirect, s.redirect);
  EXPECT_EQ(got.link, s.link);
  EXPECT_EQ(got.noCache, s.noCache);
  EXPECT_EQ(got.children, s.children);
}

// Works on rows in memory, without a server: MenusToTree hangs them below parent 0,
// BuildRouterMenus turns the tree into route records, and the first record and its first child are
// compared.
TEST(RouteTree, RecordsOfEachKindOfEntry) {
  struct Case {
    // Without a firstChild the outer record alone is checked; its child count still tells whether
    // there are children.
    const char* what;
    std::vector<MenuListResponse> rows;
    Shape outer;
    std::optional<Shape> firstChild;
  };
  // Sets IsCache to 1, which comes out as noCache true on a page. The inner link case uses it too,
  // and there noCache stays false on both records.
  auto cached = [](MenuListResponse m) {
    m.IsCache = 1;
    return m;
  };
  // A top-level path gets a leading slash ("system" gives "/system") and names start with a
  // capital. A top-level page or inner link is wrapped: the outer record has path "/" and one
  // child that holds the real target. A 0 after the component makes a link external, and then its
  // address stays the path unchanged. A directory is shown with "noRedirect" when it has children;
  // below the top and without a component it uses ParentView.
  std::vector<Case> cases = {
      {"top-level directory with content",
       {MenuRow(1, 0, "M", "system"), MenuRow(2, 1, "C", "user", "system/user/index")},
       {"System", "/system", "Layout", true, "noRedirect", "", false, 1},
       Shape{"User", "user", "system/user/index", false, "", "", false, -1}},
      {"second-level directory without component, with children",
       {MenuRow(1, 0, "M", "system"), MenuRow(3, 1, "M", "log"),
        MenuRow(4, 3, "C", "operlog", "system/operlog/index")},
       {"System", "/system", "Layout", true, "noRedirect", "", false, 1},
       Shape{"Log", "log", "ParentView", true, "noRedirect", "", false, 1}},
      {"top-level page",
       {cached(MenuRow(1, 0, "C", "index", "dashboard/index"))},
       {"", "/", "Layout", false, "", "", true, 1},
       Shape{"Index", "index", "dashboard/index", false, "", "", true, -1}},
      {"top-level inner link",
       {cached(MenuRow(1, 0, "M", "https://a.b"))},
       {"Https://a.b", "/", "Layout", false, "", "", false, 1},
       Shape{"Https://a.b", "a/b", "InnerLink", false, "", "https://a.b", false, -1}},
      {"top-level external link",
       {MenuRow(1, 0, "M", "https://a.b", "", 0)},
       {"Https://a.b", "https://a.b", "Layout", false, "", "", false, -1},
       std::nullopt},
      {"inner link below the top",
       {MenuRow(1, 0, "M", "sys"), MenuRow(2, 1, "C", "http://www.x.cn:81/a.html")},
       {"Sys", "/sys", "Layout", true, "noRedirect", "", false, 1},
       Shape{"Http://www.x.cn:81/a.html", "x/cn/81/a/html", "InnerLink", false, "", "", false, -1}},
      {"external link below the top",
       {MenuRow(1, 0, "M", "sys"), MenuRow(2, 1, "C", "https://out.example.com", "", 0)},
       {"Sys", "/sys", "Layout", true, "noRedirect", "", false, 1},
       Shape{"Https://out.example.com", "https://out.example.com", "Layout", false, "", "", false,
             -1}},
      {"route name wins over the path",
       {MenuRow(1, 0, "M", "sys"), MenuRow(2, 1, "C", "user", "v/u", 1, "myUser")},
       {"Sys", "/sys", "Layout", true, "noRedirect", "", false, 1},
       Shape{"MyUser", "user", "v/u", false, "", "", false, -1}},
      {"directory without children and a page with buttons show no children",
       {MenuRow(1, 0, "M", "empty"), MenuRow(2, 0, "M", "sys"), MenuRow(3, 2, "C", "p", "v/p"),
        MenuRow(4, 3, "C", "q", "v/q")},
       {"Empty", "/empty", "Layout", false, "", "", false, -1},
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto routes = MenuService::BuildRouterMenus(MenuService::MenusToTree(c.rows, 0));
    // Ends the test here on an empty result, because the next line reads the first record.
    ASSERT_FALSE(routes.empty());
    ExpectShape(routes[0], c.outer);
    if (c.firstChild) {
      // The children must exist before the first one is read.
      ASSERT_TRUE(routes[0].Children);
      ExpectShape((*routes[0].Children)[0], *c.firstChild);
    }
  }
}

TEST(RouteTree, InnerLinkRewrite) {
  EXPECT_EQ(MenuService::InnerLinkReplacePath("https://a.b:8080/c.html"), "a/b/8080/c/html");
  EXPECT_EQ(MenuService::InnerLinkReplacePath("http://www.example.com"), "example/com");
}

}  // namespace
