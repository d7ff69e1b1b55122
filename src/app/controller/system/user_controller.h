#pragma once
// The user routes: administration (list, detail, create, update, delete, status, passwords,
// roles), avatars, the signed-in user's profile, and the spreadsheet export and import.

#include "framework/web/context.h"

namespace kv::controller::system {

struct UserController {
  // user_controller.cpp
  static void List(web::Context& c);
  static void Detail(web::Context& c);
  static void Create(web::Context& c);
  static void Update(web::Context& c);
  static void Remove(web::Context& c);
  static void ResetPwd(web::Context& c);
  static void EditUserPwdById(web::Context& c);
  static void ResetPwdBatchByIds(web::Context& c);
  static void ChangeStatus(web::Context& c);
  static void AuthRole(web::Context& c);
  static void AddAuthRole(web::Context& c);

  // user_profile_controller.cpp
  static void UserAvatar(web::Context& c);
  static void DeleteUserAvatar(web::Context& c);
  static void GetProfile(web::Context& c);
  static void UpdateProfile(web::Context& c);
  static void UserProfileUpdatePwd(web::Context& c);
  static void UserProfileUpdateAvatar(web::Context& c);

  // user_excel_controller.cpp
  static void Export(web::Context& c);
  static void ImportData(web::Context& c);
};

// Only the super administrator may change the super administrator's account.
inline constexpr const char* kErrSuperAdminOnly = "只有超级管理员本人可以修改超级管理员的账号";

}  // namespace kv::controller::system
