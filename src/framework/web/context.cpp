/*
 * Runs a request's handler chain, looks up its fields and files, and writes its answer. Run starts
 * at the first handler and Next advances a shared index, so a handler that calls Next itself gets
 * control back after those behind it. Uploaded files come from the spool map or, for requests held
 * in memory, from the request's own parts; SaveAs then moves or writes them to their final path.
 */
#include "framework/web/context.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/unique_fd.h"

namespace kv::web {

std::string DumpJson(const nlohmann::json& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Context::Param(std::string_view name) const {
  for (const auto& [k, v] : params_)
    if (k == name) return v;
  return "";
}

std::string Context::Query(const std::string& name) const {
  auto it = req.params.find(name);
  if (it != req.params.end()) return it->second;
  // Text fields of a multipart form arrive among the files.
  auto f = req.files.find(name);
  // A part with a filename is a file and is left to FormFile.
  if (f != req.files.end() && f->second.filename.empty()) return f->second.content;
  return "";
}

bool Context::HasQuery(const std::string& name) const {
  if (req.params.count(name)) return true;
  auto f = req.files.find(name);
  return f != req.files.end() && f->second.filename.empty();
}

const UploadedFile* Context::FormFile(const std::string& name) const {
  if (spooled_) {
    auto s = spooled_->find(name);
    if (s != spooled_->end()) return &s->second;
  }
  // Must come before the look into req.files: the first call has emptied the content there, so a
  // repeated call would otherwise return an empty file.
  if (auto m = inMemory_.find(name); m != inMemory_.end()) return &m->second;
  auto f = req.files.find(name);
  if (f == req.files.end() || f->second.filename.empty()) return nullptr;
  UploadedFile u;
  u.name = f->second.name;
  u.filename = f->second.filename;
  u.content_type = f->second.content_type;
  // Taken over rather than copied (a form file may be large); only FormFile reads the content
  // of a file part, and it answers this view from now on.
  u.content.swap(const_cast<std::string&>(f->second.content));
  u.size = static_cast<std::int64_t>(u.content.size());
  return &inMemory_.emplace(name, std::move(u))->second;
}

namespace {

// A write may take fewer bytes than asked, so this goes on from where the last one stopped.
bool WriteAll(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads up to `limit` bytes of the file at `path` into `out`; false when it cannot be read.
bool ReadFile(const std::string& path, std::size_t limit, std::string& out) {
  platform::UniqueFd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return false;
  char buf[64 * 1024];
  bool ok = true;
  while (out.size() < limit) {
    // Never asks for more than is still wanted: with a limit of 100000, a full first read of 65536
    // leaves at most 34464.
    ssize_t n = ::read(in.Get(), buf, std::min(sizeof buf, limit - out.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return ok;
}

// Writes `data`, or the content of the file `from` when `data` is null, to `path`.
int WriteNew(const std::string& path, bool exclusive, const std::string* data,
             const std::string& from) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (exclusive ? O_EXCL : O_TRUNC);
  platform::UniqueFd out(::open(path.c_str(), flags, 0644));
  if (!out) return errno;
  const int fd = out.Get();
  // The mode given to open is cut by the umask (077 would leave 0600); this sets it exactly.
  int err = ::fchmod(fd, 0644) == 0 ? 0 : errno;
  // EIO stands in when errno is 0, since returning 0 would mean success.
  if (!err && data && !WriteAll(fd, data->data(), data->size())) err = errno ? errno : EIO;
  if (!err && !data) {
    platform::UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) err = errno;
    char buf[64 * 1024];
    while (!err) {
      ssize_t n = ::read(in.Get(), buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) err = errno;
      if (n <= 0) break;
      if (!WriteAll(fd, buf, static_cast<std::size_t>(n))) err = errno ? errno : EIO;
    }
  }
  // Some write failures show only at close; an earlier error is kept over this one.
  if (int closeErr = out.Close(); closeErr != 0 && !err) err = closeErr;
  // Leaves no partial file behind. A failed open returned earlier, so a file that exclusive
  // refused to replace is not removed here.
  if (err) ::unlink(path.c_str());
  return err;
}

}  // namespace

std::string UploadedFile::Head(std::size_t n) const {
  if (spoolPath.empty()) return content.substr(0, n);
  std::string out;
  ReadFile(spoolPath, n, out);
  return out;
}

std::string UploadedFile::ReadAll() const {
  if (spoolPath.empty()) return content;
  std::string out;
  ReadFile(spoolPath, static_cast<std::size_t>(-1), out);
  return out;
}

int UploadedFile::SaveAs(const std::string& path, bool exclusive) const {
  if (spoolPath.empty()) return WriteNew(path, exclusive, &content, "");
  int r = exclusive ? ::renameat2(AT_FDCWD, spoolPath.c_str(), AT_FDCWD, path.c_str(),
                                  RENAME_NOREPLACE)
                    : ::rename(spoolPath.c_str(), path.c_str());
  // Spool files are created with mode 0600, and a rename keeps that mode.
  if (r == 0) return ::chmod(path.c_str(), 0644) == 0 ? 0 : errno;
  // Only a move across file systems falls back to copying; the spool file then stays until the
  // request's spool is dropped.
  if (errno != EXDEV) return errno;
  return WriteNew(path, exclusive, nullptr, spoolPath);
}

void Context::Run() {
  index_ = 0;
  Next();
}

void Context::Next() {
  while (chain_ && index_ < chain_->size() && !aborted_) {
    // Advanced before the call, so a nested Next starts at the following handler. With three
    // handlers where the first calls Next, the inner loop runs the other two and leaves index_ at
    // 3, which ends the outer loop too.
    std::size_t i = index_++;
    (*chain_)[i](*this);
  }
}

void Context::JSON(int status, const nlohmann::json& body) {
  Data(status, "application/json; charset=utf-8", DumpJson(body));
}

void Context::Data(int status, const std::string& contentType, std::string body) {
  res.status = status;
  res.body = std::move(body);
  SetHeader("Content-Type", contentType);
  // Keeps the engine's 404 fallback from replacing this answer.
  written_ = true;
}

bool Context::IsJsonBody() const {
  std::string ct = req.get_header_value("Content-Type");
  // A substring match, so a charset after the type is accepted.
  return ct.find("application/json") != std::string::npos;
}

nlohmann::json Context::ParseBody() const {
  if (req.body.empty()) throw dal::BindError("EOF");
  // Parsing without exceptions turns bad JSON into a discarded value, so callers see only
  // BindError.
  nlohmann::json j = nlohmann::json::parse(req.body, nullptr, false);
  if (j.is_discarded()) throw dal::BindError("invalid character in JSON body");
  return j;
}

}  // namespace kv::web
