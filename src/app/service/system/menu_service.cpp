/*
 * Keeps the menu table and turns its rows into what a front end needs: permission strings,
 * selection trees and router entries. Create, Update and Remove check a request first and answer
 * an empty string on success or the refusal's text; database errors are not caught here. For
 * navigation, GetMenuMCListByUserId reads flat rows, MenusToTree nests them by parent id, and
 * BuildRouterMenus converts that tree into routes. Parent id 0 stands for the top level
 * throughout.
 */
#include "app/service/system/menu_service.h"

#include <cctype>
#include <unordered_map>
#include <unordered_set>

#include "app/model/system/access_control.h"
#include "app/service/first_row.h"
#include "framework/dal/where.h"
#include "framework/datetime/datetime.h"

namespace kv::service::system {

namespace {

namespace model = kv::model::system;

constexpr const char* kSelectPermsOfUser =
    "SELECT m.perms FROM sys_menu m"
    " INNER JOIN sys_role_menu rm ON rm.menu_id = m.menu_id"
    " INNER JOIN sys_role r ON r.role_id = rm.role_id"
    " INNER JOIN sys_user_role ur ON ur.role_id = r.role_id"
    " WHERE m.status = '0' AND ur.user_id = ?";

// Used under SELECT DISTINCT, so parent_id and order_num must stay in this list for the queries to
// sort by them.
constexpr const char* kMenuColumns =
    "m.menu_id, m.menu_name, m.parent_id, m.order_num, m.path, m.component, m.query,"
    " m.route_name, m.is_frame, m.is_cache, m.menu_type, m.visible, m.perms, m.icon, m.status,"
    " m.create_time";

// The left joins keep menus that no role holds, which the query for all menus needs. The text ends
// inside the WHERE clause so that a query can append further AND conditions. A menu held by
// several roles or users comes out of the joins repeatedly, and DISTINCT folds it back into one
// row.
constexpr const char* kMenuJoins =
    " FROM sys_menu m"
    " LEFT JOIN sys_role_menu rm ON rm.menu_id = m.menu_id"
    " LEFT JOIN sys_role r ON r.role_id = rm.role_id"
    " LEFT JOIN sys_user_role ur ON ur.role_id = r.role_id"
    " WHERE m.status = '0' AND m.menu_type IN ('M', 'C')";

const std::string kSelectMenusOfAll = std::string("SELECT DISTINCT ") + kMenuColumns + kMenuJoins +
                                      " ORDER BY m.parent_id, m.order_num";
const std::string kSelectMenusOfUser = std::string("SELECT DISTINCT ") + kMenuColumns + kMenuJoins +
                                       " AND ur.user_id = ? AND r.status = '0'"
                                       " ORDER BY m.parent_id, m.order_num";

constexpr const char* kSelectMenuList =
    "SELECT menu_id, menu_name, parent_id, order_num, path, component, query, route_name,"
    " is_frame, is_cache, menu_type, visible, perms, icon, status, create_time FROM sys_menu ";

constexpr const char* kSelectMenuDetail =
    "SELECT menu_id, menu_name, parent_id, order_num, path, component, query, route_name,"
    " is_frame, is_cache, menu_type, visible, perms, icon, status FROM sys_menu ";

// BINARY: the name must match exactly, whatever the column's collation.
constexpr const char* kByNameAndParent =
    "WHERE menu_name = BINARY ? AND parent_id = ? ORDER BY menu_id DESC LIMIT 1";

// Has no status condition, so disabled children count too.
constexpr const char* kCountChildren = "SELECT COUNT(*) FROM sys_menu WHERE parent_id = ?";

constexpr const char* kSelectParents = "SELECT menu_id, parent_id FROM sys_menu";

constexpr const char* kSelectMenuIdsOfRole =
    "SELECT rm.menu_id FROM sys_role_menu rm INNER JOIN sys_menu m ON m.menu_id = rm.menu_id"
    " WHERE rm.role_id = ? AND m.status = '0'";

constexpr const char* kSelectSelectNodes =
    "SELECT menu_id, menu_name, parent_id FROM sys_menu WHERE status = '0'"
    " ORDER BY order_num, menu_id";

// The placeholders are filled by position from CreateMenu; a column added here needs its value at
// the same place there.
constexpr const char* kInsertMenu =
    "INSERT INTO sys_menu (menu_name, parent_id, order_num, path, component, query, route_name,"
    " is_frame, is_cache, menu_type, visible, perms, icon, status, remark, create_by,"
    " create_time, update_time) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?, ?)";

// The placeholders are filled by position from UpdateMenu, with the menu id last for the WHERE
// clause.
constexpr const char* kUpdateMenu =
    "UPDATE sys_menu SET menu_name = ?, parent_id = ?, order_num = ?, path = ?, component = ?,"
    " query = ?, route_name = ?, is_frame = ?, is_cache = ?, menu_type = ?, visible = ?,"
    " perms = ?, icon = ?, status = ?, update_by = ?, remark = '', update_time = ?"
    " WHERE menu_id = ?";

constexpr const char* kDeleteMenu = "DELETE FROM sys_menu WHERE menu_id = ?";

std::string OrDefault(const std::string& v, const char* fallback) {
  return v.empty() ? fallback : v;
}

// An absent value is stored as SQL NULL, which keeps it distinct from 0.
dal::Param OptionalInt(const std::optional<std::int64_t>& v) {
  return v ? dal::Param(*v) : dal::Param(nullptr);
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, or the loop would never end.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  std::size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
}

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

std::vector<MenuListResponse> MenuService::GetMenuList(const std::string& menuName,
                                                       const std::string& status) {
  dal::Where w;
  w.Text("menu_name", menuName, true);
  w.Eq("status", status);
  return dal::ReadAll<MenuListResponse>(DB.Query(
      kSelectMenuList + w.Sql() + " ORDER BY parent_id, order_num, menu_id", w.Params()));
}

MenuDetailResponse MenuService::GetMenuByMenuId(std::int64_t menuId) {
  return FirstRowOrEmpty<MenuDetailResponse>(
      DB, std::string(kSelectMenuDetail) + "WHERE menu_id = ? ORDER BY menu_id DESC LIMIT 1",
      dal::Args(menuId));
}

// The name is looked up under one parent, so the same name may exist under different parents.
// Create and Update read a MenuId above 0 as "taken".
MenuDetailResponse MenuService::GetMenuByMenuNameAndParentId(const std::string& menuName,
                                                             std::int64_t parentId) {
  return FirstRowOrEmpty<MenuDetailResponse>(DB, std::string(kSelectMenuDetail) + kByNameAndParent,
                                             dal::Args(menuName, parentId));
}

bool MenuService::MenuHasChildren(std::int64_t menuId) {
  return dal::QueryInt(DB, kCountChildren, dal::Args(menuId)) > 0;
}

std::vector<std::int64_t> MenuService::GetMenuIdsByRoleId(std::int64_t roleId) {
  std::vector<std::int64_t> ids;
  for (const auto& s : dal::Pluck(DB, kSelectMenuIdsOfRole, dal::Args(roleId))) {
    bool ok = false;
    std::int64_t id = dal::ParseInt(s, ok);
    if (ok) ids.push_back(id);
  }
  return ids;
}

std::vector<SelectTree> MenuService::MenuSelect() {
  return dal::ReadAll<SelectTree>(DB.Query(kSelectSelectNodes));
}

// Nests the flat nodes below parentId and keeps their input order among siblings. Nodes (1, parent
// 0) and (2, parent 1) with parentId 0 give node 1 holding node 2. A node whose parent is not in
// the input, such as a child of a disabled menu, is left out together with its descendants.
std::vector<SelectTree> MenuService::MenuSelectToTree(const std::vector<SelectTree>& nodes,
                                                      std::int64_t parentId) {
  // Walks from the top only; a cycle in the stored parents can never be reached from 0, but a
  // caller may start anywhere, so every node is placed at most once.
  std::unordered_map<std::int64_t, std::vector<std::size_t>> byParent;
  for (std::size_t i = 0; i < nodes.size(); ++i) byParent[nodes[i].ParentId].push_back(i);
  std::unordered_set<std::size_t> placed;
  // A lambda cannot name itself, so it receives itself as the first argument in order to recurse.
  auto build = [&](auto& self, std::int64_t parent) -> std::vector<SelectTree> {
    std::vector<SelectTree> out;
    auto it = byParent.find(parent);
    if (it == byParent.end()) return out;
    for (std::size_t i : it->second) {
      // Marked before descending, so a cycle that leads back to this node finds it placed and
      // stops.
      if (!placed.insert(i).second) continue;
      SelectTree node = nodes[i];
      node.Children = self(self, node.Id);
      out.push_back(std::move(node));
    }
    return out;
  };
  return build(build, parentId);
}

// A menu is stored only with its name and its type.
const rules::Table<CreateMenuRequest>& MenuRules() {
  using T = rules::For<CreateMenuRequest>;
  static const rules::Table<CreateMenuRequest> t{
      T::Required(&CreateMenuRequest::MenuName, "菜单名称"),
      T::Required(&CreateMenuRequest::MenuType, "菜单类型")};
  return t;
}

std::string MenuService::Create(const CreateMenuRequest& req, const std::string& by) {
  if (std::string refusal = MenuRules().Refusal(dal::DB(), req); !refusal.empty()) return refusal;
  // Runs after the required-field rules, so the name is known to be filled in.
  if (GetMenuByMenuNameAndParentId(req.MenuName, req.ParentId).MenuId > 0) {
    return "新增菜单" + req.MenuName + "失败，菜单名称已存在";
  }
  SaveMenu menu = dto::system::SaveMenuOf(req);
  menu.CreateBy = by;
  CreateMenu(menu);
  return "";
}

std::string MenuService::Update(const UpdateMenuRequest& req, const std::string& by) {
  if (std::string refusal = MenuRules().Refusal(dal::DB(), req); !refusal.empty()) return refusal;
  auto same = GetMenuByMenuNameAndParentId(req.MenuName, req.ParentId);
  // Finding the entry itself is no clash: it is merely keeping its name and parent.
  if (same.MenuId > 0 && same.MenuId != req.MenuId) {
    return "修改菜单" + req.MenuName + "失败，菜单名称已存在";
  }
  if (req.ParentId != 0 && req.ParentId == req.MenuId) {
    return "修改菜单" + req.MenuName + "失败，上级菜单不能选择自己";
  }
  // A move to the top level cannot create a loop and skips the walk.
  if (req.ParentId != 0 && req.MenuId != 0) {
    // Walk up from the new parent; meeting the entry itself means the parent lies below it.
    // Read errors travel: an unchecked move could cut a subtree off.
    std::unordered_map<std::int64_t, std::int64_t> parentOf;
    auto rs = DB.Query(kSelectParents);
    for (std::size_t r = 0; r < rs.size(); ++r) {
      bool okId = false, okParent = false;
      std::int64_t id = rs.rows[r][0] ? dal::ParseInt(*rs.rows[r][0], okId) : 0;
      // A NULL parent is taken as 0, which ends the walk as the top level does.
      std::int64_t parent = rs.rows[r][1] ? dal::ParseInt(*rs.rows[r][1], okParent) : 0;
      if (okId) parentOf[id] = parent;
    }
    std::unordered_set<std::int64_t> seen;
    // With 1 above 2 above 3, moving 1 under 3 visits 3, then 2, then 1 and is refused. The set of
    // visited ids ends the walk if the stored parents already form a cycle that does not include
    // this entry.
    for (std::int64_t p = req.ParentId; p != 0 && seen.insert(p).second;) {
      if (p == req.MenuId) return "修改菜单" + req.MenuName + "失败，上级菜单不能是自己的下级菜单";
      auto it = parentOf.find(p);
      // A parent id without a row ends the walk, and the update goes ahead.
      if (it == parentOf.end()) break;
      p = it->second;
    }
  }
  SaveMenu menu = dto::system::SaveMenuOf(req);
  // UpdateMenu picks the row to change by this id.
  menu.MenuId = req.MenuId;
  menu.UpdateBy = by;
  UpdateMenu(menu);
  return "";
}

std::string MenuService::Remove(std::int64_t menuId) {
  // Deleting a parent would leave its children where no walk from the top level reaches them.
  if (MenuHasChildren(menuId)) return "存在子菜单，不允许删除";
  DeleteMenu(menuId);
  return "";
}

void MenuService::CreateMenu(const SaveMenu& m) {
  // One reading of the clock serves both columns, so a new row starts with equal creation and
  // update times.
  auto now = datetime::Datetime::Now();
  DB.Exec(kInsertMenu,
          dal::Params{m.MenuName, m.ParentId, m.OrderNum, m.Path, m.Component, m.Query, m.RouteName,
                      OptionalInt(m.IsFrame), OptionalInt(m.IsCache), m.MenuType,
                      OrDefault(m.Visible, "0"), m.Perms, OrDefault(m.Icon, "#"),
                      OrDefault(m.Status, "0"), m.CreateBy, dal::ToParam(now), dal::ToParam(now)});
}

void MenuService::UpdateMenu(const SaveMenu& m) {
  DB.Exec(kUpdateMenu, dal::Params{m.MenuName, m.ParentId, m.OrderNum, m.Path, m.Component, m.Query,
                                   m.RouteName, OptionalInt(m.IsFrame), OptionalInt(m.IsCache),
                                   m.MenuType, m.Visible, m.Perms, m.Icon, m.Status, m.UpdateBy,
                                   dal::ToParam(datetime::Datetime::Now()), m.MenuId});
}

void MenuService::DeleteMenu(std::int64_t menuId) { DB.Exec(kDeleteMenu, dal::Args(menuId)); }

std::vector<std::string> MenuService::GetPermsByUserId(std::int64_t userId) {
  // The super administrator gets the wildcard without a query, so stored role assignments have no
  // effect on the result.
  if (userId == model::kSuperAdminUserId) return {"*:*:*"};
  // The query has no DISTINCT, so a permission granted through two roles comes back twice.
  return dal::Pluck(DB, kSelectPermsOfUser, dal::Args(userId));
}

std::vector<MenuListResponse> MenuService::GetMenuMCListByUserId(std::int64_t userId) {
  std::vector<MenuListResponse> rows;
  rows = userId > model::kSuperAdminUserId
             ? dal::ReadAll<MenuListResponse>(DB.Query(kSelectMenusOfUser, dal::Args(userId)))
             : dal::ReadAll<MenuListResponse>(DB.Query(kSelectMenusOfAll));
  // Applied to the result of either query. Entries below the hidden one stay in the rows, but a
  // tree built from 0 no longer reaches them.
  std::erase_if(rows, [](const MenuListResponse& m) { return m.MenuId == model::kHiddenMenuId; });
  return rows;
}

// Scans all rows again for each node, so siblings keep the query's order and the cost grows with
// the square of the row count. Visited rows are not recorded: start from 0 or another point that
// is not part of a parent cycle, or the recursion does not end.
std::vector<MenuListTreeResponse> MenuService::MenusToTree(
    const std::vector<MenuListResponse>& rows, std::int64_t parentId) {
  std::vector<MenuListTreeResponse> out;
  for (const auto& row : rows) {
    if (row.ParentId != parentId) continue;
    MenuListTreeResponse node(row);
    node.Children = MenusToTree(rows, row.MenuId);
    out.push_back(std::move(node));
  }
  return out;
}

// Such a top-level page cannot stand alone as a route: BuildRouterMenus wraps it in a "Layout"
// route at "/" and makes the page its single child.
bool MenuService::IsMenuFrame(const MenuListResponse& m) {
  return m.ParentId == 0 && m.MenuType == "C" && m.IsFrame == 1;
}

// The prefix "http" covers "https" as well.
bool MenuService::IsInnerLink(const MenuListResponse& m) {
  return m.IsFrame == 1 && StartsWith(m.Path, "http");
}

bool MenuService::IsParentView(const MenuListResponse& m) {
  return m.ParentId != 0 && m.MenuType == "M";
}

std::string MenuService::GetRouteNameOrDefault(const std::string& routeName,
                                               const std::string& path) {
  std::string name = routeName.empty() ? path : routeName;
  // Changes the first byte only: "user" becomes "User". The cast matters because std::toupper is
  // undefined for negative char values.
  if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

std::string MenuService::GetRouteName(const MenuListResponse& m) {
  // The name is left empty here because the wrapped child carries it.
  if (IsMenuFrame(m)) return "";
  return GetRouteNameOrDefault(m.RouteName, m.Path);
}

std::string MenuService::GetRoutePath(const MenuListResponse& m) {
  std::string path = m.Path;
  if (m.ParentId != 0 && IsInnerLink(m)) path = InnerLinkReplacePath(path);
  // A top-level directory "system" becomes "/system", while a nested path such as "user" stays
  // relative to its parent.
  if (m.ParentId == 0 && m.MenuType == "M" && m.IsFrame == 1) return "/" + path;
  if (IsMenuFrame(m)) return "/";
  return path;
}

// A stored component wins except for a wrapped top-level page, whose own component goes to the
// child while the wrapper gets "Layout". The link test comes before the directory test, so a
// nested "M" entry without a component whose path is a link gives "InnerLink", not "ParentView".
std::string MenuService::GetComponent(const MenuListResponse& m) {
  if (!m.Component.empty() && !IsMenuFrame(m)) return m.Component;
  if (m.Component.empty() && m.ParentId != 0 && IsInnerLink(m)) return "InnerLink";
  if (m.Component.empty() && IsParentView(m)) return "ParentView";
  return "Layout";
}

std::string MenuService::InnerLinkReplacePath(std::string path) {
  ReplaceAll(path, "http://", "");
  ReplaceAll(path, "https://", "");
  ReplaceAll(path, "www.", "");
  ReplaceAll(path, ".", "/");
  ReplaceAll(path, ":", "/");
  return path;
}

// Converts each entry and then adds children in one of three ways: a directory recurses, a
// top-level page is wrapped, and a top-level link gets a child that holds the address. Other
// entries stay without children.
std::vector<MenuMetaTreeResponse> MenuService::BuildRouterMenus(
    const std::vector<MenuListTreeResponse>& menus) {
  std::vector<MenuMetaTreeResponse> routers;
  for (const auto& m : menus) {
    MenuMetaTreeResponse r;
    r.Name = GetRouteName(m);
    r.Path = GetRoutePath(m);
    r.Component = GetComponent(m);
    r.Hidden = m.Visible == "1";
    r.Meta.Title = m.MenuName;
    r.Meta.Icon = m.Icon;
    r.Meta.NoCache = m.IsCache == 1;

    // An "M" entry without children skips this branch, so it gets neither the redirect nor
    // AlwaysShow.
    if (!m.Children.empty() && m.MenuType == "M") {
      r.AlwaysShow = true;
      r.Redirect = "noRedirect";
      r.Children = BuildRouterMenus(m.Children);
    } else if (IsMenuFrame(m)) {
      MenuMetaTreeResponse child;
      child.Name = GetRouteNameOrDefault(m.RouteName, m.Path);
      child.Path = m.Path;
      child.Component = m.Component;
      child.Meta.Title = m.MenuName;
      child.Meta.Icon = m.Icon;
      child.Meta.NoCache = m.IsCache == 1;
      child.Query = m.Query;
      r.Children = std::vector<MenuMetaTreeResponse>{std::move(child)};
    } else if (m.ParentId == 0 && IsInnerLink(m)) {
      r.Meta.Title = m.MenuName;
      r.Meta.Icon = m.Icon;
      r.Meta.Link = "";
      r.Meta.NoCache = false;
      // Replaces the path set above, which for an "M" entry would be "/" followed by the whole
      // link.
      r.Path = "/";
      MenuMetaTreeResponse child;
      child.Name = GetRouteNameOrDefault(m.RouteName, m.Path);
      child.Path = InnerLinkReplacePath(m.Path);
      child.Component = "InnerLink";
      child.Meta.Title = m.MenuName;
      child.Meta.Icon = m.Icon;
      // Keeps the full address, since the child's path has lost its scheme and punctuation.
      child.Meta.Link = m.Path;
      child.Meta.NoCache = false;
      r.Children = std::vector<MenuMetaTreeResponse>{std::move(child)};
    }
    routers.push_back(std::move(r));
  }
  return routers;
}

}  // namespace kv::service::system
