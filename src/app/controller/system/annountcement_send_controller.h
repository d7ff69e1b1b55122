#pragma once
// The notice inbox of the signed-in user.

#include "framework/web/context.h"

namespace kv::controller::system {

struct AnnountSendController {
  static void GetUnreadCount(web::Context& c);
};

}  // namespace kv::controller::system
