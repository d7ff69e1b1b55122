#pragma once
// The file rules of the common endpoints: which client paths name a file of the upload or
// temporary picture folder, where those folders lie, and opening the help document.

#include <optional>
#include <string>
#include <string_view>

#include "platform/process.h"

namespace kv::service::common {

inline constexpr std::string_view kUploadFolder = "upFiles";
inline constexpr std::string_view kTempPicFolder = "tempPic";
// Database dumps of the backup page, below the upload folder.
inline constexpr std::string_view kBackupFolder = "upFiles/backup";

inline constexpr const char* kMsgEmptyName = "文件名不能为空";
inline constexpr const char* kMsgBadPath = "非法文件路径";
inline constexpr const char* kMsgInternal = "内部错误";
inline constexpr const char* kMsgNoFile = "文件不存在";
inline constexpr const char* kMsgDeleteFailed = "删除文件失败";

// The lexical part of the path rule: backslashes read as "/", the path cleaned ("." dropped,
// ".." removing the element before it, repeated separators collapsed), one leading "/" and then
// one leading "api" element dropped (the browser application names pictures by their /api/
// address). Returns the cleaned path ("upFiles", "tempPic/a.png") when it lies in one of the two
// folders, else nullopt: network shares, drive letters, a ".." left at the start, any other
// folder, a first element that only begins with one of the names, a NUL byte.
std::optional<std::string> NormaliseClientPath(std::string_view filename);

// The folder that client paths are resolved against: the working folder when it holds an
// upFiles entry, else the executable's folder when that one does, else the working folder.
// nullopt when the working folder (or, when needed, the executable's path) cannot be read.
std::optional<std::string> GetProjectRoot();
std::optional<std::string> ProjectRootOf(const std::optional<std::string>& workDir,
                                         const std::optional<std::string>& exePath);

// A client path after the whole rule.
struct ClientFile {
  std::string error;    // "" when accepted, else the failure message
  std::string path;     // the accepted cleaned path, e.g. "upFiles/person/a.jpg"
  std::string real;     // the entry on disk, symbolic links resolved, inside its folder
  bool backup = false;  // it lies in the backup folder (or is that folder)
};

// The path rule against `root`: the cleaned path must name an entry inside upFiles/ or
// tempPic/ of the root also after symbolic links are resolved on disk.
ClientFile ResolveClientFile(std::string_view filename, const std::string& root);
// The same against GetProjectRoot() ("内部错误" when it cannot be found).
ClientFile ResolveClientFile(std::string_view filename);

// Whether the accepted file lies in the temporary picture folder (or is that folder).
bool IsTemporaryUpload(const ClientFile& file);

// Only stat() is asked, so a folder counts as well as a file: the page wants to know whether
// anything is there before it offers the download or the removal.
bool FileExists(const std::string& path);

// Removes the file; folders are never removed. "" on success, else the failure message.
std::string RemoveFile(const ClientFile& file);

// Opens help.pdf from the executable's folder with the desktop's default viewer, without waiting
// for it. "" on success, else the failure message.
std::string OpenHelpPdf(const std::optional<std::string>& exePath,
                        platform::ProcessRunner& runner = platform::SystemRunner());

}  // namespace kv::service::common
