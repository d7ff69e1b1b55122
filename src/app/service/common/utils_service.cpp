/*
 * Turns a name sent by a client into an entry on disk inside the upload or temporary picture
 * folder, or into a failure message. NormaliseClientPath judges the text alone; ResolveClientFile
 * then picks the folder below the root and has web::ResolveInside settle where the entry really
 * lies. The resulting ClientFile feeds IsTemporaryUpload and RemoveFile, which do not look at its
 * error field, so a caller has to test that first. The help document is found separately, in the
 * executable's folder.
 */
#include "app/service/common/utils_service.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "framework/web/static_files.h"
#include "platform/browser.h"
#include "platform/paths.h"

namespace kv::service::common {

namespace {

namespace fs = std::filesystem;

// The slash after the folder is checked too, so "upFiles/backup2/a" is not inside
// "upFiles/backup". An empty folder, as from a failed lookup, contains nothing.
bool IsInside(const std::string& path, const std::string& folder) {
  return !folder.empty() && (path == folder || (path.size() > folder.size() &&
                                                path.compare(0, folder.size(), folder) == 0 &&
                                                path[folder.size()] == '/'));
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::optional<std::string> NormaliseClientPath(std::string_view filename) {
  // System calls stop at a NUL, so the name checked here and the name opened would differ.
  if (filename.find('\0') != std::string_view::npos) return std::nullopt;
  std::string s(filename);
  std::replace(s.begin(), s.end(), '\\', '/');
  if (s.rfind("//", 0) == 0) return std::nullopt;
  if (s.size() >= 2 && IsDriveLetter(s[0]) && s[1] == ':') return std::nullopt;

  const bool rooted = !s.empty() && s[0] == '/';
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t end = s.find('/', start);
    if (end == std::string::npos) end = s.size();
    std::string seg = s.substr(start, end - start);
    start = end + 1;
    if (seg.empty() || seg == ".") continue;
    if (seg == "..") {
      // Above the root of a rooted path ".." has no effect: "/../upFiles/a" gives "upFiles/a". In
      // a relative path it stays, and "../upFiles/a" is refused for its first element.
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(seg);  // kept, and refused below
      }
      continue;
    }
    parts.push_back(std::move(seg));
  }
  if (!parts.empty() && parts.front() == "api") parts.erase(parts.begin());
  // Judged after the cleaning, since ".." can change the first element: "upFiles/../x/a" is "x/a"
  // by now and is refused.
  if (parts.empty() || (parts.front() != kUploadFolder && parts.front() != kTempPicFolder)) {
    return std::nullopt;
  }
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

std::optional<std::string> ProjectRootOf(const std::optional<std::string>& workDir,
                                         const std::optional<std::string>& exePath) {
  if (!workDir) return std::nullopt;
  const std::string upload(kUploadFolder);
  if (platform::Exists((fs::path(*workDir) / upload).string())) return workDir;
  if (!exePath) return std::nullopt;
  std::string exeDir = fs::path(*exePath).parent_path().string();
  if (platform::Exists((fs::path(exeDir) / upload).string())) return exeDir;
  return workDir;
}

std::optional<std::string> GetProjectRoot() {
  return ProjectRootOf(platform::WorkingDir(), platform::ExecutablePath());
}

ClientFile ResolveClientFile(std::string_view filename, const std::string& root) {
  ClientFile f;
  if (filename.empty()) {
    f.error = kMsgEmptyName;
    return f;
  }
  auto path = NormaliseClientPath(filename);
  if (!path) {
    f.error = kMsgBadPath;
    return f;
  }
  std::size_t cut = path->find('/');
  std::string folder = path->substr(0, cut);
  std::string rest = cut == std::string::npos ? "" : path->substr(cut + 1);
  // For "upFiles/person/a.jpg" the base is upFiles below the root and the rest is "person/a.jpg",
  // so a link has to stay within that one folder, not merely within the root.
  std::string real = web::ResolveInside((fs::path(root) / folder).string(), rest);
  if (real.empty()) {
    f.error = kMsgBadPath;
    return f;
  }
  f.path = *path;
  f.real = real;
  // By name, and by where a link inside the upload folder really leads.
  std::string backupReal =
      web::ResolveInside((fs::path(root) / std::string(kUploadFolder)).string(), "backup");
  f.backup = IsInside(f.path, std::string(kBackupFolder)) || IsInside(f.real, backupReal);
  return f;
}

ClientFile ResolveClientFile(std::string_view filename) {
  ClientFile f;
  if (filename.empty()) {
    f.error = kMsgEmptyName;
    return f;
  }
  // Checked before the root is looked up, so a bad name gets its own message even when no root can
  // be found.
  if (!NormaliseClientPath(filename)) {
    f.error = kMsgBadPath;
    return f;
  }
  auto root = GetProjectRoot();
  if (!root) {
    f.error = kMsgInternal;
    return f;
  }
  return ResolveClientFile(filename, *root);
}

bool IsTemporaryUpload(const ClientFile& file) {
  return IsInside(file.path, std::string(kTempPicFolder));
}

bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::string RemoveFile(const ClientFile& file) {
  struct stat st {};
  // A refused ClientFile has an empty real path, for which stat fails, so it ends here.
  if (::stat(file.real.c_str(), &st) != 0) return kMsgNoFile;
  if (S_ISDIR(st.st_mode)) return kMsgDeleteFailed;
  if (::unlink(file.real.c_str()) != 0) return kMsgDeleteFailed;
  return "";
}

std::string OpenHelpPdf(const std::optional<std::string>& exePath,
                        platform::ProcessRunner& runner) {
  if (!exePath) return "获取程序路径失败";
  std::string doc = (fs::path(*exePath).parent_path() / "help.pdf").string();
  // Asked first, so a missing document gives its own message and no viewer is started.
  if (!platform::FileExists(doc)) return "帮助文件不存在：help.pdf";
  std::string err = platform::OpenBrowser(doc, runner);
  if (!err.empty()) return "打开帮助文件失败：" + err;
  return "";
}

}  // namespace kv::service::common
