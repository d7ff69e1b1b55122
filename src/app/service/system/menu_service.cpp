#include "app/service/system/menu_service.h"

#include <cctype>

#include "app/model/system/access_control.h"

namespace kv::service::system {

namespace {

namespace model = kv::model::system;

constexpr const char* kSelectPermsOfUser =
    "SELECT m.perms FROM sys_menu m"
    " INNER JOIN sys_role_menu rm ON rm.menu_id = m.menu_id"
    " INNER JOIN sys_role r ON r.role_id = rm.role_id"
    " INNER JOIN sys_user_role ur ON ur.role_id = r.role_id"
    " WHERE m.status = '0' AND ur.user_id = ?";

constexpr const char* kMenuColumns =
    "m.menu_id, m.menu_name, m.parent_id, m.order_num, m.path, m.component, m.query,"
    " m.route_name, m.is_frame, m.is_cache, m.menu_type, m.visible, m.perms, m.icon, m.status,"
    " m.create_time";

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

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  std::size_t pos = 0;
  while ((pos = s.find(from, pos)) != std::string::npos) {
    s.replace(pos, from.size(), to);
    pos += to.size();
  }
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

std::vector<std::string> MenuService::GetPermsByUserId(std::int64_t userId) {
  if (userId == model::kSuperAdminUserId) return {"*:*:*"};
  try {
    return dal::Pluck(DB, kSelectPermsOfUser, dal::Args(userId));
  } catch (const dal::DbError&) {
    return {};
  }
}

std::vector<MenuListResponse> MenuService::GetMenuMCListByUserId(std::int64_t userId) {
  std::vector<MenuListResponse> rows;
  try {
    rows = userId > model::kSuperAdminUserId
               ? dal::ReadAll<MenuListResponse>(DB.Query(kSelectMenusOfUser, dal::Args(userId)))
               : dal::ReadAll<MenuListResponse>(DB.Query(kSelectMenusOfAll));
  } catch (const dal::DbError&) {
    return {};
  }
  std::erase_if(rows, [](const MenuListResponse& m) { return m.MenuId == model::kHiddenMenuId; });
  return rows;
}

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

bool MenuService::IsMenuFrame(const MenuListResponse& m) {
  return m.ParentId == 0 && m.MenuType == "C" && m.IsFrame == 1;
}

bool MenuService::IsInnerLink(const MenuListResponse& m) {
  return m.IsFrame == 1 && StartsWith(m.Path, "http");
}

bool MenuService::IsParentView(const MenuListResponse& m) {
  return m.ParentId != 0 && m.MenuType == "M";
}

std::string MenuService::GetRouteNameOrDefault(const std::string& routeName,
                                               const std::string& path) {
  std::string name = routeName.empty() ? path : routeName;
  if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

std::string MenuService::GetRouteName(const MenuListResponse& m) {
  if (IsMenuFrame(m)) return "";
  return GetRouteNameOrDefault(m.RouteName, m.Path);
}

std::string MenuService::GetRoutePath(const MenuListResponse& m) {
  std::string path = m.Path;
  if (m.ParentId != 0 && IsInnerLink(m)) path = InnerLinkReplacePach(path);
  if (m.ParentId == 0 && m.MenuType == "M" && m.IsFrame == 1) return "/" + path;
  if (IsMenuFrame(m)) return "/";
  return path;
}

std::string MenuService::GetComponent(const MenuListResponse& m) {
  if (!m.Component.empty() && !IsMenuFrame(m)) return m.Component;
  if (m.Component.empty() && m.ParentId != 0 && IsInnerLink(m)) return "InnerLink";
  if (m.Component.empty() && IsParentView(m)) return "ParentView";
  return "Layout";
}

std::string MenuService::InnerLinkReplacePach(std::string path) {
  ReplaceAll(path, "http://", "");
  ReplaceAll(path, "https://", "");
  ReplaceAll(path, "www.", "");
  ReplaceAll(path, ".", "/");
  ReplaceAll(path, ":", "/");
  return path;
}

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
      r.Path = "/";
      MenuMetaTreeResponse child;
      child.Name = GetRouteNameOrDefault(m.RouteName, m.Path);
      child.Path = InnerLinkReplacePach(m.Path);
      child.Component = "InnerLink";
      child.Meta.Title = m.MenuName;
      child.Meta.Icon = m.Icon;
      child.Meta.Link = m.Path;
      child.Meta.NoCache = false;
      r.Children = std::vector<MenuMetaTreeResponse>{std::move(child)};
    }
    routers.push_back(std::move(r));
  }
  return routers;
}

}  // namespace kv::service::system
