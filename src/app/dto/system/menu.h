#pragma once
// Reply records of menu entries and of the front end's route tree.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/model/system/access_control.h"
#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::dto::system {

// Filters of the menu list.
struct MenuListRequest {
  std::string MenuName;
  std::string Status;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&MenuListRequest::MenuName, "", "menuName"},
                      dal::Field{&MenuListRequest::Status, "", "status"});
};

// One menu entry as the edit form reads it; the create and update bodies take its fields by
// JSON key.
struct MenuDetailResponse {
  std::int64_t MenuId = 0;
  std::string MenuName;
  std::int64_t ParentId = 0;
  std::int64_t OrderNum = 0;
  std::string Path;
  std::string Component;
  std::string Query;
  std::string RouteName;
  std::int64_t IsFrame = 0;  // NULL reads as 0
  std::int64_t IsCache = 0;
  std::string MenuType;
  std::string Visible;
  std::string Perms;
  std::string Icon;
  std::string Status;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&MenuDetailResponse::MenuId, "menu_id", "menuId"},
                      dal::Field{&MenuDetailResponse::MenuName, "menu_name", "menuName"},
                      dal::Field{&MenuDetailResponse::ParentId, "parent_id", "parentId"},
                      dal::Field{&MenuDetailResponse::OrderNum, "order_num", "orderNum"},
                      dal::Field{&MenuDetailResponse::Path, "path", "path"},
                      dal::Field{&MenuDetailResponse::Component, "component", "component"},
                      dal::Field{&MenuDetailResponse::Query, "query", "query"},
                      dal::Field{&MenuDetailResponse::RouteName, "route_name", "routeName"},
                      dal::Field{&MenuDetailResponse::IsFrame, "is_frame", "isFrame"},
                      dal::Field{&MenuDetailResponse::IsCache, "is_cache", "isCache"},
                      dal::Field{&MenuDetailResponse::MenuType, "menu_type", "menuType"},
                      dal::Field{&MenuDetailResponse::Visible, "visible", "visible"},
                      dal::Field{&MenuDetailResponse::Perms, "perms", "perms"},
                      dal::Field{&MenuDetailResponse::Icon, "icon", "icon"},
                      dal::Field{&MenuDetailResponse::Status, "status", "status"});
};

// The body of a menu create, by JSON key; an absent key leaves 0 or "".
struct CreateMenuRequest : MenuDetailResponse {
  static constexpr auto kFields = dal::JsonOnly(dal::Pick(
      MenuDetailResponse::kFields, &MenuDetailResponse::MenuName, &MenuDetailResponse::ParentId,
      &MenuDetailResponse::OrderNum, &MenuDetailResponse::Path, &MenuDetailResponse::Component,
      &MenuDetailResponse::Query, &MenuDetailResponse::RouteName, &MenuDetailResponse::IsFrame,
      &MenuDetailResponse::IsCache, &MenuDetailResponse::MenuType, &MenuDetailResponse::Visible,
      &MenuDetailResponse::Perms, &MenuDetailResponse::Icon, &MenuDetailResponse::Status));
};

// The body of a menu update: the entry's id and the keys of a create.
struct UpdateMenuRequest : CreateMenuRequest {
  static constexpr auto kFields = dal::JsonOnly(MenuDetailResponse::kFields);
};

// The service's input for a create or an update: the row itself.
using SaveMenu = model::system::SysMenu;

// The row of a create or an update body (every flag given: an absent key stored as 0).
inline SaveMenu SaveMenuOf(const CreateMenuRequest& r) {
  SaveMenu m;
  m.MenuName = r.MenuName;
  m.ParentId = r.ParentId;
  m.OrderNum = r.OrderNum;
  m.Path = r.Path;
  m.Component = r.Component;
  m.Query = r.Query;
  m.RouteName = r.RouteName;
  m.IsFrame = r.IsFrame;
  m.IsCache = r.IsCache;
  m.MenuType = r.MenuType;
  m.Visible = r.Visible;
  m.Perms = r.Perms;
  m.Icon = r.Icon;
  m.Status = r.Status;
  return m;
}

// A node of the selection trees (menu choice, a role's menu ticks).
struct SelectTree {
  std::int64_t Id = 0;
  std::string Label;
  std::vector<SelectTree> Children;  // [] for a leaf
  std::int64_t ParentId = 0;         // never sent

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&SelectTree::Id, "menu_id", "id"},
                      dal::Field{&SelectTree::Label, "menu_name", "label"},
                      dal::Field{&SelectTree::Children, "", "children"},
                      dal::Field{&SelectTree::ParentId, "parent_id", ""});
};

// A row of the menu list; also the input of the route-tree builder: the detail's fields and
// the creation time.
struct MenuListResponse : MenuDetailResponse {
  datetime::Datetime CreateTime;

  static constexpr auto kFields = std::tuple_cat(
      MenuDetailResponse::kFields,
      std::make_tuple(dal::Field{&MenuListResponse::CreateTime, "create_time", "createTime"}));
};

// A menu row with the rows below it.
struct MenuListTreeResponse : MenuListResponse {
  std::vector<MenuListTreeResponse> Children;

  MenuListTreeResponse() = default;
  explicit MenuListTreeResponse(const MenuListResponse& row) : MenuListResponse(row) {}

  static constexpr auto kFields =
      std::tuple_cat(MenuListResponse::kFields,
                     std::make_tuple(dal::Field{&MenuListTreeResponse::Children, "", "children"}));
};

struct MenuMetaResponse {
  std::string Title;
  std::string Icon;
  std::string Link;
  bool NoCache = false;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&MenuMetaResponse::Title, "", "title"},
                      dal::Field{&MenuMetaResponse::Icon, "", "icon"},
                      dal::Field{&MenuMetaResponse::Link, "", "link"},
                      dal::Field{&MenuMetaResponse::NoCache, "", "noCache"});
};

// One record of the front end's router.
struct MenuMetaTreeResponse {
  std::string Name;
  std::string Path;
  std::string Redirect;
  std::string Component;
  bool Hidden = false;
  bool AlwaysShow = false;
  MenuMetaResponse Meta;
  std::optional<std::vector<MenuMetaTreeResponse>> Children;  // null when the route has none
  std::string Query;
  // Builder's scratch, never sent.
  std::string MenuName;
  std::int64_t ParentId = 0;
  std::string MenuType;
  std::int64_t IsFrame = 0;
  std::string RouteName;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&MenuMetaTreeResponse::Name, "", "name"},
                      dal::Field{&MenuMetaTreeResponse::Path, "", "path"},
                      dal::Field{&MenuMetaTreeResponse::Redirect, "", "redirect"},
                      dal::Field{&MenuMetaTreeResponse::Component, "", "component"},
                      dal::Field{&MenuMetaTreeResponse::Hidden, "", "hidden"},
                      dal::Field{&MenuMetaTreeResponse::AlwaysShow, "", "alwaysShow"},
                      dal::Field{&MenuMetaTreeResponse::Meta, "", "meta"},
                      dal::Field{&MenuMetaTreeResponse::Children, "", "children"},
                      dal::Field{&MenuMetaTreeResponse::Query, "", "query"},
                      dal::Field{&MenuMetaTreeResponse::MenuName, "", ""},
                      dal::Field{&MenuMetaTreeResponse::ParentId, "", ""},
                      dal::Field{&MenuMetaTreeResponse::MenuType, "", ""},
                      dal::Field{&MenuMetaTreeResponse::IsFrame, "", ""},
                      dal::Field{&MenuMetaTreeResponse::RouteName, "", ""});
};

}  // namespace kv::dto::system
