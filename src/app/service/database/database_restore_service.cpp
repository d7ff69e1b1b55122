#include "app/service/database/database_restore_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "app/service/database/database_backup_service.h"
#include "app/service/database/mysql_client.h"
#include "config/config.h"
#include "framework/dal/bootstrap.h"

namespace kv::service::database {

namespace fs = std::filesystem;

bool IsBackupFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos) return false;
  fs::path joined = (fs::path(kBackupDir) / name).lexically_normal();
  return joined.parent_path() == fs::path(kBackupDir).lexically_normal();
}

std::string DatabaseRestoreService::RestoreDatabase(const std::string& name) {
  const std::string missing = "备份文件不存在: " + name;
  if (!IsBackupFileName(name)) return missing;
  std::string path = (fs::path(kBackupDir) / name).string();
  std::error_code ec;
  fs::file_status st = fs::status(path, ec);
  if (st.type() == fs::file_type::not_found || st.type() == fs::file_type::directory) {
    return missing;
  }

  dal::ClientPath client = dal::FindMysqlClientPath("mysql");
  if (!client.ok()) return "定位 mysql 失败：" + client.error;

  int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return "打开备份文件失败: " + FileErrorText("open", path, errno);
  std::string err;
  {
    std::lock_guard<std::mutex> serial(MaintenanceMutex());
    err = RunMysqlClient(config::Data.mysql, client.path, {"--sandbox"}, in, -1);
  }
  close(in);
  return err.empty() ? "" : "执行恢复命令失败: " + err;
}

}  // namespace kv::service::database
