/*
 * Empties the option-file and partial-dump folders, then drops the staging database named after
 * the configured one, swallowing a dal::DbError.
 */
#include "app/service/database/leftovers.h"

#include "app/service/database/database_backup_service.h"
#include "app/service/database/database_restore_service.h"
#include "app/service/database/mysql_client.h"
#include "config/config.h"

namespace kv::service::database {

void RemoveLeftovers(dal::Db& db) {
  RemoveFolderContent(kClientOptionDir);
  RemoveFolderContent(kPartialDir);
  std::string staging = StagingDatabaseName(config::Data.mysql.database);
  std::string quoted = "`";
  for (char ch : staging) {
    quoted += ch;
    // A backtick in the name is doubled, so that a`b stays one quoted identifier.
    if (ch == '`') quoted += '`';
  }
  try {
    db.Exec("DROP DATABASE IF EXISTS " + quoted + "`");
  } catch (const dal::DbError&) {
  }
}

}  // namespace kv::service::database
