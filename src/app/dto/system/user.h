#pragma once
// Request and reply records of users shared by sign-in and user administration. None of them
// ever writes a password to JSON.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "app/dto/page_request.h"
#include "app/dto/system/role.h"
#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::dto::system {

using datetime::Datetime;

// The user part of a session, as the login reads it and fills it.
struct UserTokenResponse {
  std::int64_t UserId = 0;
  std::string UserName;
  std::string NickName;
  std::string Password;  // the stored hash; never sent, never kept in a session
  std::string Status;
  std::string Ipaddr;
  std::string Os;
  std::string Browser;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&UserTokenResponse::UserId, "user_id", "userId"},
                      dal::Field{&UserTokenResponse::UserName, "user_name", "userName"},
                      dal::Field{&UserTokenResponse::NickName, "nick_name", "nickName"},
                      dal::Field{&UserTokenResponse::Password, "password", ""},
                      dal::Field{&UserTokenResponse::Status, "status", "status"},
                      dal::Field{&UserTokenResponse::Ipaddr, "", "ipaddr"},
                      dal::Field{&UserTokenResponse::Os, "", "os"},
                      dal::Field{&UserTokenResponse::Browser, "", "browser"});
};

// A row of the user list and of a role's allocated and unallocated users.
struct UserListResponse {
  std::int64_t UserId = 0;
  std::string UserName;
  std::string NickName;
  std::string Email;
  std::string Phonenumber;
  std::string Sex;
  std::string LoginIp;
  Datetime LoginDate;
  std::string Status;
  std::string Remark;
  Datetime CreateTime;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&UserListResponse::UserId, "user_id", "userId"},
                      dal::Field{&UserListResponse::UserName, "user_name", "userName"},
                      dal::Field{&UserListResponse::NickName, "nick_name", "nickName"},
                      dal::Field{&UserListResponse::Email, "email", "email"},
                      dal::Field{&UserListResponse::Phonenumber, "phonenumber", "phonenumber"},
                      dal::Field{&UserListResponse::Sex, "sex", "sex"},
                      dal::Field{&UserListResponse::LoginIp, "login_ip", "loginIp"},
                      dal::Field{&UserListResponse::LoginDate, "login_date", "loginDate"},
                      dal::Field{&UserListResponse::Status, "status", "status"},
                      dal::Field{&UserListResponse::Remark, "remark", "remark"},
                      dal::Field{&UserListResponse::CreateTime, "create_time", "createTime"});
};

// One user.
struct UserDetailResponse {
  std::int64_t UserId = 0;
  std::string UserName;
  std::string NickName;
  std::string Email;
  std::string Phonenumber;
  std::string Sex;
  std::string Avatar;
  std::string Password;  // never sent
  std::string LoginIP;
  Datetime LoginDate;
  std::string Status;
  Datetime CreateTime;
  std::string Remark;
  bool Admin = false;  // not a column: true exactly for the super administrator

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&UserDetailResponse::UserId, "user_id", "userId"},
                      dal::Field{&UserDetailResponse::UserName, "user_name", "userName"},
                      dal::Field{&UserDetailResponse::NickName, "nick_name", "nickName"},
                      dal::Field{&UserDetailResponse::Email, "email", "email"},
                      dal::Field{&UserDetailResponse::Phonenumber, "phonenumber", "phonenumber"},
                      dal::Field{&UserDetailResponse::Sex, "sex", "sex"},
                      dal::Field{&UserDetailResponse::Avatar, "avatar", "avatar"},
                      dal::Field{&UserDetailResponse::Password, "password", ""},
                      dal::Field{&UserDetailResponse::LoginIP, "login_ip", "loginIp"},
                      dal::Field{&UserDetailResponse::LoginDate, "login_date", "loginDate"},
                      dal::Field{&UserDetailResponse::Status, "status", "status"},
                      dal::Field{&UserDetailResponse::CreateTime, "create_time", "createTime"},
                      dal::Field{&UserDetailResponse::Remark, "remark", "remark"},
                      dal::Field{&UserDetailResponse::Admin, "", "admin"});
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

// Filters of the user list and the user export.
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

}  // namespace kv::dto::system
