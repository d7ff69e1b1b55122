/*
 * Maps stored paths into the upload folder and deletes files there. RemoveStoredFile works only on
 * the path StoredFilePath returns, so an empty result, also given when no folder is configured,
 * ends it before anything is unlinked.
 */
#include "common/upload/stored_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "config/config.h"
#include "framework/web/static_files.h"

namespace kv::upload {

namespace {
constexpr std::string_view kStoredPrefix = "/upFiles/";
}  // namespace

std::string StoredFilePath(const std::string& storedPath) {
  std::string_view rest = storedPath;
  // A path without the prefix is taken as already relative to the folder.
  if (rest.substr(0, kStoredPrefix.size()) == kStoredPrefix) rest.remove_prefix(kStoredPrefix.size());
  const std::string& folder = config::Data.kvsoft.upFilesPath;
  if (folder.empty()) return "";
  return web::ResolveInside(folder, rest);
}

std::string RemoveStoredFile(const std::string& storedPath) {
  std::string real = StoredFilePath(storedPath);
  if (real.empty()) return "删除文件失败: 非法的文件路径 " + storedPath;
  struct stat st{};
  if (::lstat(real.c_str(), &st) != 0) {
    // ENOTDIR means a parent in the path is no directory, so the file cannot exist either.
    if (errno == ENOENT || errno == ENOTDIR) return "";
    return std::string("删除文件失败: ") + std::strerror(errno);
  }
  if (!S_ISREG(st.st_mode)) return "删除文件失败: 不是文件 " + storedPath;
  // The file may vanish between lstat and unlink; that still counts as removed.
  if (::unlink(real.c_str()) != 0 && errno != ENOENT) {
    return std::string("删除文件失败: ") + std::strerror(errno);
  }
  return "";
}

}  // namespace kv::upload
