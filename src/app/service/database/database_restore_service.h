#pragma once
// Restoring the database from a file of the backup folder: the private MySQL installation's
// command-line client runs the file's statements against the configured database, in sandbox
// mode, so that a file cannot make the client run programs or read other files.
//
//   std::string err = DatabaseRestoreService().RestoreDatabase("2025-03-07_093015.sql");

#include <string>

namespace kv::service::database {

class DatabaseRestoreService {
 public:
  // "" on success, else the failure message: "备份文件不存在: <name>" (also for a name that is
  // no single file name of the backup folder), "定位 mysql 失败：...", "打开备份文件失败: ...",
  // "执行恢复命令失败: ...". Serialised with every backup and restore.
  std::string RestoreDatabase(const std::string& name);
};

// Whether `name` names an entry directly inside the backup folder: no separator of either
// kind, not ".", "..", empty or holding a NUL byte.
bool IsBackupFileName(const std::string& name);

}  // namespace kv::service::database
