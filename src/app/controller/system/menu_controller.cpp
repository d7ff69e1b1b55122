/*
 * Answers the menu queries and passes menu changes to MenuService. The queries build a service,
 * fetch and reply directly. Create, Update and Remove go through Change, which gives exactly one
 * reply per request: the service's refusal text, the database error or success. A handler must
 * therefore not reply again after calling it.
 */
#include "app/controller/system/menu_controller.h"

#include "app/controller/handler_support.h"
#include "app/security/security.h"
#include "app/service/system/menu_service.h"
#include "framework/dal/db.h"
#include "framework/response/response.h"

namespace kv::controller::system {

namespace {

using service::system::MenuService;

// Runs a change; answers its refusal or database error, else success.
template <typename F>
void Change(web::Context& c, F&& change) {
  try {
    // Built inside the try, so a database error raised while the service is set up is answered
    // like one from the change itself.
    MenuService service(dal::DB());
    std::string refused = change(service);
    if (!refused.empty()) return Fail(c, refused);
  } catch (const dal::DbError& e) {
    return Fail(c, e.what());
  }
  response::NewSuccess().Json(c);
}

}  // namespace

void MenuController::List(web::Context& c) {
  dto::system::MenuListRequest req;
  if (!BindInto(c, req, BindFrom::Query)) return;
  auto rows = MenuService(dal::DB()).GetMenuList(req.MenuName, req.Status);
  response::NewSuccess().SetData("data", rows).Json(c);
}

void MenuController::Treeselect(web::Context& c) {
  MenuService menus(dal::DB());
  auto tree = MenuService::MenuSelectToTree(menus.MenuSelect(), 0);
  response::NewSuccess().SetData("data", tree).Json(c);
}

void MenuController::RoleMenuTreeselect(web::Context& c) {
  MenuService menus(dal::DB());
  auto tree = MenuService::MenuSelectToTree(menus.MenuSelect(), 0);
  // The tree is the same one Treeselect sends; the role's own menu ids travel beside it as
  // checkedKeys, so the client has to combine the two.
  auto checked = menus.GetMenuIdsByRoleId(PathId(c, "roleId"));
  response::NewSuccess().SetData("menus", tree).SetData("checkedKeys", checked).Json(c);
}

void MenuController::Detail(web::Context& c) {
  auto menu = MenuService(dal::DB()).GetMenuByMenuId(PathId(c, "menuId"));
  response::NewSuccess().SetData("data", menu).Json(c);
}

void MenuController::Create(web::Context& c) {
  dto::system::CreateMenuRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  std::string by = security::GetAuthUserName(c);
  // Capturing by reference works because Change runs the lambda before it returns, while req and
  // by are still alive.
  Change(c, [&](MenuService& s) { return s.Create(req, by); });
}

void MenuController::Update(web::Context& c) {
  dto::system::UpdateMenuRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  std::string by = security::GetAuthUserName(c);
  Change(c, [&](MenuService& s) { return s.Update(req, by); });
}

void MenuController::Remove(web::Context& c) {
  std::int64_t id = PathId(c, "menuId");
  Change(c, [&](MenuService& s) { return s.Remove(id); });
}

}  // namespace kv::controller::system
