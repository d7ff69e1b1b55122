#pragma once
// The online-session routes: list, forced logout of one session and of several.

#include "framework/web/context.h"

namespace kv::controller::system {

struct OnlineUserController {
  static void List(web::Context& c);
  static void ForceLogout(web::Context& c);
  static void BatchForceLogout(web::Context& c);
};

}  // namespace kv::controller::system
