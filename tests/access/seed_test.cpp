// The installation's menu tree: every permission string that the route table guards with is
// carried by a menu row, every string the pages ask about before acting too, every page names
// a view of the front end, and the paths the front end hard-codes exist in the route tree.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "access_support.h"
#include "app/router/route_permissions.h"
#include "app/service/system/menu_service.h"

namespace {

using kv::service::system::MenuService;

// Views that menu rows may name (besides Layout, ParentView and InnerLink).
const std::set<std::string> kViewPaths = {
    "baseset/department/index",
    "baseset/educational/index",
    "baseset/jobtitle/index",
    "baseset/major/index",
    "baseset/marriage/index",
    "baseset/nation/index",
    "baseset/political/index",
    "baseset/position/index",
    "baseset/professional/index",
    "baseset/resignation/index",
    "baseset/trade/index",
    "chart/index",
    "database/databackup/index",
    "database/datarestore/index",
    "database/dataclear/index",
    "files/baseinfo/index",
    "files/labor/index",
    "files/certificate/index",
    "files/leave/index",
    "files/occupationInjury/index",
    "files/partyFee/index",
    "files/positionDetails/index",
    "files/training/index",
    "index",
    "indexWrapper",
    "indexBackground",
    "login",
    "redirect/index",
    "error/401",
    "error/404",
    "system/user/index",
    "system/role/index",
    "system/menu/index",
    "system/custom/index",
    "system/others/index",
    "system/annountcement/index",
    "system/myannountcement/index",
    "system/logininfor/index",
    "system/operlog/index",
    "system/onlineuser/index",
    "system/user/profile/index",
};

// What the pages ask the permission query about before an action, by page.
std::map<std::string, std::vector<std::string>> PreChecks() {
  // Each key is compared for equality with a menu row's component and each string with a row's
  // perms, so case and spelling here must match the seeded rows exactly.
  std::map<std::string, std::vector<std::string>> m;
  auto with = [](const std::string& prefix, std::initializer_list<const char*> actions) {
    std::vector<std::string> out;
    for (const char* a : actions) out.push_back(prefix + ":" + a);
    return out;
  };
  auto seven = [&](const std::string& prefix) {
    return with(prefix, {"add", "edit", "delete", "import", "export", "print", "table"});
  };
  // The first list is taken by value and extended, so calls can be nested; the second may be a
  // braced list of full strings, as for files/certificate/index.
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  m["baseset/department/index"] = {"baseset:department:clean"};
  m["database/databackup/index"] = {"database:databackup:view", "database:databackup:autoset"};
  // Matching is case-sensitive, so lizhiInfo and lizhiinfo_table must keep their different
  // capitals.
  m["files/baseinfo/index"] =
      join(seven("files:baseinfo"),
           with("files:baseinfo", {"diaodong", "diaodonginfo", "diaodonginfo_table",
                                   "diaodonginfo_delete", "lizhi", "lizhiInfo", "lizhiinfo_table",
                                   "lizhiinfo_delete", "lizhiHistory", "lizhiHistory_delete"}));
  // Three prefixes meet on one page: the files:renewal and files:termination strings must also sit
  // on or directly under files/labor/index.
  m["files/labor/index"] =
      join(join(seven("files:labor"),
                with("files:renewal", {"list", "apply", "edit", "review", "export", "print"})),
           with("files:termination",
                {"list", "apply", "edit", "approve", "refuse", "import", "export", "print"}));
  m["files/certificate/index"] = join(seven("files:certificate"), {"files:certificateReview:list"});
  m["files/leave/index"] = join(seven("files:leave"), {"files:leave:actualReturn"});
  // The std::string wrappers are needed because two character pointers cannot be added. For
  // "training" the key is files/training/index and the strings run from files:training:add to
  // files:training:table.
  for (const char* k : {"occupationInjury", "partyFee", "positionDetails", "training"}) {
    m[std::string("files/") + k + "/index"] = seven(std::string("files:") + k);
  }
  m["system/user/index"] =
      with("system:user", {"add", "edit", "remove", "resetPwd", "role", "import", "export"});
  m["system/role/index"] = with("system:role", {"add", "edit", "remove", "user", "export"});
  m["system/menu/index"] = with("system:menu", {"add", "edit", "remove"});
  m["system/annountcement/index"] =
      with("system:annountcement", {"add", "edit", "remove", "release", "doReovke", "export"});
  m["system/logininfor/index"] = with("system:logininfor", {"remove", "unlock", "export"});
  m["system/operlog/index"] = with("system:operlog", {"remove", "export"});
  m["system/onlineuser/index"] = {"system:onlineuser:forceLogout"};
  return m;
}

// One sys_menu row. The tests rely on three types: M for a top-level directory, C for a page below
// an M row, F for a button below a C row. The field order must match the braced list in
// SetUpTestSuite, which fills the struct by position.
struct MenuRow {
  std::int64_t id, parent;
  std::string name, path, component, type, perms, status;
  std::int64_t isFrame;
};

class Seed : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, so the tests share one snapshot of the freshly
  // reset menu table; a later change to the table would not show in rows_.
  static void SetUpTestSuite() {
    kvtest::Env::Get().ResetDatabase();
    auto rs = kv::dal::DB().Query(
        "SELECT menu_id, parent_id, menu_name, path, component, menu_type, perms, status, "
        "is_frame FROM sys_menu ORDER BY menu_id");
    // rows_ is static and outlives a run of the suite, so a repeated run in the same process would
    // otherwise append the rows a second time.
    rows_.clear();
    for (const auto& r : rs.rows) {
      // Columns are read by their position in the SELECT, so both lists must change together. A
      // NULL is_frame loads as 0, which ShapeOfTheTree rejects on an M row.
      rows_.push_back({std::stoll(*r[0]), std::stoll(*r[1]), *r[2], *r[3], *r[4], *r[5], *r[6],
                       *r[7], r[8] ? std::stoll(*r[8]) : 0});
    }
  }
  // The pointer refers into rows_ and stays valid only until the rows are loaded again. An unknown
  // id gives nullptr, which callers check before using the row.
  static const MenuRow* ById(std::int64_t id) {
    for (const auto& r : rows_)
      if (r.id == id) return &r;
    return nullptr;
  }
  // The rows carrying the string, each with the component of the page it hangs below.
  static std::vector<const MenuRow*> Carrying(const std::string& perm) {
    // Several rows may carry the same string, and the whole perms value has to match, not a part
    // of it.
    std::vector<const MenuRow*> out;
    for (const auto& r : rows_)
      if (r.perms == perm) out.push_back(&r);
    return out;
  }
  static std::vector<MenuRow> rows_;
};
std::vector<MenuRow> Seed::rows_;

TEST_F(Seed, EveryGuardedStringIsCarriedByAnEnabledMenuRow) {
  ASSERT_FALSE(rows_.empty());
  // Missing strings are gathered first, so one failure names them all; the set folds a string
  // guarded on several routes into one entry.
  std::set<std::string> missing;
  for (const auto& p : kv::router::RoutePermissions()) {
    for (std::string_view s : p.Strings()) {
      if (s.empty()) continue;
      bool found = false;
      // One carrier with status "0" is enough, even if other rows with the same string have
      // another status.
      for (const MenuRow* r : Carrying(std::string(s))) found = found || r->status == "0";
      if (!found) missing.insert(std::string(s));
    }
  }
  EXPECT_TRUE(missing.empty()) << "not carried: " << ::testing::PrintToString(missing);
}

TEST_F(Seed, EveryPreCheckIsCarriedUnderItsPage) {
  for (const auto& [view, perms] : PreChecks()) {
    for (const auto& perm : perms) {
      auto carriers = Carrying(perm);
      // A string with no carrier ends the whole test here, whereas one carried under the wrong
      // page is reported below and the loop goes on.
      ASSERT_FALSE(carriers.empty()) << perm;
      // The string sits on the page itself or on a button directly below it.
      bool underPage = false;
      for (const MenuRow* r : carriers) {
        // A button is judged by its parent and any other row by itself, so an M row fails the type
        // check that follows. A button whose parent id is unknown yields nullptr and does not
        // count.
        const MenuRow* page = r->type == "F" ? ById(r->parent) : r;
        underPage = underPage || (page && page->type == "C" && page->component == view);
      }
      EXPECT_TRUE(underPage) << perm << " is not on or under " << view;
    }
  }
}

TEST_F(Seed, ShapeOfTheTree) {
  std::set<std::string> topPaths;
  for (const auto& r : rows_) {
    // Adds the menu name to any failure in this pass of the loop, since most checks below print
    // only the compared values.
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.status, "0");
    if (r.type == "M") {
      // With directories only at parent 0, pages only below directories and buttons only below
      // pages, the tree is exactly three levels deep.
      EXPECT_EQ(r.parent, 0);
      EXPECT_EQ(r.isFrame, 1);
      EXPECT_EQ(r.component, "");
      topPaths.insert(r.path);
    } else if (r.type == "C") {
      EXPECT_EQ(kViewPaths.count(r.component), 1u) << r.component;
      const MenuRow* dir = ById(r.parent);
      // The assertion stops the test before a null parent would be dereferenced.
      ASSERT_NE(dir, nullptr);
      EXPECT_EQ(dir->type, "M");
      EXPECT_FALSE(r.path.empty());
    } else {
      ASSERT_EQ(r.type, "F");
      const MenuRow* page = ById(r.parent);
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->type, "C");
      EXPECT_FALSE(r.perms.empty());
    }
  }
  for (const char* p : {"system", "files", "baseset", "database"})
    EXPECT_EQ(topPaths.count(p), 1u) << p;

  // Each page's own permission is its list permission where the route table has one.
  std::map<std::string, std::string> listOf;
  // Only GET routes of kind List whose path ends in /list are collected, keyed by permission; the
  // path is kept but only the key is looked up.
  for (const auto& p : kv::router::RoutePermissions()) {
    if (p.kind == kv::router::GuardKind::List && p.path.ends_with("/list") && p.method == "GET")
      listOf[std::string(p.perm)] = std::string(p.path);
  }
  for (const auto& r : rows_) {
    // Pages with no permission are skipped, and one whose permission does not end in :list is not
    // checked against the routes.
    if (r.type != "C" || r.perms.empty()) continue;
    if (r.perms.ends_with(":list")) {
      EXPECT_EQ(listOf.count(r.perms), 1u) << r.perms;
    }
  }

  const MenuRow* e102 = ById(102);
  ASSERT_NE(e102, nullptr);
  EXPECT_EQ(e102->name, "菜单管理");
  EXPECT_EQ(e102->component, "system/menu/index");
  // Comparing with a one-element vector also proves that exactly one row has this name.
  auto inbox =
      kv::dal::Pluck(kv::dal::DB(), "SELECT component FROM sys_menu WHERE menu_name = '我的消息'");
  EXPECT_EQ(inbox, std::vector<std::string>{"system/myannountcement/index"});

  // The default role holds every entry but 102.
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_menu m LEFT JOIN sys_role_menu rm ON "
                          "rm.menu_id = m.menu_id AND rm.role_id = 1 WHERE rm.role_id IS NULL"),
            1);
  // The count above finds one entry without a grant, and this one shows it is 102. There the role
  // condition stands in the ON clause so that ungranted menu rows survive the join with a NULL
  // role_id.
  EXPECT_EQ(kvtest::Count("SELECT COUNT(*) FROM sys_role_menu WHERE role_id = 1 AND menu_id = 102"),
            0);
}

// Full paths of the route tree's pages, as the front end's router would join them.
void Collect(const std::vector<kv::dto::system::MenuMetaTreeResponse>& routes,
             const std::string& base, std::set<std::string>& out) {
  for (const auto& r : routes) {
    // A path with a leading slash is taken as absolute and ignores the base; otherwise "user"
    // under "/system" becomes "/system/user".
    std::string full = r.Path.starts_with("/") ? r.Path : base + "/" + r.Path;
    // Nodes with Children set only pass their path down; only nodes without it are recorded as
    // pages.
    if (r.Children) {
      // A root of "/" is passed on as an empty base, so a child "index" becomes "/index" and not
      // "//index".
      Collect(*r.Children, full == "/" ? "" : full, out);
    } else {
      out.insert(full);
    }
  }
}

TEST_F(Seed, HardCodedFrontEndPathsAreInTheRouteTree) {
  MenuService menus(kv::dal::DB());
  // The tree is built from parent id 0, the parent that ShapeOfTheTree requires of every
  // directory.
  auto tree = MenuService::MenusToTree(menus.GetMenuMCListByUserId(1), 0);
  std::set<std::string> paths;
  Collect(MenuService::BuildRouterMenus(tree), "", paths);
  for (const char* p : {"/system/myannountcement", "/system/operlog", "/system/logininfor"}) {
    EXPECT_EQ(paths.count(p), 1u) << p;
  }
  for (const char* key : {"baseinfo", "labor", "training", "certificate", "positionDetails",
                          "occupationInjury", "leave", "partyFee"}) {
    int n = 0;
    // Each match adds 1, so the key must end exactly one path, under whichever directory. The
    // leading slash makes the key match a whole last segment: "/files/labor" counts for "labor",
    // "/files/xlabor" would not.
    for (const auto& p : paths) n += p.ends_with(std::string("/") + key);
    EXPECT_EQ(n, 1) << key;
  }
  EXPECT_EQ(paths.count("/system/menu"), 0u) << "entry 102 never appears";
  // Finding a sibling page shows that the system branch was built, so the absence of /system/menu
  // is not just the result of an empty tree.
  EXPECT_EQ(paths.count("/system/user"), 1u);
}

}  // namespace
