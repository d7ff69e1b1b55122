// The front end's route tree built from menu rows, and the login log's column fitting.

#include <gtest/gtest.h>

#include "app/service/system/logininfor_service.h"
#include "app/service/system/menu_service.h"
#include "app/service/system/online_user_service.h"
#include "support/api_support.h"

namespace {

using kv::dto::system::MenuListResponse;
using kv::dto::system::MenuMetaTreeResponse;
using kv::service::system::MenuService;
using kvtest::MenuRow;

// Runs both steps the menu service needs: the flat rows become a tree rooted at parent id 0, then
// each tree entry becomes a route record.
std::vector<MenuMetaTreeResponse> Build(const std::vector<MenuListResponse>& rows) {
  return MenuService::BuildRouterMenus(MenuService::MenusToTree(rows, 0));
}

TEST(RouteTree, RecordShapes) {
  auto routes = Build({
      MenuRow(1, 0, "M", "system"),
      MenuRow(2, 1, "C", "user", "system/user/index"),
      MenuRow(3, 1, "M", "nested"),  // second-level directory with content
      MenuRow(4, 3, "C", "deep", "x/deep"),
      MenuRow(5, 1, "C", "https://in.example.com:8080/p.html"),  // inner link below the top
      MenuRow(6, 1, "C", "https://out.example.com", "", 0),      // external link below the top
      MenuRow(7, 0, "M", "https://a.b", "", 0),                  // top-level external link
      MenuRow(8, 1, "C", "named", "v/named", 1, "myUser"),
  });
  // Only rows 1 and 7 have parent 0, so eight rows give two routes.
  ASSERT_EQ(routes.size(), 2u);
  const auto& sys = routes[0];
  EXPECT_EQ(sys.Path, "/system");
  EXPECT_EQ(sys.Name, "System");
  EXPECT_EQ(sys.Component, "Layout");
  EXPECT_TRUE(sys.AlwaysShow);
  EXPECT_EQ(sys.Redirect, "noRedirect");
  ASSERT_TRUE(sys.Children);
  const auto& kids = *sys.Children;
  // Rows 2, 3, 5, 6 and 8 hang directly below row 1, in input order; row 4 sits one level deeper,
  // below row 3.
  ASSERT_EQ(kids.size(), 5u);
  EXPECT_EQ(kids[0].Path, "user");
  // Without a route name of its own, an entry is named after its path with the first letter
  // raised; row 8 carries "myUser" and so becomes "MyUser", not "Named".
  EXPECT_EQ(kids[0].Name, "User");
  EXPECT_EQ(kids[0].Component, "system/user/index");
  EXPECT_FALSE(kids[0].Children);
  EXPECT_EQ(kids[1].Component, "ParentView");
  EXPECT_EQ(kids[1].Path, "nested");
  ASSERT_TRUE(kids[1].Children);
  EXPECT_EQ((*kids[1].Children)[0].Path, "deep");
  // An inner link loses its scheme, and each dot and colon turns into a slash, so port 8080 and
  // p.html end as 8080/p/html.
  EXPECT_EQ(kids[2].Path, "in/example/com/8080/p/html");
  EXPECT_EQ(kids[2].Component, "InnerLink");
  // An external link keeps its full address as the path, since it must leave the front end
  // unchanged.
  EXPECT_EQ(kids[3].Path, "https://out.example.com");
  EXPECT_EQ(kids[3].Component, "Layout");
  EXPECT_EQ(kids[4].Name, "MyUser");

  const auto& ext = routes[1];
  EXPECT_EQ(ext.Path, "https://a.b");
  EXPECT_EQ(ext.Component, "Layout");
  EXPECT_FALSE(ext.Children);
}

TEST(RouteTree, TopLevelPageAndInnerLink) {
  auto page = MenuRow(1, 0, "C", "index", "dashboard/index");
  page.IsCache = 1;
  page.Query = "{\"a\":1}";
  auto routes = Build({page, MenuRow(2, 0, "M", "https://a.b")});
  ASSERT_EQ(routes.size(), 2u);
  // A page at the top needs a layout around it, so it is wrapped: a nameless outer record at "/"
  // holds the page as its child.
  EXPECT_EQ(routes[0].Name, "");
  EXPECT_EQ(routes[0].Path, "/");
  EXPECT_EQ(routes[0].Component, "Layout");
  ASSERT_TRUE(routes[0].Children);
  const auto& child = (*routes[0].Children)[0];
  EXPECT_EQ(child.Name, "Index");
  EXPECT_EQ(child.Path, "index");
  EXPECT_EQ(child.Component, "dashboard/index");
  EXPECT_TRUE(child.Meta.NoCache);
  EXPECT_EQ(child.Query, "{\"a\":1}");

  const auto& link = routes[1];
  // The naming rule applies to the address as well: only the first letter is raised, on the outer
  // and the inner record alike.
  EXPECT_EQ(link.Name, "Https://a.b");
  EXPECT_EQ(link.Path, "/");
  EXPECT_EQ(link.Component, "Layout");
  EXPECT_FALSE(link.Meta.NoCache);
  ASSERT_TRUE(link.Children);
  const auto& inner = (*link.Children)[0];
  EXPECT_EQ(inner.Name, "Https://a.b");
  EXPECT_EQ(inner.Path, "a/b");
  EXPECT_EQ(inner.Component, "InnerLink");
  EXPECT_EQ(inner.Meta.Link, "https://a.b");

  // JSON: every key present, children null for a leaf, scratch fields never sent.
  nlohmann::json j = routes[0];
  // A missing key would read as null, which differs from the empty string, so these comparisons
  // check presence too.
  EXPECT_EQ(j["redirect"], "");
  EXPECT_EQ(j["meta"]["link"], "");
  EXPECT_TRUE(j["children"][0]["children"].is_null());
  EXPECT_FALSE(j.contains("menuName"));
  EXPECT_FALSE(j.contains("parentId"));
}

TEST(RouteTree, UnreachableEntriesVanish) {
  // An entry moved below itself or below its own descendant leaves the tree with its subtree.
  auto rows =
      std::vector<MenuListResponse>{MenuRow(1, 0, "M", "a"), MenuRow(2, 3, "M", "b"),
                                    MenuRow(3, 2, "C", "c", "v/c"), MenuRow(4, 4, "C", "d", "v/d")};
  // Rows 2 and 3 name each other as parent and row 4 names itself, so a walk from 0 meets row 1
  // alone.
  auto tree = MenuService::MenusToTree(rows, 0);
  ASSERT_EQ(tree.size(), 1u);
  EXPECT_TRUE(tree[0].Children.empty());
}

TEST(RouteTree, InnerLinkRewrite) {
  EXPECT_EQ(MenuService::InnerLinkReplacePath("https://a.b:8080/c.html"), "a/b/8080/c/html");
  EXPECT_EQ(MenuService::InnerLinkReplacePath("http://www.x.org"), "x/org");
}

TEST(LoginLog, ColumnsAreFittedNotRefused) {
  kv::dto::system::SaveLogininforRequest r;
  r.UserName = std::string(200, 'a');
  r.Msg = std::string(300, '\xE5');        // not UTF-8
  r.Browser = "\xE6\x9C\xAA\xE7\x9F\xA5";  // "未知": two characters
  auto f = kv::service::system::FitLogininforColumns(r);
  EXPECT_EQ(f.UserName.size(), 128u);
  EXPECT_EQ(f.Browser, r.Browser);
  // The limit counts characters, not bytes: 300 bad bytes become 300 three-byte characters, cut to
  // 255, which makes 765 bytes.
  EXPECT_EQ(f.Msg.size(), 255u * 3) << "each bad byte becomes one replacement character";
  EXPECT_EQ(f.Msg.substr(0, 3), "\xEF\xBF\xBD");
  // A multi-byte character is never split at the cut.
  std::string cjk;
  for (int i = 0; i < 60; ++i) cjk += "\xE7\x94\xA8";
  r.Os = cjk;
  // 60 characters of three bytes are cut to 50, leaving 150 bytes.
  EXPECT_EQ(kv::service::system::FitLogininforColumns(r).Os.size(), 50u * 3);
}

TEST(SessionKeys, PrefixPatternMatchesOnlyThePrefix) {
  using kv::service::system::PrefixPattern;
  EXPECT_EQ(PrefixPattern("kvrsda:user:token:"), "kvrsda:user:token:*");
  // A product name with glob characters must not widen the sweep to other keys.
  EXPECT_EQ(PrefixPattern("a*b?[c]\\:"), "a\\*b\\?\\[c\\]\\\\:*");
}

}  // namespace
