#pragma once
// The common endpoints: file exists, download, delete, permission query, location lookup and
// the help document.

#include "framework/web/context.h"

namespace kv::controller::common {

struct UtilsController {
  static void FileExit(web::Context& c);
  static void DownloadFile(web::Context& c);
  static void DelFile(web::Context& c);
  static void GetMenuRoleByUserId(web::Context& c);
  static void GetLocationInfo(web::Context& c);
  static void OpenHelpPdf(web::Context& c);
};

// The permission string of the backup page: besides the super administrator only its holders
// may download or delete the database dumps.
inline constexpr const char* kBackupPerm = "database:databackup:view";

}  // namespace kv::controller::common
