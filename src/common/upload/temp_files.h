#pragma once
// Files that reach a record in two steps: the browser uploads each file into the temporary
// picture folder (tempPicPath) and gets its path back; the record's create or update body then
// names the files (`fileList`), and after the record is stored each named file is moved into
// the record kind's subfolder of the upload folder, with one row recorded per file.
// Contract attachments, certificate pictures and leave and injury pictures share these steps.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "framework/dal/record.h"

namespace kv::web {
struct UploadedFile;
}

namespace kv::upload {

// A file uploaded beforehand, as a create or update body names it. Only `url` is read: the
// part after its last "/" is the file's name in the temporary picture folder.
struct FileListItem {
  std::string Name;
  std::string Url;
  std::int64_t Uid = 0;
  static constexpr auto kFields = std::make_tuple(dal::Field{&FileListItem::Name, "", "name"},
                                                  dal::Field{&FileListItem::Url, "", "url"},
                                                  dal::Field{&FileListItem::Uid, "", "uid"});
};

// The stored name of an upload: the client's name cleaned (CleanClientName), cut after its
// last "/" or "\", its part
// before the last ".", "_", the clock's local time as YYYYMMDDHHMMSS, "_", the first eight
// hexadecimal digits of a fresh version-4 UUID, and the extension with its dot.
// Fails with "文件缺少后缀" when the name has no "." or ends with it.
struct TempName {
  std::string name;   // the stored name, "" on failure
  std::string error;  // the answer's text on failure
};
TempName MakeTempName(const std::string& clientName);

struct TempUpload {
  std::string url;    // tempPicPath joined with the stored name, every "\" written as "/"
  std::string error;  // "" on success; else the text the handler answers (code 500)
};

// Writes `content` into tempPicPath (created with its parents, 0755) under the stored name of
// `clientName` (0644). Any type of file is accepted; a caller that takes only pictures checks
// the type before. Errors: "文件缺少后缀", "创建图片保存临时目录失败: ...", "保存图片失败: ...".
TempUpload SaveTemporary(const std::string& clientName, const std::string& content);
// The same for a received form file: a spooled one is moved into tempPicPath, not copied.
TempUpload SaveTemporary(const std::string& clientName, const web::UploadedFile& file);

// Removes the temporary uploads that no record took: the regular files directly inside
// tempPicPath, and those of the engine's spool folder `spoolDir` ("" for none), last changed
// more than `maxAge` before `now`. Adopted files lie in the upload folder and are never
// touched. Returns how many were removed.
int RemoveStaleTemporaryUploads(const std::string& spoolDir,
                                std::chrono::system_clock::time_point now,
                                std::chrono::seconds maxAge = std::chrono::hours(24));

// Runs RemoveStaleTemporaryUploads now and then once a day, on a thread of its own.
void StartTemporaryUploadSweeper(const std::string& spoolDir);

// How a record kind takes its listed files.
struct MoveOptions {
  std::string folder;        // subfolder of upFilesPath, e.g. "labor"
  std::string storedPrefix;  // start of the recorded path; "" means "/upFiles/" + folder
  // Records one moved file by its stored path (storedPrefix + "/" + name); returns "" or the
  // cause of the failure, logged as rowFailureLine with "插入数据库失败: " before it.
  std::function<std::string(const std::string& storedPath)> record;
  std::string rowFailureLine = "--保存附件记录失败: %s";  // certificates, injuries: 图片
  // Whether failing items write console lines ("--源文件不存在: %s", "--打开源文件失败: %s",
  // "--创建目标文件失败: %s", "--复制文件失败: %s", rowFailureLine, "--删除临时文件失败: %s").
  bool consoleLines = true;
  // The name is the part of `url` after its last "/"; with cutAtBackslash also after a "\",
  // and a name that is empty, "." or ".." is skipped without a line. Without it such a name,
  // or one holding "\", is handled as a missing source file.
  bool cutAtBackslash = false;
};

struct MoveResult {
  std::string error;  // "创建<folder>目录失败: ..." when the folder cannot be made; nothing moved
  int moved = 0;      // items copied into the folder (their row may still have failed)
};

// Moves each listed file, in order, from tempPicPath into upFilesPath/folder (created with its
// parents, 0755; files 0644, replacing one of that name), records it, then removes the source.
// A failing item is skipped (and logged when consoleLines); it never fails the call.
MoveResult MoveFileList(const std::vector<FileListItem>& items, const MoveOptions& options);

}  // namespace kv::upload
