// The permission guards of the route table: the table of strings, the guard each entry makes
// (one string, either of two, template exports), and that every route of the table that is
// registered really carries its guard.

#include <gtest/gtest.h>

#include <set>

#include "access_support.h"
#include "app/middleware/auth.h"
#include "app/middleware/cors.h"
#include "app/router/route_permissions.h"
#include "app/router/router.h"
#include "framework/response/response.h"

namespace {

using kv::router::GuardKind;
using kv::router::RoutePermissions;
using kvtest::Api;
using nlohmann::json;

// Each entry's guard is mounted at /api/probe/<index> in front of a handler that says "ran".
void RegisterProbes(kv::web::Engine& e) {
  kv::router::Register(e);
  kv::web::Group g = e.NewGroup("/api");
  g.Use(kv::middleware::Cors);
  g.Use(&kv::middleware::AuthMiddleware);
  const auto& table = RoutePermissions();
  for (std::size_t i = 0; i < table.size(); ++i) {
    g.POST("/probe/" + std::to_string(i),
           {kv::router::PermissionGuard(table[i].method, table[i].path),
            [](kv::web::Context& c) { kv::response::NewSuccess().SetMsg("ran").Json(c); }});
  }
}

class Guards : public kvtest::ServerTest {
 protected:
  static void SetUpTestSuite() { StartServer(&RegisterProbes); }
  void SetUp() override {
    kvtest::Env::Get().Sql(accesstest::kPeople);
    admin_ = As(1, "admin");
    clerk_ = As(2, "clerk");
    nobody_ = As(3, "nobody");
  }
  static json Probe(const Api& who, std::size_t i, const httplib::Params& fields = {}) {
    return who.FormJson("POST", "/api/probe/" + std::to_string(i), fields);
  }
  static bool Ran(const json& j) { return j["code"] == 200 && j["msg"] == "ran"; }
  static bool Refused(const json& j) { return j["code"] == 601 && j["msg"] == "权限不足"; }

  Api admin_, clerk_, nobody_;
};

TEST(RouteTable, EntriesAreUniqueAndWellFormed) {
  const auto& table = RoutePermissions();
  std::set<std::pair<std::string_view, std::string_view>> seen;
  std::size_t lists = 0, actions = 0;
  std::set<std::string_view> listStrings;
  for (const auto& p : table) {
    EXPECT_TRUE(seen.insert({p.method, p.path}).second) << p.method << " " << p.path;
    EXPECT_TRUE(p.path.starts_with("/")) << p.path;
    for (std::string_view s : p.Strings()) {
      if (s.empty()) continue;
      // area:record:action
      EXPECT_EQ(std::count(s.begin(), s.end(), ':'), 2) << s;
      EXPECT_TRUE(s.starts_with("baseset:") || s.starts_with("files:") ||
                  s.starts_with("system:") || s.starts_with("database:"))
          << s;
    }
    if (p.kind == GuardKind::List) {
      ++lists;
      listStrings.insert(p.perm);
    } else {
      ++actions;
    }
    if (p.kind == GuardKind::TemplateExport) {
      EXPECT_TRUE(p.path.ends_with("/export") || p.path.ends_with("/exportTermination")) << p.path;
    }
  }
  EXPECT_EQ(lists, 34u);
  EXPECT_EQ(listStrings.size(), 33u);
  // 114, the two history lists and their exports, and five database-maintenance routes
  // guarded by their pages' strings.
  EXPECT_EQ(actions, 123u);
  // Exports without an import template always need their permission.
  for (const char* path :
       {"/system/role/export", "/system/annountcement/export", "/system/logininfor/export",
        "/system/operlog/export", "/rsda/labor/exportRenewal"}) {
    const auto* p = kv::router::FindRoutePermission("POST", path);
    ASSERT_NE(p, nullptr) << path;
    EXPECT_EQ(p->kind, GuardKind::Action) << path;
  }
  EXPECT_EQ(kv::router::FindRoutePermission("GET", "/system/role/7"), nullptr);
  EXPECT_THROW(kv::router::PermissionGuard("GET", "/system/role/:roleId"), std::logic_error);
}

TEST_F(Guards, SuperAdministratorPassesEveryGuardAndARolelessUserNone) {
  const auto& table = RoutePermissions();
  for (std::size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(std::string(table[i].method) + " " + std::string(table[i].path));
    EXPECT_TRUE(Ran(Probe(admin_, i)));
    EXPECT_TRUE(Refused(Probe(nobody_, i)));
  }
}

TEST_F(Guards, EitherStringPassesATwoStringGuard) {
  const auto& table = RoutePermissions();
  int menuId = 9100;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto& p = table[i];
    SCOPED_TRACE(std::string(p.method) + " " + std::string(p.path));
    // A role of its own per string, so that nothing else is held.
    for (std::string_view s : p.Strings()) {
      if (s.empty()) continue;
      kvtest::Env::Get().Sql(
          "DELETE FROM sys_role_menu WHERE role_id = 2;"
          "INSERT INTO sys_menu (menu_id, menu_name, menu_type, perms, status) VALUES (" +
          std::to_string(menuId) + ", 'p', 'F', '" + std::string(s) +
          "', '0');"
          "INSERT INTO sys_role_menu VALUES (2, " +
          std::to_string(menuId) + ");");
      ++menuId;
      EXPECT_TRUE(Ran(Probe(clerk_, i))) << s;
    }
  }
}

TEST_F(Guards, HeldOnlyThroughEnabledRolesAndEnabledEntries) {
  std::size_t roleAdd = 0;
  const auto& table = RoutePermissions();
  while (table[roleAdd].path != "/system/role" || table[roleAdd].method != "POST") ++roleAdd;
  accesstest::GrantToRole(2, "system:role:add");
  EXPECT_TRUE(Ran(Probe(clerk_, roleAdd)));
  kvtest::Env::Get().Sql("UPDATE sys_role SET status = '1' WHERE role_id = 2");
  EXPECT_TRUE(Refused(Probe(clerk_, roleAdd)));
  kvtest::Env::Get().Sql(
      "UPDATE sys_role SET status = '0' WHERE role_id = 2;"
      "UPDATE sys_menu SET status = '1' WHERE perms = 'system:role:add'");
  EXPECT_TRUE(Refused(Probe(clerk_, roleAdd)));
  kvtest::Env::Get().Sql("UPDATE sys_menu SET status = '0' WHERE perms = 'system:role:add'");
  EXPECT_TRUE(Ran(Probe(clerk_, roleAdd)));
}

TEST_F(Guards, OnlyTemplateExportsLetATemplateRequestThrough) {
  const auto& table = RoutePermissions();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (!table[i].path.ends_with("/export") && !table[i].path.starts_with("/rsda/labor/export"))
      continue;
    SCOPED_TRACE(std::string(table[i].path));
    bool tmpl = table[i].kind == GuardKind::TemplateExport;
    EXPECT_EQ(Ran(Probe(nobody_, i, {{"isTemplate", "true"}})), tmpl);
    EXPECT_TRUE(Refused(Probe(nobody_, i, {{"isTemplate", "false"}})));
    EXPECT_TRUE(Refused(Probe(nobody_, i, {{"isTemplate", "yes please"}})));
    EXPECT_TRUE(Refused(Probe(nobody_, i)));
    // A JSON body is read as the handlers read it: the body, not the query.
    auto viaJson = nobody_.Post("/api/probe/" + std::to_string(i), {{"isTemplate", true}});
    EXPECT_EQ(Ran(viaJson), tmpl);
    auto queryOnJson = nobody_.Post("/api/probe/" + std::to_string(i) + "?isTemplate=true",
                                    {{"isTemplate", false}});
    EXPECT_TRUE(Refused(queryOnJson));
  }
}

// Every route of the real table that appears in the permission table refuses a user without
// roles, before its handler runs; so a family cannot register a guarded route without its guard.
TEST_F(Guards, RegisteredRoutesCarryTheirGuard) {
  std::size_t checked = 0;
  for (const auto& route : app_->engine().Routes().Routes()) {
    if (!route->path.starts_with("/api/") || route->path.starts_with("/api/probe/")) continue;
    std::string rel = route->path.substr(4);
    if (!kv::router::FindRoutePermission(route->method, rel)) continue;
    std::string concrete;
    for (std::size_t i = 0; i < rel.size();) {
      if (rel[i] == ':') {
        concrete += "0";
        while (i < rel.size() && rel[i] != '/') ++i;
      } else {
        concrete += rel[i++];
      }
    }
    SCOPED_TRACE(route->method + " " + rel);
    EXPECT_TRUE(Refused(nobody_.FormJson(route->method, "/api" + concrete)));
    ++checked;
  }
  // At least the role and menu families are in the table.
  EXPECT_GE(checked, 13u);
}

}  // namespace
