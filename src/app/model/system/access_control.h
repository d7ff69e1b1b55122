/*
 * Rows for deciding what a user may do, joined purely by numeric ids. The path runs from a UserId
 * through SysUserRole to role ids, from those through SysRoleMenu to menu ids, and ends at the
 * Perms text of the menu entries reached. Neither the user nor the role struct holds a list of
 * what it is linked to, so a grant or withdrawal is a change of link rows. The constants above the
 * structs must agree with ids and texts stored in the database.
 */
#pragma once
// The five tables of access control: users, roles, menu entries and the two link tables. A
// user holds permissions only through roles; a role holds menu entries, whose `perms` are the
// permission strings. Menu, role and link rows have no JSON keys: they never go to a client as
// they stand. The user row declares the JSON keys that the user reply records pick (see
// dto/system/user.h); its password hash has none, so no reply can carry it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::model::system {

using datetime::Datetime;

// Fixed identities the code relies on.
inline constexpr std::int64_t kSuperAdminUserId = 1;
// The same number as kSuperAdminUserId, but an id of a role and not of a user. Both are plain
// 64-bit integers, so the compiler will not notice if one is passed for the other.
inline constexpr std::int64_t kDefaultRoleId = 1;
inline constexpr std::int64_t kHiddenMenuId = 102;         // never in a route tree
// This entry is known by its name, where the hidden one above is known by its id, so the text here
// and the stored menu name have to agree.
inline constexpr const char* kInboxMenuName = "我的消息";  // linked to a user's roles at login
inline constexpr std::int64_t kTopDeptId = 100;
// Status is text, not a number, and a default-constructed row holds "", which does not equal "0";
// a new row therefore has to be given this value to count as enabled. Compare it with a
// std::string or string_view, because == between two const char* compares addresses.
inline constexpr const char* kStatusEnabled = "0";

struct SysMenu {
  std::int64_t MenuId = 0;
  std::string MenuName;
  // Menu id of the entry above this one; these references turn the flat rows into a tree.
  std::int64_t ParentId = 0;
  std::int64_t OrderNum = 0;
  std::string Path;
  std::string Component;
  std::string Query;
  std::string RouteName;
  // Optional, so that a value that is absent stays distinct from a stored 0.
  std::optional<std::int64_t> IsFrame;
  std::optional<std::int64_t> IsCache;
  std::string MenuType;  // "M" directory, "C" page, "F" button
  std::string Visible;
  // Held once on the entry and reached by id, so a changed string applies to the linked roles
  // without touching their rows.
  std::string Perms;
  std::string Icon;
  std::string Status;
  std::string CreateBy;
  Datetime CreateTime;
  std::string UpdateBy;
  Datetime UpdateTime;
  std::string Remark;

  static constexpr std::string_view kTable = "sys_menu";
  // The empty third argument is the missing JSON key; filling one in would give that column a name
  // to be sent under.
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&SysMenu::MenuId, "menu_id", "", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&SysMenu::MenuName, "menu_name", ""},
      dal::Field{&SysMenu::ParentId, "parent_id", ""},
      dal::Field{&SysMenu::OrderNum, "order_num", ""}, dal::Field{&SysMenu::Path, "path", ""},
      dal::Field{&SysMenu::Component, "component", ""}, dal::Field{&SysMenu::Query, "query", ""},
      dal::Field{&SysMenu::RouteName, "route_name", ""},
      dal::Field{&SysMenu::IsFrame, "is_frame", ""}, dal::Field{&SysMenu::IsCache, "is_cache", ""},
      dal::Field{&SysMenu::MenuType, "menu_type", ""}, dal::Field{&SysMenu::Visible, "visible", ""},
      dal::Field{&SysMenu::Perms, "perms", ""}, dal::Field{&SysMenu::Icon, "icon", ""},
      dal::Field{&SysMenu::Status, "status", ""}, dal::Field{&SysMenu::CreateBy, "create_by", ""},
      dal::Field{&SysMenu::CreateTime, "create_time", ""},
      dal::Field{&SysMenu::UpdateBy, "update_by", ""},
      dal::Field{&SysMenu::UpdateTime, "update_time", ""},
      dal::Field{&SysMenu::Remark, "remark", ""});
};

struct SysRole {
  std::int64_t RoleId = 0;
  std::string RoleName;
  std::int64_t RoleSort = 0;
  // As with the menu flags, empty and 0 are different states.
  std::optional<std::int64_t> MenuCheckStrictly;
  std::string Status;
  std::string CreateBy;
  Datetime CreateTime;
  std::string UpdateBy;
  Datetime UpdateTime;
  std::string Remark;

  static constexpr std::string_view kTable = "sys_role";
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&SysRole::RoleId, "role_id", "", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&SysRole::RoleName, "role_name", ""},
      dal::Field{&SysRole::RoleSort, "role_sort", ""},
      dal::Field{&SysRole::MenuCheckStrictly, "menu_check_strictly", ""},
      dal::Field{&SysRole::Status, "status", ""}, dal::Field{&SysRole::CreateBy, "create_by", ""},
      dal::Field{&SysRole::CreateTime, "create_time", ""},
      dal::Field{&SysRole::UpdateBy, "update_by", ""},
      dal::Field{&SysRole::UpdateTime, "update_time", ""},
      dal::Field{&SysRole::Remark, "remark", ""});
};

struct SysUser {
  std::int64_t UserId = 0;
  std::string UserName;
  std::string NickName;
  std::string Email;
  std::string Phonenumber;
  std::string Sex;
  std::string Avatar;
  // A bcrypt hash contains its own salt and cost, so equal passwords give different hashes; check
  // a password with a bcrypt verify, not by hashing again with a new salt and comparing.
  std::string Password;  // bcrypt hash
  std::string LoginIP;
  Datetime LoginDate;
  std::string Status;
  std::string CreateBy;
  Datetime CreateTime;
  std::string UpdateBy;
  Datetime UpdateTime;
  std::string Remark;

  static constexpr std::string_view kTable = "sys_user";
  // The key is not always the member name with a small first letter: LoginIP travels as "loginIp".
  // Besides the password, CreateBy, UpdateBy and UpdateTime have no key, while CreateTime has one.
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&SysUser::UserId, "user_id", "userId", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&SysUser::UserName, "user_name", "userName"},
      dal::Field{&SysUser::NickName, "nick_name", "nickName"},
      dal::Field{&SysUser::Email, "email", "email"},
      dal::Field{&SysUser::Phonenumber, "phonenumber", "phonenumber"},
      dal::Field{&SysUser::Sex, "sex", "sex"}, dal::Field{&SysUser::Avatar, "avatar", "avatar"},
      dal::Field{&SysUser::Password, "password", ""},
      dal::Field{&SysUser::LoginIP, "login_ip", "loginIp"},
      dal::Field{&SysUser::LoginDate, "login_date", "loginDate"},
      dal::Field{&SysUser::Status, "status", "status"},
      dal::Field{&SysUser::CreateBy, "create_by", ""},
      dal::Field{&SysUser::CreateTime, "create_time", "createTime"},
      dal::Field{&SysUser::UpdateBy, "update_by", ""},
      dal::Field{&SysUser::UpdateTime, "update_time", ""},
      dal::Field{&SysUser::Remark, "remark", "remark"});
};

// One row per role a user holds: user 7 with roles 2 and 3 has the rows (7, 2) and (7, 3). No
// field is marked as a key or as generated, so a row is identified by both values together.
struct SysUserRole {
  std::int64_t UserId = 0;
  std::int64_t RoleId = 0;

  static constexpr std::string_view kTable = "sys_user_role";
  static constexpr auto kFields = std::make_tuple(dal::Field{&SysUserRole::UserId, "user_id", ""},
                                                  dal::Field{&SysUserRole::RoleId, "role_id", ""});
};

// The same pattern between roles and menu entries: role 2 with entries 5 and 9 has the rows (2, 5)
// and (2, 9). Both members are integers of one type, so keep the order role, then menu, when
// filling a row by position.
struct SysRoleMenu {
  std::int64_t RoleId = 0;
  std::int64_t MenuId = 0;

  static constexpr std::string_view kTable = "sys_role_menu";
  static constexpr auto kFields = std::make_tuple(dal::Field{&SysRoleMenu::RoleId, "role_id", ""},
                                                  dal::Field{&SysRoleMenu::MenuId, "menu_id", ""});
};

}  // namespace kv::model::system
