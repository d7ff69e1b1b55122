#pragma once
// The login-log and operation-log routes: list, export, clean-up of all rows and of old ones,
// deletion of chosen rows; the login log also unlocks a locked user name.

#include "app/service/system/log_admin_service.h"
#include "framework/web/context.h"

namespace kv::controller::system {

template <typename D>
struct LogAdminController {
  static void List(web::Context& c);
  static void Export(web::Context& c);
  static void Clean(web::Context& c);
  static void CleanHistory(web::Context& c);
  static void Remove(web::Context& c);
};

struct LogininforController : LogAdminController<service::system::LoginLog> {
  // Ends the wrong-password lock-out of the path's user name.
  static void Unlock(web::Context& c);
};

using OperlogController = LogAdminController<service::system::OperLog>;

}  // namespace kv::controller::system
