#pragma once
// The role routes: list, detail, the users of a role, create, update, remove, status change,
// export, grant and withdrawal.

#include "framework/web/context.h"

namespace kv::controller::system {

struct RoleController {
  static void List(web::Context& c);
  static void Detail(web::Context& c);
  static void RoleAuthUserAllocatedList(web::Context& c);
  static void RoleAuthUserUnallocatedList(web::Context& c);
  static void Create(web::Context& c);
  static void Update(web::Context& c);
  static void Remove(web::Context& c);
  static void ChangeStatus(web::Context& c);
  static void Export(web::Context& c);
  static void RoleAuthUserSelectAll(web::Context& c);
  static void RoleAuthUserCancel(web::Context& c);
  static void RoleAuthUserCancelAll(web::Context& c);
};

}  // namespace kv::controller::system
