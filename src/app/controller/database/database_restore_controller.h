#pragma once
// The restore page: restores the database from a file of the backup list.

#include "framework/web/context.h"

namespace kv::controller::database {

struct DatabaseRestoreController {
  static void DatabaseRestore(web::Context& c);
};

}  // namespace kv::controller::database
