#pragma once
// Stores a picture sent directly to a record (avatars, personnel photos, the login background)
// under a subfolder of the upload folder, named after the current local time.

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace kv::web {
struct UploadedFile;
}

namespace kv::upload {

struct Config {
  std::string SavePath;                // folder on disk: upFilesPath + subfolder + "/"
  std::string UrlPath;                 // SavePath again; kept apart as the reply's urlPath
  std::int64_t LimitSize = 0;          // bytes; 0 means no limit
  std::vector<std::string> LimitType;  // accepted MIME types; empty means any
};

struct File {
  std::string FileName;  // the client's file name
  std::int64_t FileSize = 0;
  std::string FileType;  // Content-Type of the form part
  std::multimap<std::string, std::string> FileHeader;
  std::string FileContent;
  // The received file's spool file when its content was not read into memory (FileContent is
  // empty then and FileSize is the file's size); Save moves it into place.
  const web::UploadedFile* Source = nullptr;
};

struct Result {
  std::string OriginalName, FileName;
  std::int64_t FileSize = 0;
  std::string FileType, SavePath, UrlPath, Url;
};
void to_json(nlohmann::json& j, const Result& r);

using UploadOption = std::function<void(Config&)>;

UploadOption SetLimitType(std::vector<std::string> types);

// The File of a received form file; a spooled file stays on disk (File::Source).
File FromFormFile(const web::UploadedFile& part);

class Upload {
 public:
  // SavePath and UrlPath upFilesPath + subfolder + "/", no limits, then the options in order.
  static Upload New(const std::string& subfolder, const std::vector<UploadOption>& options = {});

  void SetFile(File file) { file_ = std::move(file); }

  // Checks and stores the file. On a refusal or a failure returns false with the message that
  // the handler answers; nothing is left on disk then but a created folder.
  bool Save(Result* out, std::string* error) const;

  Config config;

 private:
  std::optional<File> file_;
};

}  // namespace kv::upload
