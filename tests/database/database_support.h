#pragma once
// Shared by the database-maintenance tests: the private MySQL folder laid out in the working
// folder with Debian's clients (or fake ones), the backup folder's files, and table checksums.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/api_support.h"
#include "support/files.h"

namespace dbtest {

namespace fs = std::filesystem;

inline fs::path WorkDir() { return fs::path(kvtest::Env::Get().WorkDir()); }
inline fs::path BackupDir() { return WorkDir() / "upFiles/backup"; }
inline fs::path ClientPath(const std::string& name) { return WorkDir() / "MySql/bin" / name; }

// MySql/my.ini with bin/mysqldump and bin/mysql linked to Debian's clients.
inline void UseRealClients() {
  fs::create_directories(WorkDir() / "MySql/bin");
  kvtest::WriteFile((WorkDir() / "MySql/my.ini").string(), "[mysqld]\n");
  for (auto [name, target] :
       {std::pair{"mysqldump", "/usr/bin/mariadb-dump"}, std::pair{"mysql", "/usr/bin/mariadb"}}) {
    fs::remove(ClientPath(name));
    fs::create_symlink(target, ClientPath(name));
  }
}

// Replaces one client with a shell script.
inline void UseFakeClient(const std::string& name, const std::string& script) {
  UseRealClients();
  fs::remove(ClientPath(name));
  kvtest::WriteFile(ClientPath(name).string(), "#!/bin/sh\n" + script);
  chmod(ClientPath(name).c_str(), 0755);
}

// The names of the backup folder's files (not its sub-folders), sorted.
inline std::vector<std::string> BackupFileNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(BackupDir(), ec)) {
    if (!e.is_directory()) names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every entry below the backup folder, sub-folders' contents included.
inline std::vector<std::string> EverythingInBackupDir() {
  std::vector<std::string> all;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(BackupDir(), ec)) {
    if (!e.is_directory()) all.push_back(fs::relative(e.path(), BackupDir()).string());
  }
  std::sort(all.begin(), all.end());
  return all;
}

inline void EmptyBackupDir() {
  std::error_code ec;
  fs::remove_all(BackupDir(), ec);
  fs::create_directories(BackupDir());
}

// "table=checksum" of every table of the schema, in name order.
inline std::vector<std::string> TableChecksums() {
  std::vector<std::string> out;
  for (const std::string& t : kvtest::Texts(
           "SELECT table_name FROM information_schema.tables WHERE table_schema = DATABASE() "
           "ORDER BY table_name")) {
    kv::dal::ResultSet rs = kv::dal::DB().Query("CHECKSUM TABLE `" + t + "`", {});
    out.push_back(t + "=" + (rs.empty() ? std::string("?") : rs.rows[0][1].value_or("NULL")));
  }
  return out;
}

}  // namespace dbtest
