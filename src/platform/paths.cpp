/*
 * Asks the system for paths and file kinds, and turns a failed query into nullopt or false.
 */
#include "platform/paths.h"

#include <sys/stat.h>

#include <filesystem>

namespace kv::platform {

namespace fs = std::filesystem;

std::optional<std::string> ExecutablePath() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty()) return std::nullopt;
  return p.string();
}

std::optional<std::string> WorkingDir() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  if (ec) return std::nullopt;
  return p.string();
}

bool Exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

bool FileExists(const std::string& path) {
  // stat follows symbolic links, so a dangling link counts as absent and a link to a folder as a
  // folder.
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace kv::platform
