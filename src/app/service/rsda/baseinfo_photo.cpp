/*
 * Turns a submitted photo reference into a stored path, and keeps the person folder in step with
 * the records. ProcessImage picks a route by prefix: a data URL is decoded and written as a new
 * file, while a URL or path into the folder is kept if its name already carries the number and
 * otherwise hard-linked under a new name. The outcome gathers in a PhotoChange, which goes to
 * FinishPhotoChange after the record's write, because a file may only be removed once it is known
 * what the database names. Failures travel as text, with "" for success.
 */
#include "app/service/rsda/baseinfo_photo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/base64/base64.h"
#include "common/upload/stored_file.h"
#include "framework/datetime/datetime.h"
#include "platform/unique_fd.h"

namespace kv::service::rsda {

namespace {

namespace fs = std::filesystem;

constexpr const char* kErrBadData = "无效的 base64 图片数据";
constexpr const char* kErrBadFormat = "不支持的图片格式";
constexpr const char* kErrNoPath = "无法从 URL 提取正确的文件路径";

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::string InFolder(std::string_view name) {
  return std::string(kPersonFolder) + "/" + std::string(name);
}

// base and extension: the extension runs from the last "." after the last separator.
std::pair<std::string, std::string> SplitExt(std::string_view name) {
  // "a.b.png" gives "a.b" and ".png"; "a.b/c" gives no extension, because its last dot lies before
  // the separator.
  std::size_t sep = name.find_last_of("/\\");
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) {
    return {std::string(name), ""};
  }
  return {std::string(name.substr(0, dot)), std::string(name.substr(dot))};
}

// lstat looks at the name itself, so a symbolic link does not count as a regular file even when it
// points to one.
bool IsRegularFile(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Replaces the content of an existing file. O_NOFOLLOW makes the open fail when the last path
// component is a symbolic link, so the write cannot land at a link's target.
bool WriteFile(const std::string& path, const std::string& data, std::string* error) {
  platform::UniqueFd out(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (!out) {
    *error = std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(out.Get(), data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno and would repeat forever, so it is reported as EIO.
    if (n <= 0) {
      *error = std::strerror(n < 0 ? errno : EIO);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // Closing by hand lets an error that only shows up at close count as a failed write.
  if (int err = out.Close()) {
    *error = std::strerror(err);
    return false;
  }
  return true;
}

std::string ProcessBase64Image(const std::string& ref, const std::string& bid, PhotoChange* ch) {
  std::size_t comma = ref.find(',');
  // Exactly one comma must part the header from the data; a second one cannot belong to base64,
  // whose alphabet has none.
  if (comma == std::string::npos || ref.find(',', comma + 1) != std::string::npos) return kErrBadData;
  std::string_view header(ref.data(), comma);
  std::string ext;
  if (header.find("image/jpeg") != std::string_view::npos ||
      header.find("image/jpg") != std::string_view::npos) {
    ext = ".jpg";
  } else if (header.find("image/png") != std::string_view::npos) {
    ext = ".png";
  } else if (header.find("image/gif") != std::string_view::npos) {
    ext = ".gif";
  } else {
    return kErrBadFormat;
  }
  std::size_t bad = 0;
  auto bytes = base64::Decode(std::string_view(ref).substr(comma + 1), &bad);
  if (!bytes) return "base64 解码失败: illegal base64 data at input byte " + std::to_string(bad);
  // Bid "A/1" with a PNG gives "A_1_", the fourteen digits of the clock, then ".png". The leading
  // number and "_" are what BelongsTo looks for when the path is submitted again.
  std::string name =
      FileNameOfBid(bid) + "_" + datetime::ClockNow().Format("%Y%m%d%H%M%S") + ext;
  std::error_code ec;
  fs::create_directories(std::string(kPersonFolder), ec);
  if (ec) return "创建目录失败: " + ec.message();
  std::string target = InFolder(name);
  // Two saves for one number within the same second get the same name. The overwritten file is
  // then not recorded as created, so a failed save does not delete a file that was there before
  // it.
  bool existed = fs::exists(fs::symlink_status(target));
  std::string err;
  if (!WriteFile(target, *bytes, &err)) return "保存图片失败: " + err;
  if (!existed) ch->created = name;
  ch->path = std::string(kPersonUrl) + name;
  return "";
}

// Links the plain file `source` of the person folder under the person's number.
std::string Adopt(const std::string& source, const std::string& bid, PhotoChange* ch) {
  std::string sourcePath = InFolder(source);
  // The source must be a single path component; otherwise InFolder could name something outside
  // the person folder.
  bool plain = !source.empty() && source != "." && source != ".." &&
               source.find_first_of("/\\") == std::string::npos;
  if (!plain || !IsRegularFile(sourcePath)) return "原文件不存在: " + sourcePath;
  auto [base, ext] = SplitExt(source);
  // Source "7_a.png" adopted for bid "12" becomes "12_7_a.png".
  std::string name = FileNameOfBid(bid) + "_" + base + ext;
  // A new name beside the old one: the stored reference stays valid until the record is
  // written, and a name already taken is never replaced.
  if (::link(sourcePath.c_str(), InFolder(name).c_str()) != 0) {
    return std::string("重命名文件失败: ") + std::strerror(errno);
  }
  ch->created = name;
  ch->adopted = source;
  ch->path = std::string(kPersonUrl) + name;
  return "";
}

bool BelongsTo(std::string_view name, const std::string& bid) {
  // The "_" ends the number, so bid "12" does not claim "123_a.png".
  return StartsWith(SplitExt(name).first, FileNameOfBid(bid) + "_");
}

std::string ProcessUrlImage(const std::string& ref, const std::string& bid, PhotoChange* ch) {
  // Whatever precedes the folder part, host included, is ignored; only the file name after it
  // counts.
  std::size_t at = ref.find(kPersonUrl);
  if (at == std::string::npos) return kErrNoPath;
  std::string source = ref.substr(at + kPersonUrl.size());
  if (source.empty()) {
    ch->path = std::string(kPersonUrl);
    return "";
  }
  if (source.find_first_of("/\\") == std::string::npos && source != "." && source != ".." &&
      BelongsTo(source, bid)) {
    ch->path = std::string(kPersonUrl) + source;
    return "";
  }
  return Adopt(source, bid, ch);
}

std::string ProcessRelativePathImage(const std::string& ref, const std::string& bid,
                                     PhotoChange* ch) {
  // Cleaning comes before the prefix test, so "/upFiles/person/../x.png" turns into
  // "/upFiles/x.png", is seen to lie outside the folder and is stored without touching a file.
  std::string cleaned = CleanPath(ref);
  if (!StartsWith(cleaned, kPersonUrl)) {
    ch->path = cleaned;
    return "";
  }
  std::string name = cleaned.substr(kPersonUrl.size());
  if (name.find('/') == std::string::npos && BelongsTo(name, bid)) {
    ch->path = ref;
    return "";
  }
  return Adopt(name, bid, ch);
}

// Whether a baseinfo row names the photo.
bool Referenced(dal::Executor& db, const std::string& avatar) {
  try {
    return dal::QueryInt(db, "SELECT COUNT(*) FROM baseinfo WHERE avatar = ?", dal::Args(avatar)) > 0;
  } catch (const dal::DbError&) {
    return true;  // unknown: keep the file
  }
}

}  // namespace

std::string FileNameOfBid(std::string_view bid) {
  std::string out(bid);
  for (char& c : out) {
    if (c == '/' || c == '\\') c = '_';
  }
  return out;
}

std::string CleanPath(std::string_view path) {
  std::string p(path);
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  bool rooted = !p.empty() && p[0] == '/';
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The bound includes p.size(), where the last segment is empty and gets skipped; start then
  // passes the end and the loop stops.
  while (start <= p.size()) {
    std::size_t end = p.find('/', start);
    if (end == std::string::npos) end = p.size();
    std::string seg = p.substr(start, end - start);
    if (seg == "..") {
      // ".." removes the segment before it. With none left, a relative path keeps it ("../a"
      // stays) and a rooted one drops it ("/../a" gives "/a").
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(seg);
      }
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(seg);
    }
    start = end + 1;
  }
  std::string out = rooted ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '/';
    out += parts[i];
  }
  return out.empty() ? "." : out;
}

std::string ProcessImage(const std::string& ref, const std::string& bid, PhotoChange* change) {
  *change = {};
  if (StartsWith(ref, "data:image/")) return ProcessBase64Image(ref, bid, change);
  if (StartsWith(ref, "http://") || StartsWith(ref, "https://")) {
    return ProcessUrlImage(ref, bid, change);
  }
  return ProcessRelativePathImage(ref, bid, change);
}

void FinishPhotoChange(dal::Executor& db, const PhotoChange& change, bool saved) {
  if (!saved) {
    if (!change.created.empty()) ::unlink(InFolder(change.created).c_str());
    return;
  }
  // Without an adopted file there is nothing to clean up: the photo was either written from data
  // or kept as it was.
  if (change.adopted.empty() || Referenced(db, std::string(kPersonUrl) + change.adopted)) return;
  upload::RemoveFileInside(std::string(kPersonFolder), change.adopted);
}

// Call this after the row has been deleted or given another photo; until then that row itself
// counts as a reference and the file stays. A blank path is a success with nothing to do.
std::string RemovePersonPhoto(dal::Executor& db, const std::string& avatar) {
  std::string_view p = avatar;
  while (!p.empty() && (p.front() == ' ' || p.front() == '\t')) p.remove_prefix(1);
  while (!p.empty() && (p.back() == ' ' || p.back() == '\t')) p.remove_suffix(1);
  if (p.empty()) return "";
  if (!StartsWith(p, kPersonUrl)) return "非法的文件路径: " + avatar;
  if (Referenced(db, avatar)) return "";
  return upload::RemoveFileInside(std::string(kPersonFolder), p.substr(kPersonUrl.size()));
}

}  // namespace kv::service::rsda
