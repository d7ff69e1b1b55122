#pragma once
// The notice inbox of the signed-in user: list, mark read, delete, unread count.

#include "framework/web/context.h"

namespace kv::controller::system {

struct AnnouncementSendController {
  static void List(web::Context& c);
  static void UpdateAnnouncementSendReadStatus(web::Context& c);
  static void DeleteAnnouncementSend(web::Context& c);
  static void GetUnreadCount(web::Context& c);
};

}  // namespace kv::controller::system
