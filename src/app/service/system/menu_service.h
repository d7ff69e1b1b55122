#pragma once
// Menu entries as the catalogue of permissions and as the signed-in user's navigation: their
// administration, the selection trees, a user's permission strings, a user's directories and
// pages, and the builder of the front end's route tree.

#include <cstdint>
#include <string>
#include <vector>

#include "app/dto/system/menu.h"
#include "app/service/row_rules.h"
#include "framework/dal/db.h"

namespace kv::service::system {

using dto::system::CreateMenuRequest;
using dto::system::MenuDetailResponse;
using dto::system::MenuListResponse;
using dto::system::MenuListTreeResponse;
using dto::system::MenuMetaTreeResponse;
using dto::system::SaveMenu;
using dto::system::SelectTree;
using dto::system::UpdateMenuRequest;

class MenuService {
 public:
  explicit MenuService(dal::Executor& db) : DB(db) {}

  // Reads report no errors: a failed read looks like no rows (or a record of zeros).

  // Every entry by parent, order and id; a non-empty name filter keeps names holding it, a
  // non-empty status filter the entries with exactly that status.
  std::vector<MenuListResponse> GetMenuList(const std::string& menuName, const std::string& status);
  MenuDetailResponse GetMenuByMenuId(std::int64_t menuId);
  // The entry with exactly that name under that parent (of several, the highest id).
  MenuDetailResponse GetMenuByMenuNameAndParentId(const std::string& menuName,
                                                  std::int64_t parentId);
  // Whether any entry, whatever its type and status, lies directly below the entry.
  bool MenuHasChildren(std::int64_t menuId);
  // The enabled entries linked to the role; links to disabled or deleted entries are left out.
  std::vector<std::int64_t> GetMenuIdsByRoleId(std::int64_t roleId);
  // Every enabled entry as a flat selection node, by order and id.
  std::vector<SelectTree> MenuSelect();
  // The nodes below `parentId`, in list order, each with its children; nodes whose parent is
  // not in the list are unreachable and left out with their subtrees.
  static std::vector<SelectTree> MenuSelectToTree(const std::vector<SelectTree>& nodes,
                                                  std::int64_t parentId);

  // The handlers' operations: each returns the refusal text ("" on success) and lets a
  // dal::DbError through. `by` is the signed-in user's name.
  std::string Create(const CreateMenuRequest& req, const std::string& by);
  // Refuses a parent that is the entry itself or lies below it: the entry and its subtree would
  // no longer hang from the top and would vanish from every tree.
  std::string Update(const UpdateMenuRequest& req, const std::string& by);
  std::string Remove(std::int64_t menuId);

  // The statements behind them.
  void CreateMenu(const SaveMenu& menu);
  void UpdateMenu(const SaveMenu& menu);
  void DeleteMenu(std::int64_t menuId);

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
  static std::string InnerLinkReplacePath(std::string path);

  dal::Executor& DB;
};

}  // namespace kv::service::system
