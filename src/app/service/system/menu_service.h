#pragma once
// Menu entries as the catalogue of permissions and as the signed-in user's navigation. This
// holds the read side that sign-in needs: a user's permission strings, a user's directories and
// pages, and the builder of the front end's route tree.

#include <cstdint>
#include <string>
#include <vector>

#include "app/dto/system/menu.h"
#include "framework/dal/db.h"

namespace kv::service::system {

using dto::system::MenuListResponse;
using dto::system::MenuListTreeResponse;
using dto::system::MenuMetaTreeResponse;

class MenuService {
 public:
  explicit MenuService(dal::Executor& db) : DB(db) {}

  // "*:*:*" alone for the super administrator; otherwise the perms of every enabled entry
  // linked to one of the user's roles, duplicates and empty texts included ([] on failure).
  std::vector<std::string> GetPermsByUserId(std::int64_t userId);

  // The enabled directories and pages the user reaches through enabled roles (all of them for
  // user ids of 1 or less), by parent and order, without entry 102 ([] on failure).
  std::vector<MenuListResponse> GetMenuMCListByUserId(std::int64_t userId);

  // Route-tree building; pure functions of the rows.
  static std::vector<MenuListTreeResponse> MenusToTree(const std::vector<MenuListResponse>& rows,
                                                       std::int64_t parentId);
  static std::vector<MenuMetaTreeResponse> BuildRouterMenus(
      const std::vector<MenuListTreeResponse>& menus);

  static bool IsMenuFrame(const MenuListResponse& m);
  static bool IsInnerLink(const MenuListResponse& m);
  static bool IsParentView(const MenuListResponse& m);
  static std::string GetRouteName(const MenuListResponse& m);
  static std::string GetRouteNameOrDefault(const std::string& routeName, const std::string& path);
  static std::string GetRoutePath(const MenuListResponse& m);
  static std::string GetComponent(const MenuListResponse& m);
  static std::string InnerLinkReplacePach(std::string path);

  dal::Executor& DB;
};

}  // namespace kv::service::system
