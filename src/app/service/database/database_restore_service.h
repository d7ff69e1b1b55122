#pragma once
// Restoring the database from a file of the backup folder. A restore cut short (a failing
// statement, a killed server) must leave every table either as it was or as the file has it,
// never missing: the private MySQL installation's command-line client runs the file's
// statements (in sandbox mode, so that a file cannot make the client run programs or read other
// files) against a staging database of its own on the same server; once that has loaded (status
// 0, every table the file creates present), one RENAME TABLE statement, atomic in MariaDB, swaps
// each loaded table with the live one of its name, and the staging database, now holding the
// replaced tables, is dropped. Tables the file does not hold stay as they are. A staging
// database left by a killed run is dropped at the next start (RemoveLeftovers, leftovers.h).
//
//   std::string err = DatabaseRestoreService().RestoreDatabase("2025-03-07_093015.sql");

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace kv::service::database {

class DatabaseRestoreService {
 public:
  // "" on success, else the failure message: "备份文件不存在: <name>" (also for a name that is
  // no single file name of the backup folder, for a link leading out of it and for anything
  // but a regular file), "定位 mysql 失败：...", "打开备份文件失败: ...", "执行恢复命令失败: ...".
  // Serialised with every backup and restore.
  std::string RestoreDatabase(const std::string& name);
};

// Whether `name` names an entry directly inside the backup folder: no separator of either
// kind, not ".", "..", empty or holding a NUL byte.
bool IsBackupFileName(const std::string& name);

// The staging database of a restore into `database`: its name with "_restore" appended, cut to
// the server's 64 characters.
std::string StagingDatabaseName(const std::string& database);

// The tables a dump file creates ("CREATE TABLE [IF NOT EXISTS] `name`" at a line's start, any
// letter case), in file order; "" in `error` or why the file could not be read.
std::vector<std::string> TablesCreatedBy(const std::string& path, std::string* error);

// Called between a successful load and the swap with the staging database's name (tests: a
// pause, to stop the server there). Empty: nothing.
void SetBeforeSwapHook(std::function<void(const std::string& staging)> hook);

}  // namespace kv::service::database
