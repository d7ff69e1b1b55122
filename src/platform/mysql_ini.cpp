/*
 * Edits option files as plain text and reads and writes them whole. EachLine cuts the text into
 * lines and offers each to an edit callback; ReplaceIniLines and RewriteIniValue differ only in
 * that callback, and both find their key through KeyPart. EnsureMysqlIni chains the steps: read,
 * rewrite both keys in memory, write back if something changed. Failures travel as returned texts,
 * where an empty string means success.
 */
#include "platform/mysql_ini.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/unique_fd.h"

namespace kv::dal {

namespace {

// The blanks a key may carry within its own line (no line feed, no carriage return).
bool Blank(char c) { return c == ' ' || c == '\t' || c == '\f'; }

// Applies `edit` to every line of the text (without its "\n"); `edit` returns false to keep the
// line unchanged.
std::string EachLine(const std::string& text,
                     const std::function<bool(std::string_view, std::string&)>& edit) {
  std::string out;
  out.reserve(text.size() + 64);
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    std::string_view line(text.data() + start,
                          (end == std::string::npos ? text.size() : end) - start);
    std::string replaced;
    if (edit(line, replaced)) {
      out += replaced;
    } else {
      out.append(line);
    }
    // The piece after the last line feed is edited too, even when empty, but gets no line feed of
    // its own: "a\n" is seen as "a" and "" and comes back as "a\n".
    if (end == std::string::npos) break;
    out.push_back('\n');
    start = end + 1;
  }
  return out;
}

// Length of "<blanks>key<blanks>=" at the start of the line (leading blanks only when allowed),
// or 0 when the line does not carry the key.
std::size_t KeyPart(std::string_view line, std::string_view key, bool leadingBlanks) {
  std::size_t i = 0;
  if (leadingBlanks) {
    while (i < line.size() && Blank(line[i])) ++i;
  }
  // i is at most line.size(), where substr gives an empty view instead of throwing, so a blank
  // line simply does not match.
  if (line.substr(i, key.size()) != key) return 0;
  i += key.size();
  while (i < line.size() && Blank(line[i])) ++i;
  // Asking for "=" here keeps longer keys apart: for the key "basedir", "basedir_x=1" stops at "_"
  // and gives 0, while "basedir = /a" gives 9.
  if (i >= line.size() || line[i] != '=') return 0;
  return i + 1;
}

std::string ErrnoText(int err) {
  std::string s = std::strerror(err);
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
  return s;
}

}  // namespace

std::string ReplaceIniLines(const std::string& text, const std::string& key,
                            const std::string& value) {
  return EachLine(text, [&](std::string_view line, std::string& out) {
    if (KeyPart(line, key, false) == 0) return false;
    out = key + " = " + value;
    return true;
  });
}

std::string RewriteIniValue(const std::string& text, const std::string& key,
                            const std::string& value) {
  return EachLine(text, [&](std::string_view line, std::string& out) {
    std::size_t n = KeyPart(line, key, true);
    if (n == 0) return false;
    while (n < line.size() && Blank(line[n])) ++n;
    // With the value "/new", "  datadir = /old" becomes "  datadir = /new". Blank excludes the
    // carriage return, so one at the line's end belongs to the replaced rest.
    out.assign(line.substr(0, n));
    out += value;
    return true;
  });
}

std::string ToSlash(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

std::string ReadTextFile(const std::string& path, std::string& out) {
  platform::UniqueFd in(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in) return "open " + path + ": " + ErrnoText(errno);
  // Cleared only once the file is open: a failed open leaves the caller's text alone, a failed
  // read leaves the part read so far.
  out.clear();
  char buf[8192];
  for (;;) {
    ssize_t n = read(in.Get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return "read " + path + ": " + ErrnoText(errno);
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return "";
}

std::string WriteTextFile(const std::string& path, const std::string& text, unsigned mode) {
  // The mode matters only when the file is created, and the umask may narrow it.
  platform::UniqueFd out(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (!out) return "open " + path + ": " + ErrnoText(errno);
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(out.Get(), p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return "write " + path + ": " + ErrnoText(errno);  // errno read before the close
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result counts too.
  if (int err = out.Close()) return "close " + path + ": " + ErrnoText(err);
  return "";
}

std::string EnsureMysqlIni(const std::string& iniPath, const std::string& mysqlDir) {
  std::string text;
  if (std::string err = ReadTextFile(iniPath, text); !err.empty()) return err;
  std::string base = ToSlash(mysqlDir);
  std::string data = ToSlash((std::filesystem::path(mysqlDir) / "data").string());
  std::string updated = RewriteIniValue(RewriteIniValue(text, "basedir", base), "datadir", data);
  // Skipping the write matters because WriteTextFile truncates the file on opening it.
  if (updated == text) return "";
  return WriteTextFile(iniPath, updated, 0644);
}

}  // namespace kv::dal
