#pragma once
// Reply records of menu entries and of the front end's route tree.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::dto::system {

// A row of the menu list; also the input of the route-tree builder.
struct MenuListResponse {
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
  datetime::Datetime CreateTime;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&MenuListResponse::MenuId, "menu_id", "menuId"},
                      dal::Field{&MenuListResponse::MenuName, "menu_name", "menuName"},
                      dal::Field{&MenuListResponse::ParentId, "parent_id", "parentId"},
                      dal::Field{&MenuListResponse::OrderNum, "order_num", "orderNum"},
                      dal::Field{&MenuListResponse::Path, "path", "path"},
                      dal::Field{&MenuListResponse::Component, "component", "component"},
                      dal::Field{&MenuListResponse::Query, "query", "query"},
                      dal::Field{&MenuListResponse::RouteName, "route_name", "routeName"},
                      dal::Field{&MenuListResponse::IsFrame, "is_frame", "isFrame"},
                      dal::Field{&MenuListResponse::IsCache, "is_cache", "isCache"},
                      dal::Field{&MenuListResponse::MenuType, "menu_type", "menuType"},
                      dal::Field{&MenuListResponse::Visible, "visible", "visible"},
                      dal::Field{&MenuListResponse::Perms, "perms", "perms"},
                      dal::Field{&MenuListResponse::Icon, "icon", "icon"},
                      dal::Field{&MenuListResponse::Status, "status", "status"},
                      dal::Field{&MenuListResponse::CreateTime, "create_time", "createTime"});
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
