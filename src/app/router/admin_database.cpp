/*
 * Registers the /database routes for three controllers: backup, restore and data clearing. Reading
 * the last backup time, the automatic backup parameters and the base settings needs no permission
 * here. The backup file list is Guarded, as are the routes that start a backup, save its
 * parameters, restore or clear.
 */
#include "app/controller/database/data_clear_controller.h"
#include "app/controller/database/database_backup_controller.h"
#include "app/controller/database/database_restore_controller.h"
#include "app/router/route_permissions.h"
#include "app/router/router.h"

namespace kv::router {

void RegisterDatabaseRoutes(web::Group& api) {
  using controller::database::DatabaseBackupController;
  using controller::database::DatabaseRestoreController;
  using controller::database::DataClearController;
  api.GET("/database/backup/getLastBackupDateTime",
          {&DatabaseBackupController::GetLastBackupDateTime});
  Guarded(api, "GET", "/database/backup/getBackFiles", &DatabaseBackupController::GetBackupFiles);
  api.GET("/database/backup/getAutoBackupParameters",
          {&DatabaseBackupController::GetAutoBackupParameters});
  api.GET("/database/backup/getBaseSet", {&DatabaseBackupController::GetBaseSet});
  Guarded(api, "POST", "/database/backup/startBackup", &DatabaseBackupController::StartBackup);
  Guarded(api, "POST", "/database/backup/saveAutoBackupParameters",
          &DatabaseBackupController::SaveAutoBackupParameters);
  Guarded(api, "PUT", "/database/restore/databaseRestore",
          &DatabaseRestoreController::DatabaseRestore);
  // Clearing everything and clearing by date are separate paths with separate handlers, so each is
  // guarded on its own.
  Guarded(api, "POST", "/database/clear/clearData", &DataClearController::ClearData);
  Guarded(api, "POST", "/database/clear/clearDataByDate", &DataClearController::ClearDataByDate);
}

}  // namespace kv::router
