/*
 * Runs a MySQL client program with its password handed over in a short-lived option file.
 * RunMysqlClient renders the text with ClientOptionText, lets an OptionFile write it into a fresh
 * folder, puts that path first among the arguments and waits for the runner. Failures travel as
 * texts, an empty string meaning success. MaintenanceMutex only hands out the lock; no function
 * here takes it, so serialising is up to the callers.
 */
#include "app/service/database/mysql_client.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/unique_fd.h"

namespace kv::service::database {

namespace {

namespace fs = std::filesystem;

// The private folder and the option file in it; both removed when this goes out of scope.
class OptionFile {
 public:
  // Empty error: the file holds the text.
  explicit OptionFile(const std::string& text) {
    // A constructor has no return value, so each failing step leaves its text in error_; dir_ and
    // path_ tell the destructor how far it got.
    if (std::string err = MakePrivateFolder(kClientOptionDir); !err.empty()) {
      error_ = err;
      return;
    }
    std::error_code ec;
    // An absolute path does not depend on the working folder of the process that opens it. mkdtemp
    // overwrites the six X in place, hence the writable string.
    std::string tmpl = (fs::absolute(kClientOptionDir, ec) / "client-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {  // mode 0700
      error_ = FileErrorText("mkdtemp", tmpl, errno);
      return;
    }
    // Set only once the folder exists, so a failed mkdtemp leaves nothing for the destructor to
    // remove.
    dir_ = tmpl;
    path_ = dir_ + "/client.cnf";
    platform::UniqueFd out(
        open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out) {
      error_ = FileErrorText("open", path_, errno);
      return;
    }
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from done; an interrupted call is
    // simply repeated.
    while (done < text.size()) {
      ssize_t n = write(out.Get(), text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = FileErrorText("write", path_, errno);
        break;
      }
      done += static_cast<std::size_t>(n);
    }
    // Closed before the client reads the file; a close error is reported only if no write error
    // came first.
    if (int err = out.Close(); err != 0 && error_.empty())
      error_ = FileErrorText("close", path_, err);
  }
  ~OptionFile() {
    // The file goes first, since rmdir removes only an empty folder.
    if (!path_.empty()) unlink(path_.c_str());
    if (!dir_.empty()) rmdir(dir_.c_str());
  }
  OptionFile(const OptionFile&) = delete;
  OptionFile& operator=(const OptionFile&) = delete;

  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  std::string dir_, path_, error_;
};

}  // namespace

std::string MakePrivateFolder(const std::string& folder) {
  // An existing entry is no failure yet: the lstat below decides whether it is a real folder.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return FileErrorText("mkdir", folder, errno);
  }
  // Never through a link, and never a folder that others can read.
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return FileErrorText("lstat", folder, errno);
  if (!S_ISDIR(st.st_mode)) return FileErrorText("mkdir", folder, ENOTDIR);
  if ((st.st_mode & 0777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
    return FileErrorText("chmod", folder, errno);
  }
  return "";
}

void RemoveFolderContent(const std::string& folder) {
  std::error_code ec;
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  // ec ends the walk when listing fails, while gone takes the failure of a single entry, so one
  // that cannot be removed does not keep the rest.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code gone;
    fs::remove_all(it->path(), gone);
  }
}

std::mutex& MaintenanceMutex() {
  static std::mutex m;
  return m;
}

std::string ClientOptionText(const std::string& password) {
  std::string quoted;
  for (char ch : password) {
    // The password a"b\c is written as a\"b\\c between the quotes.
    switch (ch) {
      case '\\':
        quoted += "\\\\";
        break;
      case '"':
        quoted += "\\\"";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      default:
        quoted += ch;
    }
  }
  return "[client]\npassword=\"" + quoted + "\"\n";
}

std::vector<std::string> ClientArguments(const config::Mysql& cfg, const std::string& optionFile,
                                         const std::vector<std::string>& leading) {
  // MySQL clients accept this option only as the first argument, so the leading ones must come
  // after it.
  std::vector<std::string> args = {"--defaults-extra-file=" + optionFile};
  args.insert(args.end(), leading.begin(), leading.end());
  for (std::string a :
       {std::string("-h"), cfg.host, std::string("-P"), std::to_string(cfg.port), std::string("-u"),
        cfg.username, std::string("--default-character-set=utf8mb4"), cfg.database}) {
    args.push_back(std::move(a));
  }
  return args;
}

std::string RunMysqlClient(const config::Mysql& cfg, const std::string& program,
                           const std::vector<std::string>& leading, int inFd, int outFd,
                           platform::ProcessRunner& runner) {
  // Must live until the runner returns, because its destructor deletes the file the client reads.
  OptionFile options(ClientOptionText(cfg.password));
  if (!options.error().empty()) return options.error();
  std::vector<std::string> argv = {program};
  for (auto& a : ClientArguments(cfg, options.path(), leading)) argv.push_back(std::move(a));
  platform::CommandResult r = runner.RunWithFiles(argv, inFd, outFd);
  if (r.ok()) return "";
  // The runner's own error text wins; without one, a status of 2 gives "exit status 2".
  return r.error.empty() ? std::string("exit status ") + std::to_string(r.status) : r.error;
}

std::string FileErrorText(const char* what, const std::string& path, int err) {
  std::string reason = std::strerror(err);
  // Lowers an ASCII capital only: "Permission denied" becomes "permission denied".
  if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] += 'a' - 'A';
  return std::string(what) + " " + path + ": " + reason;
}

}  // namespace kv::service::database
