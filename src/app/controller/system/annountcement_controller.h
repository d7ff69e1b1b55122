#pragma once
// The notice routes: list, detail, create, update, delete, export, release and revoke.

#include "framework/web/context.h"

namespace kv::controller::system {

struct AnnouncementController {
  static void List(web::Context& c);
  static void Detail(web::Context& c);
  static void Create(web::Context& c);
  static void Update(web::Context& c);
  static void Remove(web::Context& c);
  static void Export(web::Context& c);
  static void DoReleaseData(web::Context& c);
  static void DoRevokeAnnouncement(web::Context& c);
};

}  // namespace kv::controller::system
