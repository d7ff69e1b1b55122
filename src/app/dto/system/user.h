#pragma once
// Request and reply records of users shared by sign-in and user administration. None of them
// ever writes a password to JSON.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/dto/page_request.h"
#include "app/dto/system/role.h"
#include "app/model/system/access_control.h"
#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::dto::system {

using datetime::Datetime;

// The user part of a session, as the login reads it and fills it.
struct UserTokenResponse : model::system::SysUser {
  std::string Ipaddr;
  std::string Os;
  std::string Browser;

  // The password is the stored hash: read for the login's check, never sent, never kept in a
  // session (the row has no JSON key for it).
  static constexpr auto kFields =
      std::tuple_cat(dal::Pick(SysUser::kFields, &SysUser::UserId, &SysUser::UserName,
                               &SysUser::NickName, &SysUser::Password, &SysUser::Status),
                     std::make_tuple(dal::Field{&UserTokenResponse::Ipaddr, "", "ipaddr"},
                                     dal::Field{&UserTokenResponse::Os, "", "os"},
                                     dal::Field{&UserTokenResponse::Browser, "", "browser"}));
};

// A row of the user list and of a role's allocated and unallocated users.
struct UserListResponse : model::system::SysUser {
  static constexpr auto kFields =
      dal::Pick(SysUser::kFields, &SysUser::UserId, &SysUser::UserName, &SysUser::NickName,
                &SysUser::Email, &SysUser::Phonenumber, &SysUser::Sex, &SysUser::LoginIP,
                &SysUser::LoginDate, &SysUser::Status, &SysUser::Remark, &SysUser::CreateTime);
};

// One user; the password hash is read (for the checks of a password change), never sent.
struct UserDetailResponse : model::system::SysUser {
  bool Admin = false;  // not a column: true exactly for the super administrator

  static constexpr auto kFields = std::tuple_cat(
      dal::Pick(SysUser::kFields, &SysUser::UserId, &SysUser::UserName, &SysUser::NickName,
                &SysUser::Email, &SysUser::Phonenumber, &SysUser::Sex, &SysUser::Avatar,
                &SysUser::Password, &SysUser::LoginIP, &SysUser::LoginDate, &SysUser::Status,
                &SysUser::CreateTime, &SysUser::Remark),
      std::make_tuple(dal::Field{&UserDetailResponse::Admin, "", "admin"}));
};

// The signed-in user with roles: the user's keys and `roles` beside them in one object.
struct AuthUserInfoResponse : UserDetailResponse {
  std::vector<RoleListResponse> Roles;

  AuthUserInfoResponse() = default;
  AuthUserInfoResponse(UserDetailResponse user, std::vector<RoleListResponse> roles)
      : UserDetailResponse(std::move(user)), Roles(std::move(roles)) {}

  static constexpr auto kFields =
      std::tuple_cat(UserDetailResponse::kFields,
                     std::make_tuple(dal::Field{&AuthUserInfoResponse::Roles, "", "roles"}));
};

// Filters of the user list; the export binds the same record, so it holds what the list shows.
struct UserListRequest {
  std::int64_t PageNum = 0;
  std::int64_t PageSize = 0;
  std::string Selections;
  std::string UserName;
  std::string NickName;
  std::string Sex;
  std::string Phonenumber;
  std::string Status;
  std::string LoginDateBegin;
  std::string LoginDateEnd;
  bool IsTemplate = false;

  static constexpr auto kFields = std::make_tuple(
      KV_PAGE_FIELDS(UserListRequest), dal::Field{&UserListRequest::UserName, "", "userName"},
      dal::Field{&UserListRequest::NickName, "", "nickName"},
      dal::Field{&UserListRequest::Sex, "", "sex"},
      dal::Field{&UserListRequest::Phonenumber, "", "phonenumber"},
      dal::Field{&UserListRequest::Status, "", "status"},
      dal::Field{&UserListRequest::LoginDateBegin, "", "loginDateBegin"},
      dal::Field{&UserListRequest::LoginDateEnd, "", "loginDateEnd"},
      dal::Field{&UserListRequest::IsTemplate, "", "isTemplate"});
};

// A new user. `roleIds` absent or empty links no role.
struct CreateUserRequest {
  std::string UserName;
  std::string NickName;
  std::string Email;
  std::string Phonenumber;
  std::string Sex;
  std::string Avatar;
  std::string Password;
  std::string Status;
  std::string Remark;
  std::optional<std::vector<std::int64_t>> RoleIds;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&CreateUserRequest::UserName, "", "userName"},
                      dal::Field{&CreateUserRequest::NickName, "", "nickName"},
                      dal::Field{&CreateUserRequest::Email, "", "email"},
                      dal::Field{&CreateUserRequest::Phonenumber, "", "phonenumber"},
                      dal::Field{&CreateUserRequest::Sex, "", "sex"},
                      dal::Field{&CreateUserRequest::Avatar, "", "avatar"},
                      dal::Field{&CreateUserRequest::Password, "", "password"},
                      dal::Field{&CreateUserRequest::Status, "", "status"},
                      dal::Field{&CreateUserRequest::Remark, "", "remark"},
                      dal::Field{&CreateUserRequest::RoleIds, "", "roleIds"});
};

// An edit of a user; also read by the status change and the single password reset. `roleIds`
// given as a list (empty included) replaces the user's roles; absent or null keeps them.
struct UpdateUserRequest : CreateUserRequest {
  std::int64_t UserId = 0;

  static constexpr auto kFields =
      std::tuple_cat(std::make_tuple(dal::Field{&UpdateUserRequest::UserId, "", "userId"}),
                     CreateUserRequest::kFields);
};

// The status change and the single password reset, bound from query, form or JSON.
struct UserStatusRequest {
  std::int64_t UserId = 0;
  std::string Status;
  std::string Password;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&UserStatusRequest::UserId, "", "userId"},
                      dal::Field{&UserStatusRequest::Status, "", "status"},
                      dal::Field{&UserStatusRequest::Password, "", "password"});
};

// What the service stores for a create, an update or an import: the row itself. Password is
// already hashed. In an update every empty text leaves its column as it is.
using SaveUser = model::system::SysUser;

struct EditUserPwdRequest {
  std::int64_t UserId = 0;
  std::string OldPassword;
  std::string NewPassword;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&EditUserPwdRequest::UserId, "", "userId"},
                      dal::Field{&EditUserPwdRequest::OldPassword, "", "oldPassword"},
                      dal::Field{&EditUserPwdRequest::NewPassword, "", "newPassword"});
};

// JSON body only.
struct ResetPwdBatchRequest {
  std::vector<std::int64_t> Ids;
  std::string Password;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&ResetPwdBatchRequest::Ids, "", "ids"},
                      dal::Field{&ResetPwdBatchRequest::Password, "", "password"});
};

// `roleIds`: role ids joined by commas.
struct AddUserAuthRoleRequest {
  std::int64_t UserId = 0;
  std::string RoleIds;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&AddUserAuthRoleRequest::UserId, "", "userId"},
                      dal::Field{&AddUserAuthRoleRequest::RoleIds, "", "roleIds"});
};

// The clearing of a user's avatar (JSON body; userId required).
struct DeleteUserAvatarRequest {
  std::int64_t UserId = 0;

  static constexpr auto kFields = std::make_tuple(
      dal::Field{&DeleteUserAvatarRequest::UserId, "", "userId", dal::kBindRequired});
};

// The signed-in user's own fields.
struct UpdateProfileRequest {
  std::string NickName;
  std::string Email;
  std::string Phonenumber;
  std::string Sex;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&UpdateProfileRequest::NickName, "", "nickName"},
                      dal::Field{&UpdateProfileRequest::Email, "", "email"},
                      dal::Field{&UpdateProfileRequest::Phonenumber, "", "phonenumber"},
                      dal::Field{&UpdateProfileRequest::Sex, "", "sex"});
};

struct UserProfileUpdatePwdRequest {
  std::string OldPassword;
  std::string NewPassword;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&UserProfileUpdatePwdRequest::OldPassword, "", "oldPassword"},
                      dal::Field{&UserProfileUpdatePwdRequest::NewPassword, "", "newPassword"});
};

// One row of the user workbook; every cell is a text. The first two titles are the required
// columns of the import template.
struct UserExportResponse {
  std::int64_t UserId = 0;
  std::string UserName;
  std::string NickName;
  std::string Sex;
  std::string Phonenumber;
  std::string Email;
  std::string Status;
  std::string Remark;
  std::string LoginIp;
  std::string LoginDate;
  std::string CreateTime;

  static constexpr auto kFields = std::make_tuple(
      dal::Field{&UserExportResponse::UserId, "", "userId"},
      dal::Field{&UserExportResponse::UserName, "", "userName", dal::kRequired, "用户账号", 15},
      dal::Field{&UserExportResponse::NickName, "", "nickName", dal::kRequired, "用户昵称", 15},
      dal::Field{&UserExportResponse::Sex, "", "sex", 0, "性别", 10},
      dal::Field{&UserExportResponse::Phonenumber, "", "phonenumber", 0, "手机号码", 18},
      dal::Field{&UserExportResponse::Email, "", "email", 0, "用户邮箱", 25},
      dal::Field{&UserExportResponse::Status, "", "status", 0, "账号状态", 14},
      dal::Field{&UserExportResponse::Remark, "", "remark", 0, "备注", 32},
      dal::Field{&UserExportResponse::LoginIp, "", "loginIp", 0, "最后登录IP", 20},
      dal::Field{&UserExportResponse::LoginDate, "", "loginDate", 0, "最后登录时间", 22},
      dal::Field{&UserExportResponse::CreateTime, "", "createTime", 0, "创建时间", 22});
};

// The cells an import reads from a row, found by the same titles as the export's.
struct UserImportRow {
  std::string UserName;
  std::string NickName;
  std::string Sex;
  std::string Phonenumber;
  std::string Email;
  std::string Remark;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&UserImportRow::UserName, "", "userName", 0, "用户账号"},
                      dal::Field{&UserImportRow::NickName, "", "nickName", 0, "用户昵称"},
                      dal::Field{&UserImportRow::Sex, "", "sex", 0, "性别"},
                      dal::Field{&UserImportRow::Phonenumber, "", "phonenumber", 0, "手机号码"},
                      dal::Field{&UserImportRow::Email, "", "email", 0, "用户邮箱"},
                      dal::Field{&UserImportRow::Remark, "", "remark", 0, "备注"});
};

}  // namespace kv::dto::system
