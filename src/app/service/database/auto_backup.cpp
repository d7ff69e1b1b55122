/*
 * Satisfies the declared start call without reading or keeping the handle passed in.
 */
#include "app/service/database/auto_backup.h"

namespace kv::service {

void InitAutoBackup(dal::Db& db) { (void)db; }

}  // namespace kv::service
