#pragma once
// The routes under /rsda/baseinfo. The handler group is shared by several source files, one per
// concern (baseinfo_controller.cpp for the master record; further files add their own block).

#include "framework/web/context.h"

namespace kv::controller::rsda {

struct BaseInfoController {
  // ---- the master record (baseinfo_controller.cpp) ------------------------------------------
  static void List(web::Context& c);
  static void Detail(web::Context& c);
  static void GetPeapleByBid(web::Context& c);
};

}  // namespace kv::controller::rsda
