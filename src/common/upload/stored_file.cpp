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

// The stored path below the upload folder.
std::string_view Relative(std::string_view stored) {
  if (stored.substr(0, kStoredPrefix.size()) == kStoredPrefix) stored.remove_prefix(kStoredPrefix.size());
  return stored;
}
}  // namespace

std::string StoredFilePath(const std::string& storedPath) {
  const std::string& folder = config::Data.kvsoft.upFilesPath;
  if (folder.empty()) return "";
  return web::ResolveInside(folder, Relative(storedPath));
}

std::string RemoveStoredFile(const std::string& storedPath) {
  return RemoveFileInside(config::Data.kvsoft.upFilesPath, Relative(storedPath));
}

std::string RemoveFileInside(const std::string& folder, std::string_view rel) {
  std::string real = folder.empty() ? std::string() : web::ResolveInside(folder, rel);
  if (real.empty()) return "删除文件失败: 非法的文件路径 " + std::string(rel);
  struct stat st{};
  if (::lstat(real.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return "";
    return std::string("删除文件失败: ") + std::strerror(errno);
  }
  if (!S_ISREG(st.st_mode)) return "删除文件失败: 不是文件 " + std::string(rel);
  if (::unlink(real.c_str()) != 0 && errno != ENOENT) {
    return std::string("删除文件失败: ") + std::strerror(errno);
  }
  return "";
}

}  // namespace kv::upload
