/*
 * Takes an upload through its two stops on disk: the SaveTemporary functions write it into
 * tempPicPath under a fresh name, and MoveFileList later copies the files a record names into that
 * record's folder and unlinks the originals. What no record takes is removed by age, once at start
 * and then by a detached thread. System failures travel as errno values or texts, where an empty
 * text means success. The folders are read from config::Data on each call, so the configuration
 * has to be loaded before the first one.
 */
#include "common/upload/temp_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>

#include <filesystem>
#include <thread>

#include "common/upload/picture_type.h"
#include "common/uuid/uuid.h"
#include "config/config.h"
#include "framework/datetime/datetime.h"
#include "framework/web/context.h"
#include "framework/web/static_files.h"
#include "platform/console_log.h"
#include "platform/unique_fd.h"

namespace kv::upload {

namespace fs = std::filesystem;

namespace {

// "folder" joined with "name" as a path text, cleaned the way a path join cleans it.
std::string JoinPath(const std::string& folder, const std::string& name) {
  // An empty name leaves a trailing slash, which the next line drops: "tmp" joined with "" gives
  // "tmp/" and then "tmp". The root "/" keeps its slash.
  std::string p = (fs::path(folder) / name).lexically_normal().generic_string();
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

std::string SysError(const char* op, const std::string& path, int err) {
  return std::string(op) + " " + path + ": " + std::strerror(err);
}

// Creates `folder` and its missing parents with mode 0755; "" or the failure's text.
std::string MakeFolder(const std::string& folder) {
  // Works from the top down, since mkdir makes one level only: "/a/b" tries "/a", then "/a/b". An
  // empty folder text has no parts and counts as success.
  std::error_code ec;
  fs::path p = fs::path(folder).lexically_normal();
  fs::path partial;
  for (const auto& part : p) {
    partial /= part;
    if (part.empty() || part == "/" || part == "." || part == "..") continue;
    if (::mkdir(partial.c_str(), 0755) == 0) continue;
    // Kept before stat runs, which may overwrite errno.
    int err = errno;
    struct stat st {};
    // A level that is already there is fine if it is a folder or a link to one, because stat
    // follows links. This also covers another request creating it at the same moment.
    if (err == EEXIST && ::stat(partial.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    // The name is taken by something other than a folder, so the text reports that instead of
    // "File exists".
    if (err == EEXIST) err = ENOTDIR;
    return SysError("mkdir", partial.generic_string(), err);
  }
  return "";
}

// write may accept only part of the data, so the loop goes on from `done`: of 100 bytes with 60
// taken, the next call offers the last 40. A signal before any byte was written just repeats the
// call. On false, errno tells the cause, so callers read it before any other system call.
bool WriteAll(int fd, const char* data, size_t size) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Copies the open descriptor `in` into `out` whole; "" or the failure's text.
std::string CopyAll(int in, int out, const std::string& from, const std::string& to) {
  // Files pass through in pieces of at most 65536 bytes, so memory use does not grow with the
  // file. With full reads, 150000 bytes take pieces of 65536, 65536 and 18928, then a read of 0
  // that ends the loop.
  char buf[64 * 1024];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SysError("read", from, errno);
    if (n == 0) return "";
    if (!WriteAll(out, buf, static_cast<size_t>(n))) return SysError("write", to, errno);
  }
}

// Opens `path` for writing with mode 0644 whatever the umask, replacing its content; a
// symbolic link in the way is not followed.
// Holds nothing, with errno set, when it fails.
platform::UniqueFd CreateFile(const std::string& path) {
  platform::UniqueFd fd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
  if (fd && ::fchmod(fd.Get(), 0644) != 0) {
    // Closing the descriptor may change errno, and callers report the fchmod failure from it.
    int err = errno;
    fd.Reset();
    errno = err;
  }
  return fd;
}

std::string FileNameOfUrl(const std::string& url, bool cutAtBackslash) {
  // For "a/b\c.png" the result is "c.png" with cutAtBackslash and "b\c.png" without. A text with
  // no separator is returned whole, and one that ends in a separator gives "".
  size_t cut = cutAtBackslash ? url.find_last_of("/\\") : url.rfind('/');
  return cut == std::string::npos ? url : url.substr(cut + 1);
}

// The regular file `name` directly inside `folder`, or "" when there is none.
std::string RegularFileInside(const std::string& folder, const std::string& name) {
  // Names that mean a folder, or that hold a backslash, are refused before the disk is asked.
  // MoveFileList relies on this when it builds paths from the same name.
  if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos)
    return "";
  std::string real = web::ResolveInside(folder, name);
  if (real.empty()) return "";
  struct stat st {};
  if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "";
  return real;
}

}  // namespace

TempName MakeTempName(const std::string& clientName) {
  std::string name = FileNameOfUrl(CleanClientName(clientName), true);
  size_t dot = name.rfind('.');
  // "photo." is refused, since its dot is the last character. ".png" passes with an empty first
  // part, so its stored name begins with "_".
  if (dot == std::string::npos || dot + 1 == name.size()) return {"", "文件缺少后缀"};
  std::string uuidError;
  auto id = uuid::New(&uuidError);
  if (!id) return {"", "保存图片失败: " + uuidError};
  std::string stamp = datetime::ClockNow().Format("%Y%m%d%H%M%S");
  // "photo.v2.png" splits at its last dot, index 8: "photo.v2" goes before the stamp and ".png"
  // after the UUID digits. Those digits keep two uploads of one name within the same second apart.
  return {name.substr(0, dot) + "_" + stamp + "_" + id->substr(0, 8) + name.substr(dot), ""};
}

namespace {

// SaveTemporary with `store` writing the file at the path it is given (0 or an errno).
TempUpload SaveTemporaryWith(const std::string& clientName,
                             const std::function<int(const std::string&)>& store) {
  // The name is made first, so a refused one creates no folder.
  TempName n = MakeTempName(clientName);
  if (!n.error.empty()) return {"", n.error};
  const std::string& folder = config::Data.kvsoft.tempPicPath;
  if (auto err = MakeFolder(folder); !err.empty()) return {"", "创建图片保存临时目录失败: " + err};

  std::string path = JoinPath(folder, n.name);
  if (int err = store(path); err != 0) return {"", "保存图片失败: " + SysError("write", path, err)};
  // The returned url is the disk path itself. MoveFileList later uses only its last part and looks
  // that up in tempPicPath again.
  std::string url = path;
  std::replace(url.begin(), url.end(), '\\', '/');
  return {url, ""};
}

}  // namespace

TempUpload SaveTemporary(const std::string& clientName, const std::string& content) {
  return SaveTemporaryWith(clientName, [&](const std::string& path) {
    platform::UniqueFd out = CreateFile(path);
    if (!out) return errno;
    // errno is read here at once, before Close can replace it.
    int err = WriteAll(out.Get(), content.data(), content.size()) ? 0 : errno;
    // Some file systems report a failed write only at close, so its result counts too, but an
    // earlier error is the one kept.
    if (int closeErr = out.Close(); closeErr != 0 && !err) err = closeErr;
    // A partly written file must not stay behind under a name that looks complete.
    if (err) ::unlink(path.c_str());
    return err;
  });
}

TempUpload SaveTemporary(const std::string& clientName, const web::UploadedFile& file) {
  return SaveTemporaryWith(clientName,
                           [&](const std::string& path) { return file.SaveAs(path, false); });
}

namespace {

// Looks at one folder without descending. An empty or unreadable folder gives 0, so a sweep never
// fails its caller.
int RemoveOlderFiles(const std::string& folder, std::chrono::system_clock::time_point cutoff) {
  if (folder.empty()) return 0;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  const std::time_t limit = std::chrono::system_clock::to_time_t(cutoff);
  int removed = 0;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = JoinPath(folder, name);
    struct stat st {};
    // Links and folders are left alone: only files an upload wrote are removed.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // Compared in whole seconds, and a file exactly at the limit stays: with limit 1000, a time of
    // 1000 is kept and 999 is removed.
    if (st.st_mtime >= limit) continue;
    if (::unlink(path.c_str()) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace

int RemoveStaleTemporaryUploads(const std::string& spoolDir,
                                std::chrono::system_clock::time_point now,
                                std::chrono::seconds maxAge) {
  return RemoveOlderFiles(config::Data.kvsoft.tempPicPath, now - maxAge) +
         RemoveOlderFiles(spoolDir, now - maxAge);
}

void StartTemporaryUploadSweeper(const std::string& spoolDir) {
  const auto now = std::chrono::system_clock::now();
  RemoveStaleTemporaryUploads(spoolDir, now);
  // Before serving no upload is under way: what the spool holds was cut short by an earlier run.
  RemoveOlderFiles(spoolDir, now + std::chrono::hours(1));
  try {
    // The thread is detached and outlives this call, so it holds its own copy of spoolDir. It
    // sleeps first because the sweep above has just run.
    std::thread([spoolDir] {
      for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(24));
        RemoveStaleTemporaryUploads(spoolDir, std::chrono::system_clock::now());
      }
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the files are swept at the next start.
  }
}

MoveResult MoveFileList(const std::vector<FileListItem>& items, const MoveOptions& options) {
  MoveResult result;
  const auto& site = config::Data.kvsoft;
  std::string target = JoinPath(site.upFilesPath, options.folder);
  // Without the target folder no item could succeed, so this is the one failure that ends the call
  // and fills result.error.
  if (auto err = MakeFolder(target); !err.empty()) {
    result.error = "创建" + options.folder + "目录失败: " + err;
    return result;
  }
  std::string prefix =
      options.storedPrefix.empty() ? "/upFiles/" + options.folder : options.storedPrefix;
  // Only the first "%s" is replaced, as plain text, so a percent sign inside a path or an error
  // message is never read as a format.
  auto line = [&](const std::string& format, const std::string& value) {
    if (!options.consoleLines) return;
    std::string text = format;
    if (size_t at = text.find("%s"); at != std::string::npos) text.replace(at, 2, value);
    console::Print(text);
  };

  for (const auto& item : items) {
    std::string name = FileNameOfUrl(item.Url, options.cutAtBackslash);
    if (options.cutAtBackslash && (name.empty() || name == "." || name == "..")) continue;
    // A file listed twice is found only once: the first pass unlinks the source, and the second
    // then reports it missing and leaves `moved` as it was.
    std::string source = RegularFileInside(site.tempPicPath, name);
    if (source.empty()) {
      line("--源文件不存在: %s", JoinPath(site.tempPicPath, name));
      continue;
    }
    platform::UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) {
      line("--打开源文件失败: %s", SysError("open", source, errno));
      continue;
    }
    std::string dest = JoinPath(target, name);
    platform::UniqueFd out = CreateFile(dest);
    if (!out) {
      line("--创建目标文件失败: %s", SysError("open", dest, errno));
      continue;
    }
    std::string copyError = CopyAll(in.Get(), out.Get(), source, dest);
    in.Reset();
    // The copy is closed and checked before its row is recorded, so a write error that shows only
    // at close still counts as a failed copy.
    if (int err = out.Close(); err != 0 && copyError.empty())
      copyError = SysError("close", dest, err);
    // Leaving here skips the unlink below, so the source stays in tempPicPath until the sweep
    // takes it.
    if (!copyError.empty()) {
      line("--复制文件失败: %s", copyError);
      continue;
    }
    // Counted before the row is recorded, so `moved` tells of files and not of rows.
    ++result.moved;
    // With folder "labor" and no storedPrefix, "x.png" is recorded as "/upFiles/labor/x.png". The
    // name holds no backslash by now, so the replacement can only touch the prefix.
    std::string stored = prefix + "/" + name;
    std::replace(stored.begin(), stored.end(), '\\', '/');
    if (options.record) {
      if (auto err = options.record(stored); !err.empty())
        line(options.rowFailureLine, "插入数据库失败: " + err);
    }
    // Reached even when recording failed: the copy in the target folder is then the one that
    // remains.
    if (::unlink(source.c_str()) != 0)
      line("--删除临时文件失败: %s", SysError("remove", source, errno));
  }
  return result;
}

}  // namespace kv::upload
