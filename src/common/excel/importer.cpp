/*
 * Stores an uploaded workbook under a unique temporary name, reads its first sheet, and builds the
 * HTML texts that report import errors. An ImportFile settles in its constructor whether storing
 * worked: path_ is set on success, otherwise saveError_ holds the reason, which Read returns
 * later. The destructor unlinks the file, so the object has to live until reading is done.
 * FormatMessage escapes text values unless told they are raw, and ImportErrors::Text uses the raw
 * form to join finished messages.
 */
#include "common/excel/importer.h"

#include "framework/web/context.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kv::excel {

namespace {

// Length of the UTF-8 white-space character at s[i], or 0.
std::size_t SpaceAt(std::string_view s, std::size_t i) {
  // Offsets past the end read as 0, which fits no trailing byte tested below, so a character cut
  // off at the end of the text is not white space.
  auto b = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
  unsigned c = b(i);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
  if (c == 0xC2 && (b(i + 1) == 0x85 || b(i + 1) == 0xA0)) return 2;  // U+0085, U+00A0
  if (c == 0xE1 && b(i + 1) == 0x9A && b(i + 2) == 0x80) return 3;    // U+1680
  if (c == 0xE2 && b(i + 1) == 0x80) {
    unsigned t = b(i + 2);
    // U+2000..U+200A, U+2028, U+2029, U+202F
    if ((t >= 0x80 && t <= 0x8A) || t == 0xA8 || t == 0xA9 || t == 0xAF) return 3;
  }
  if (c == 0xE2 && b(i + 1) == 0x81 && b(i + 2) == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && b(i + 1) == 0x80 && b(i + 2) == 0x80) return 3;  // U+3000
  return 0;
}

// Start of the UTF-8 character that ends at s[end - 1].
std::size_t CharStart(std::string_view s, std::size_t end) {
  // Needs end > 0, or end - 1 would wrap; TrimSpace calls this only while end > begin.
  std::size_t i = end - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80 && end - i < 4) --i;
  return i;
}

}  // namespace

std::string_view TrimSpace(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t n = SpaceAt(s, begin);
    if (n == 0) break;
    begin += n;
  }
  std::size_t end = s.size();
  while (end > begin) {
    std::size_t start = CharStart(s, end);
    // U+3000 at the end is E3 80 80: CharStart steps back to E3 and SpaceAt gives 3, equal to end
    // - start. A blank followed by a stray 0x80 gives 1 against 2, so trimming stops there.
    if (start < begin || SpaceAt(s, start) != end - start) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string FormatMessage(std::string_view format, std::initializer_list<MessageArg> args,
                          bool raw) {
  std::string out;
  auto it = args.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%' || i + 1 == format.size()) {
      out += c;
      continue;
    }
    char verb = format[++i];
    // A verb that is unknown or has no argument left is copied with its percent sign. The
    // argument's own type, not d or s, decides how it is printed.
    if (verb == '%') {
      out += '%';
    } else if ((verb == 'd' || verb == 's') && it != args.end()) {
      const MessageArg& a = *it++;
      if (a.isInt_) {
        out += std::to_string(a.int_);
      } else if (raw) {
        out.append(a.text_);
      } else {
        out += HtmlEscape(a.text_);
      }
    } else {
      out += '%';
      out += verb;
    }
  }
  return out;
}

std::string ImportErrors::Text(std::string_view outerFormat, std::string_view itemFormat) const {
  std::string joined;
  for (std::size_t i = 0; i < messages_.size(); ++i) {
    if (i > 0) joined += "<br/>";
    // Raw, because a second escaping would turn the &amp; of a finished message into &amp;amp;.
    joined += FormatMessage(itemFormat, {i + 1, messages_[i]}, true);
  }
  // After 250 calls of Add, 100 messages are listed, the ellipsis follows, and the outer count
  // still says 250.
  if (total_ > messages_.size()) joined += "<br/>……";
  return FormatMessage(outerFormat, {total_, joined}, true);
}

ImportFile::ImportFile(std::string_view prefix, const web::UploadedFile& upload) {
  if (upload.spoolPath.empty()) {
    Store(prefix, upload.content);
    return;
  }
  std::string tmpl = std::string(prefix) + "import-XXXXXX.xlsx";
  // The name is taken exclusively; the upload then replaces the empty file.
  if (!platform::UniqueFd(::mkstemps(tmpl.data(), 5))) {
    saveError_ = std::strerror(errno);
    return;
  }
  if (int err = upload.SaveAs(tmpl, false); err != 0) {
    saveError_ = std::strerror(err);
    ::unlink(tmpl.c_str());
    return;
  }
  path_ = tmpl;
}

ImportFile::ImportFile(std::string_view prefix, std::string_view content) {
  Store(prefix, content);
}

void ImportFile::Store(std::string_view prefix, std::string_view content) {
  // mkstemps creates the file exclusively, so two requests never share one even when their
  // uploads bear the same name; the client's name is not used at all.
  std::string tmpl = std::string(prefix) + "import-XXXXXX.xlsx";
  // 5 is the length of ".xlsx", which tells mkstemps where the X's end; it writes the chosen name
  // back into tmpl.
  platform::UniqueFd out(::mkstemps(tmpl.data(), 5));
  if (!out) {
    saveError_ = std::strerror(errno);
    return;
  }
  // Set before writing, so that the failure branch below knows which file to unlink.
  path_ = tmpl;
  std::size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(out.Get(), content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      saveError_ = std::strerror(errno);
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // Closing can report a write error that was delayed until then; an earlier error is kept.
  if (int err = out.Close(); err != 0 && saveError_.empty()) saveError_ = std::strerror(err);
  if (!saveError_.empty()) {
    ::unlink(path_.c_str());
    path_.clear();
  }
}

ImportFile::~ImportFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

std::string ImportFile::Read(Sheet& out, const ReadLimits& limits, ReadProgress* progress) const {
  out = Sheet{};
  if (progress) *progress = ReadProgress{};
  if (path_.empty()) return "无法打开Excel文件: " + saveError_;
  return ReadFirstSheet(XlsxSource::File(path_), out, limits, progress);
}

}  // namespace kv::excel
