#pragma once
// The notice inbox of the signed-in user: list, mark read, delete, unread count.

#include "framework/web/context.h"

namespace kv::controller::system {

struct AnnountSendController {
  static void List(web::Context& c);
  static void UpdateAnnountCementSendReadStatus(web::Context& c);
  static void DeleteAnnountCementSend(web::Context& c);
  static void GetUnreadCount(web::Context& c);
};

}  // namespace kv::controller::system
