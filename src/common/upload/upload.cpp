/*
 * Stores one received file directly in its final folder and fills a Result with the names and
 * addresses for the reply. The calls go in order: Upload::New sets the paths and applies the
 * options, SetFile hands over a File, usually from FromFormFile, and Save checks and writes it.
 * Content held in memory is written here, while a spooled file is put in place by its own SaveAs.
 * Both ways share one loop that looks for a free name.
 */
#include "common/upload/upload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/upload/picture_type.h"
#include "config/config.h"
#include "framework/datetime/datetime.h"
#include "framework/web/context.h"
#include "platform/unique_fd.h"

namespace kv::upload {

namespace fs = std::filesystem;

namespace {

// An extension that could name a folder or end the path early is no extension at all.
bool SafeExtension(const std::string& ext) {
  // Taken as unsigned, so the bytes of a UTF-8 extension are above 0x7f and not negative, which
  // would count as control characters. An empty text passes, so Save tests for that itself.
  return std::none_of(ext.begin(), ext.end(), [](unsigned char c) {
    return c == '/' || c == '\\' || c < 0x20 || c == 0x7f;
  });
}

// Continues after a short write from the first byte not yet taken. On false the cause is in errno,
// which Save reads before it closes the file.
bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// The JSON library finds this function by argument-dependent lookup, so it has to stay in the
// namespace of Result.
void to_json(nlohmann::json& j, const Result& r) {
  j = nlohmann::json{{"originalName", r.OriginalName},
                     {"fileName", r.FileName},
                     {"fileSize", r.FileSize},
                     {"fileType", r.FileType},
                     {"savePath", r.SavePath},
                     {"urlPath", r.UrlPath},
                     {"url", r.Url}};
}

UploadOption SetLimitType(std::vector<std::string> types) {
  // The option owns its list and copies it on each use, so one option can serve several Upload
  // objects. It replaces a list set by an earlier option.
  return [types = std::move(types)](Config& c) { c.LimitType = types; };
}

File FromFormFile(const web::UploadedFile& part) {
  File f;
  f.FileName = part.filename;
  f.FileType = part.content_type;
  if (!part.content_type.empty()) f.FileHeader.emplace("Content-Type", part.content_type);
  if (part.spoolPath.empty()) {
    f.FileContent = part.content;
    f.FileSize = static_cast<std::int64_t>(part.content.size());
  } else {
    // Only a pointer is kept, so `part` has to outlive this File up to the end of Save. Content in
    // memory is copied instead and has no such tie.
    f.Source = &part;
    f.FileSize = part.size;
  }
  return f;
}

Upload Upload::New(const std::string& subfolder, const std::vector<UploadOption>& options) {
  Upload u;
  // The parts are joined as they stand, with no separator put between them: "up/" and "faces" give
  // "up/faces/".
  u.config.SavePath = config::Data.kvsoft.upFilesPath + subfolder + "/";
  // Copied before the options run, so an option that changes SavePath leaves UrlPath as it was.
  u.config.UrlPath = u.config.SavePath;
  for (const auto& opt : options) opt(u.config);
  return u;
}

bool Upload::Save(Result* out, std::string* error) const {
  const auto& site = config::Data.kvsoft;
  // Tested before anything is written, since the reply's url cannot be built without a domain.
  if (site.domain.empty()) {
    *error = "未找到域名，无法生成访问地址";
    return false;
  }
  std::string prefix = (site.ssl ? "https://" : "http://") + site.domain;

  // A spooled file has an empty FileContent by design, so its emptiness is judged by its size.
  if (!file_ || (file_->Source ? file_->FileSize == 0 : file_->FileContent.empty())) {
    *error = "上传文件数据不全，无法保存";
    return false;
  }
  const File& f = *file_;
  // Cleaned before anything reads it: a NUL would cut the name on disk.
  const std::string fileName = CleanClientName(f.FileName);
  size_t dot = fileName.rfind('.');
  if (dot == std::string::npos || dot + 1 == fileName.size() ||
      !SafeExtension(fileName.substr(dot + 1))) {
    *error = "文件缺少后缀";
    return false;
  }
  std::string ext = fileName.substr(dot + 1);
  // The limit itself is allowed: with 1000, a file of 1000 bytes passes and one of 1001 is
  // refused.
  if (config.LimitSize > 0 && f.FileSize > config.LimitSize) {
    *error = "文件大小超出限制";
    return false;
  }
  if (!config.LimitType.empty() && !f.FileType.empty() &&
      std::find(config.LimitType.begin(), config.LimitType.end(), f.FileType) ==
          config.LimitType.end()) {
    *error = "文件格式不合法";
    return false;
  }

  std::error_code ec;
  // exists returns false both for a missing folder and for a failed query; `ec` tells them apart.
  if (!fs::exists(config.SavePath, ec)) {
    if (ec) {
      *error = ec.message();
      return false;
    }
    fs::create_directories(config.SavePath, ec);
    if (ec) {
      *error = ec.message();
      return false;
    }
    ::chmod(config.SavePath.c_str(), 0755);
  }

  // Created exclusively: an upload in the same second gets the next free suffix instead of
  // replacing the earlier file. A spooled file is moved into place, never copied through memory.
  std::string stamp = datetime::TimePoint::Now().Format("%Y%m%d%H%M%S");  // local time
  std::string name;
  // Starts as "taken" so that the loop runs at least once. The names tried are the stamp alone,
  // then with "_1" up to "_999"; if all are taken, EEXIST remains and becomes the error text.
  int err = EEXIST;
  for (int n = 0; n < 1000 && err == EEXIST; ++n) {
    name = stamp + (n == 0 ? "" : "_" + std::to_string(n)) + "." + ext;
    const std::string path = config.SavePath + name;
    if (f.Source) {
      // With true, a taken name has to come back as EEXIST, which sends the loop to the next
      // suffix; any other value ends it.
      err = f.Source->SaveAs(path, true);
      continue;
    }
    platform::UniqueFd out(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!out) {
      err = errno;
      continue;
    }
    bool ok = ::fchmod(out.Get(), 0644) == 0 && WriteAll(out.Get(), f.FileContent);
    err = ok ? 0 : errno;
    if (int closeErr = out.Close(); closeErr != 0 && ok) err = closeErr;
    // Reached only after this call created the file itself, so the unlink cannot hit an earlier
    // upload that holds the name.
    if (err) ::unlink(path.c_str());
    if (err == EEXIST) err = EIO;  // only a taken name tries the next one
  }
  if (err) {
    *error = std::strerror(err);
    return false;
  }

  // `out` is filled only here, so a failed Save leaves the caller's Result unchanged.
  out->OriginalName = fileName;
  out->FileName = name;
  out->FileSize = f.FileSize;
  out->FileType = f.FileType;
  out->SavePath = config.SavePath;
  out->UrlPath = config.UrlPath;
  out->Url = prefix + "/" + config.UrlPath + name;
  return true;
}

}  // namespace kv::upload
