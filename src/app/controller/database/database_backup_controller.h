#pragma once
// The backup page: the last backup time, the backup list, the schedule, the settings row, a
// backup by hand and the schedule's save (which restarts the schedule).

#include "framework/web/context.h"

namespace kv::controller::database {

struct DatabaseBackupController {
  static void GetLastBackupDateTime(web::Context& c);
  static void GetBackupFiles(web::Context& c);
  static void GetAutoBackupParameters(web::Context& c);
  static void GetBaseSet(web::Context& c);
  static void StartBackup(web::Context& c);
  static void SaveAutoBackupParameters(web::Context& c);
};

}  // namespace kv::controller::database
