#pragma once
// Files the records point at by their stored path ("/upFiles/<folder>/<name>"): the path is
// read below the configured upload folder (upFilesPath) and never leads out of it.

#include <string>

namespace kv::upload {

// The file on disk for a stored path: a leading "/upFiles/" is cut and the rest resolved
// inside upFilesPath (links followed). "" when the path would lead outside the folder.
std::string StoredFilePath(const std::string& storedPath);

// Removes the file a stored path names. A file that does not exist counts as removed; a path
// outside the upload folder or naming anything but a regular file removes nothing and fails.
// Returns "" on success, else the failure's text ("删除文件失败: ..." for a refused removal).
std::string RemoveStoredFile(const std::string& storedPath);

}  // namespace kv::upload
