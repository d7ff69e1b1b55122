/*
 * Answers requests from two sources: files built into the program, found through an in-memory
 * index, and files on disk. For the former, FrontendHandler picks an index entry and Answer
 * chooses between plain and gzip bytes, sets the cache headers and may reply 304. For the latter,
 * ServeUploadFile turns the request path into a real one with ResolveInside, checks it and leaves
 * dates, ranges and reading to SendFile. An answered request ends with Abort; FrontendHandler
 * returns without it to pass a path on. The index and the type table are built on first use and
 * only read afterwards.
 */
#include "framework/web/static_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "framework/web/embedded.h"

namespace kv::web {

namespace fs = std::filesystem;

namespace {

// Keys are lower case and keep their dot, because ContentTypeByExt looks up the text from the last
// dot on, first as written and then lowered. A key with capitals would miss the second lookup.
const std::unordered_map<std::string, std::string>& TypeTable() {
  static const std::unordered_map<std::string, std::string> table = {
      {".avif", "image/avif"},
      {".css", "text/css; charset=utf-8"},
      {".gif", "image/gif"},
      {".htm", "text/html; charset=utf-8"},
      {".html", "text/html; charset=utf-8"},
      {".jpeg", "image/jpeg"},
      {".jpg", "image/jpeg"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".pdf", "application/pdf"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".wasm", "application/wasm"},
      {".webp", "image/webp"},
      {".xml", "text/xml; charset=utf-8"},
      // What a Linux host registers for the remaining extensions of the application and the
      // upload folders.
      {".ico", "image/vnd.microsoft.icon"},
      {".gz", "application/gzip"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
      {".map", "application/json"},
      {".bmp", "image/bmp"},
      {".xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {".xls", "application/vnd.ms-excel"},
      {".docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {".doc", "application/msword"},
      {".zip", "application/zip"},
      {".sql", "application/sql"},
  };
  return table;
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The size test comes first because the subtraction would wrap for a text shorter than its suffix,
// and substr would then throw.
bool EndsWith(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

// A strong validator of a file's bytes (FNV-1a, 64 bits), quoted as HTTP wants it.
std::string EtagOf(std::string_view bytes) {
  std::uint64_t h = 1469598103934665603ULL;
  for (unsigned char ch : bytes) {
    h ^= ch;
    h *= 1099511628211ULL;
  }
  char buf[24];
  std::snprintf(buf, sizeof buf, "\"%016llx\"", static_cast<unsigned long long>(h));
  return buf;
}

// One embedded file as it is served: its bytes, its ".gz" twin when the build wrote one, and
// the validators of both (the twin is another representation, so it has its own).
struct Served {
  // The views point into the embedded table and copy nothing; only the two validators own their
  // text.
  std::string_view path;
  std::string_view body;
  std::string_view gz;  // empty: no twin
  std::string etag, gzEtag;
};

// Built in two passes, since a twin may stand before or after its file in the table: the first
// collects every path, the second pairs "a.js" with "a.js.gz". The table ends at the entry whose
// path is null, and of two entries with one path the first is kept.
const std::unordered_map<std::string_view, Served>& EmbeddedIndex() {
  static const auto index = [] {
    std::unordered_map<std::string_view, std::string_view> files;
    for (const EmbeddedFile* f = kEmbeddedFiles; f->path; ++f)
      files.emplace(f->path, std::string_view(f->data, f->size));
    std::unordered_map<std::string_view, Served> m;
    for (const auto& [path, body] : files) {
      Served s{path, body, {}, EtagOf(body), {}};
      auto twin = files.find(std::string(path) + ".gz");
      // A ".gz" file is never given a twin of its own, but it stays in the index and can be
      // requested by its full name.
      if (twin != files.end() && !EndsWith(path, ".gz")) {
        s.gz = twin->second;
        s.gzEtag = EtagOf(s.gz);
      }
      m.emplace(path, std::move(s));
    }
    return m;
  }();
  return index;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Calls f(item) for each comma-separated item, trimmed, empty ones skipped.
template <typename F>
void ForEachItem(std::string_view list, F f) {
  // An empty list gives no call at all. Without a comma the count passed to substr is npos, which
  // takes the whole rest as the last item.
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    std::string_view item = Trim(list.substr(0, comma));
    if (!item.empty()) f(item);
    // Must leave here: npos + 1 wraps to 0, so remove_prefix would drop nothing and the loop would
    // never end.
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
}

// The q value of one Accept-Encoding item ("gzip;q=0.5"); 1 without one, 0 when unreadable.
double QualityOf(std::string_view params) {
  double q = 1.0;
  while (!params.empty()) {
    std::size_t semi = params.find(';');
    std::string_view p = Trim(params.substr(0, semi));
    // Trimming after the letter lets "q = 0.5" through as well as "q=0.5". Other parameters are
    // skipped, and of several q values the last one counts.
    if (p.size() >= 2 && (p[0] == 'q' || p[0] == 'Q') && Trim(p.substr(1)).substr(0, 1) == "=") {
      std::string v(Trim(Trim(p.substr(1)).substr(1)));
      char* end = nullptr;
      q = std::strtod(v.c_str(), &end);
      // The number must fill the whole value, so "0.5x" gives 0. Writing the test as !(q >= 0)
      // also turns NaN into 0, which a plain q < 0 would let pass.
      if (v.empty() || end != v.c_str() + v.size() || !(q >= 0)) q = 0;
    }
    if (semi == std::string_view::npos) break;
    params.remove_prefix(semi + 1);
  }
  return q;
}

void Answer(Context& c, const Served& file, std::string_view path) {
  const bool gzip = !file.gz.empty() && AcceptsGzip(c.Header(kClientAcceptEncoding));
  // Set whenever a twin exists, even if the plain bytes go out, so that a cache does not hand one
  // client's encoding to another.
  if (!file.gz.empty()) c.SetHeader("Vary", "Accept-Encoding");
  const std::string& etag = gzip ? file.gzEtag : file.etag;
  // Hashed names get no ETag and skip the 304 check: changed content is expected under a new name,
  // so a cached copy needs no revalidation.
  if (IsHashedAsset(path)) {
    c.SetHeader("Cache-Control", "public, max-age=31536000, immutable");
  } else {
    c.SetHeader("Cache-Control", "no-cache");
    c.SetHeader("ETag", etag);
    // The comparison uses the validator of the representation chosen above, so a client holding
    // the plain bytes gets no 304 for the gzip ones. The headers are set before it so that the 304
    // carries them too.
    if (EtagMatches(c.Header("If-None-Match"), etag)) {
      c.Status(304);
      c.Abort();
      return;
    }
  }
  std::string_view body = gzip ? file.gz : file.body;
  if (gzip) c.SetHeader("Content-Encoding", "gzip");
  // The type comes from the file's own path, not the twin's: "a.js" sent as gzip is still
  // text/javascript, with the compression told by Content-Encoding alone.
  c.Data(200, ContentTypeByExt(path), std::string(body));
  c.Abort();
}

std::string HttpDate(std::time_t t) {
  std::tm tm{};
  // gmtime_r fills the caller's struct, whereas gmtime shares one static buffer between threads.
  gmtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S GMT", &tm);
  return buf;
}

// What SendFile does with a Range header: Ignore sends the whole file with 200, Single answers
// 206, Unsatisfiable answers 416. The bounds from and to are set only for Single and are both
// inclusive.
enum class RangeKind { Ignore, Single, Unsatisfiable };

// One "bytes=a-b", "bytes=a-" or "bytes=-n" range; several ranges are answered whole.
RangeKind ParseRange(const std::string& h, std::size_t size, std::size_t& from, std::size_t& to) {
  if (h.rfind("bytes=", 0) != 0 || h.find(',') != std::string::npos) return RangeKind::Ignore;
  std::string range = h.substr(6);
  std::size_t dash = range.find('-');
  if (dash == std::string::npos) return RangeKind::Ignore;
  std::string a = range.substr(0, dash), b = range.substr(dash + 1);
  auto num = [](const std::string& t, std::size_t& out) {
    // At most 18 digits are taken, which always fits 64 bits, so stoull cannot throw for overflow.
    if (t.empty() || t.size() > 18 || t.find_first_not_of("0123456789") != std::string::npos) return false;
    out = std::stoull(t);
    return true;
  };
  std::size_t x = 0, y = 0;
  if (a.empty()) {
    if (!num(b, y) || y == 0) return RangeKind::Unsatisfiable;
    if (size == 0) return RangeKind::Unsatisfiable;
    // The suffix form counts from the end: "bytes=-200" of 1000 bytes gives 800 to 999, and a
    // suffix longer than the file gives all of it.
    from = y >= size ? 0 : size - y;
    to = size - 1;
    return RangeKind::Single;
  }
  if (!num(a, x)) return RangeKind::Ignore;
  // Also catches an empty file, where every start is out of range, so size - 1 below cannot wrap.
  if (x >= size) return RangeKind::Unsatisfiable;
  if (b.empty()) {
    y = size - 1;
  } else if (!num(b, y) || y < x) {
    return RangeKind::Ignore;
  }
  from = x;
  // An end past the file is cut back: "bytes=900-2000" of 1000 bytes gives 900 to 999.
  to = std::min(y, size - 1);
  return RangeKind::Single;
}

}  // namespace

std::string ContentTypeByExt(std::string_view name) {
  // The folder part is cut off first, so that a dot in a folder name ("v1.2/readme") is not taken
  // for an extension.
  std::size_t cut = name.find_last_of("/\\");
  std::string_view base = cut == std::string_view::npos ? name : name.substr(cut + 1);
  std::size_t dot = base.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string ext(base.substr(dot));
  const auto& t = TypeTable();
  auto it = t.find(ext);
  if (it != t.end()) return it->second;
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  it = t.find(ext);
  return it != t.end() ? it->second : "application/octet-stream";
}

bool AcceptsGzip(std::string_view acceptEncoding) {
  // -1 means not named, which has to differ from a q of 0, an explicit refusal.
  double gzip = -1, any = -1;
  ForEachItem(acceptEncoding, [&](std::string_view item) {
    std::size_t semi = item.find(';');
    std::string_view coding = Trim(item.substr(0, semi));
    double q = semi == std::string_view::npos ? 1.0 : QualityOf(item.substr(semi + 1));
    if (EqualsNoCase(coding, "gzip") || EqualsNoCase(coding, "x-gzip")) gzip = std::max(gzip, q);
    if (coding == "*") any = std::max(any, q);
  });
  // A named gzip decides alone and "*" counts only without it: "gzip;q=0, *" is refused, "br,
  // *;q=0.1" is accepted. An empty header leaves both at -1 and is refused.
  return gzip >= 0 ? gzip > 0 : any > 0;
}

bool IsHashedAsset(std::string_view path) {
  if (!StartsWith(path, "static/")) return false;
  std::string_view base = path.substr(path.rfind('/') + 1);
  if (EndsWith(base, ".gz")) base.remove_suffix(3);
  std::size_t dot = base.rfind('.');
  // The dot must be at 10 or later to leave room for one character, the "-" and eight hash
  // characters. In "index-AbC_12-x.js" the dot is at 14, the hash starts at 6 and the "-" is at 5.
  // This test also keeps the subtractions below from wrapping.
  if (dot == std::string_view::npos || dot < 10) return false;
  std::string_view hash = base.substr(dot - 8, 8);
  if (base[dot - 9] != '-') return false;
  return std::all_of(hash.begin(), hash.end(), [](unsigned char ch) {
    return std::isalnum(ch) || ch == '_' || ch == '-';
  });
}

bool EtagMatches(std::string_view ifNoneMatch, std::string_view etag) {
  bool match = false;
  // Dropping "W/" from both sides makes this a weak comparison, so a tag that was marked weak on
  // its way still matches.
  auto opaque = [](std::string_view t) { return StartsWith(t, "W/") ? t.substr(2) : t; };
  ForEachItem(ifNoneMatch, [&](std::string_view item) {
    if (item == "*" || opaque(item) == opaque(etag)) match = true;
  });
  return match;
}

void FrontendHandler(Context& c) {
  const std::string& path = c.Path();
  if (StartsWith(path, "/api/") || StartsWith(path, "/upFiles/") || StartsWith(path, "/tempPic/"))
    return;
  std::string_view p = path;
  if (!p.empty() && p[0] == '/') p.remove_prefix(1);
  if (p.empty()) p = "index.html";
  // Refuses two dots anywhere in the path, even inside a name such as "a..b".
  if (p.find("..") != std::string_view::npos) {
    c.Data(404, "text/plain", "404 page not found");
    c.Abort();
    return;
  }
  const auto& index = EmbeddedIndex();
  auto it = index.find(p);
  // Unknown paths get the start page so that the application can route them itself. Passing on the
  // entry's own path below gives that page its HTML type and "no-cache", even when a missing
  // hashed script was asked for.
  if (it == index.end()) it = index.find("index.html");
  if (it != index.end()) return Answer(c, it->second, it->second.path);
  c.Data(404, "text/plain", "404 page not found");
  c.Abort();
}

std::string ResolveInside(const std::string& folder, std::string_view rel) {
  if (rel.find('\\') != std::string_view::npos || rel.find('\0') != std::string_view::npos)
    return "";
  // Built segment by segment because appending an absolute path with /= would replace the folder:
  // "/person/a.jpg" must end up below it. Empty and "." segments are dropped, and ".." is refused
  // rather than resolved.
  fs::path joined = fs::path(folder);
  std::size_t start = 0;
  while (start <= rel.size()) {
    std::size_t end = rel.find('/', start);
    if (end == std::string_view::npos) end = rel.size();
    std::string_view seg = rel.substr(start, end - start);
    if (seg == "..") return "";
    if (!seg.empty() && seg != ".") joined /= std::string(seg);
    start = end + 1;
  }
  std::error_code ec;
  fs::path root = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  if (ec) return "";
  // weakly_canonical resolves the links of the part that exists and accepts a missing rest, so a
  // nonexistent file still yields a path and callers must check for it.
  fs::path real = fs::weakly_canonical(fs::absolute(joined, ec), ec);
  if (ec) return "";
  std::string r = real.string(), base = root.string();
  // The added "/" keeps a sibling out: "/data/up2/x" begins with "/data/up" but is not inside it.
  // An empty rel yields the folder itself.
  if (r != base && !StartsWith(r, base + "/")) return "";
  return r;
}

void ServeUploadFile(Context& c, const std::string& folder, const std::string& rel,
                     const std::vector<std::string>& denied) {
  auto notFound = [&] {
    c.Status(404);
    c.Abort();
  };
  std::string_view r = rel;
  while (!r.empty() && r[0] == '/') r.remove_prefix(1);
  // Compares the path as it was requested; "./name/x" gets past this test and is caught by the one
  // on the resolved path.
  for (const auto& d : denied) {
    if (r == d || StartsWith(r, d + "/")) return notFound();
  }
  std::string real = ResolveInside(folder, rel);
  if (real.empty()) return notFound();
  // The denied subfolders again after links are resolved.
  std::string root = ResolveInside(folder, "");
  for (const auto& d : denied) {
    if (StartsWith(real, root + "/" + d + "/") || real == root + "/" + d) return notFound();
  }
  struct stat st{};
  if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return notFound();
  c.SetHeader("X-Content-Type-Options", "nosniff");
  c.SetHeader("Content-Security-Policy", "sandbox; default-src 'none'; img-src 'self' data:; style-src 'unsafe-inline'");
  // Typed by the resolved name, so a link "a.jpg" to "b.html" counts as HTML and gets the
  // attachment header below. The types are compared by prefix because some carry a charset.
  std::string type = ContentTypeByExt(real);
  if (StartsWith(type, "text/html") || StartsWith(type, "text/xml") || StartsWith(type, "image/svg")) {
    c.SetHeader("Content-Disposition", "attachment");
  }
  SendFile(c, real, type);
}

std::string AttachmentDisposition(std::string_view fileName) {
  std::string quoted, encoded;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : fileName) {
    auto u = static_cast<unsigned char>(ch);
    // Dropping control characters also keeps a zero byte from strchr below, which would find it as
    // the terminator of its list.
    if (u < 0x20 || u == 0x7F) continue;
    if (ch == '"' || ch == '\\') quoted += '\\';
    quoted += ch;
    // attr-char of RFC 8187: letters, digits and !#$&+-.^_`|~ stay; every other byte is %XX.
    if (std::isalnum(u) || std::strchr("!#$&+-.^_`|~", ch)) {
      encoded += ch;
    } else {
      encoded += '%';
      // Two hex digits per byte, high half first: a quote, 0x22, becomes %22, and a multi-byte
      // UTF-8 character becomes several such groups.
      encoded += kHex[u >> 4];
      encoded += kHex[u & 15];
    }
  }
  return "attachment; filename=\"" + quoted + "\"; filename*=UTF-8''" + encoded;
}

void SendFile(Context& c, const std::string& real, const std::string& contentType) {
  auto notFound = [&] {
    c.Status(404);
    c.Abort();
  };
  struct stat st{};
  if (::stat(real.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return notFound();

  std::string ims = c.Header("If-Modified-Since");
  std::string lastModified = HttpDate(st.st_mtime);
  c.SetHeader("Last-Modified", lastModified);
  // Compared as text, so only the exact date sent earlier gives 304; any other value gets the
  // file. This comes before the Range check, so an unchanged file answers 304 even to a range
  // request.
  if (!ims.empty() && ims == lastModified) {
    c.Status(304);
    c.Abort();
    return;
  }
  std::ifstream in(real, std::ios::binary);
  if (!in) return notFound();
  std::ostringstream body;
  body << in.rdbuf();
  // The whole file is held in memory, and ranges are measured against the bytes read, not the size
  // from stat.
  std::string content = body.str();
  c.SetHeader("Accept-Ranges", "bytes");
  std::string range = c.Header("Range");
  if (!range.empty()) {
    std::size_t from = 0, to = 0;
    switch (ParseRange(range, content.size(), from, to)) {
      case RangeKind::Single:
        // cpp-httplib cuts a 206 body to the request's range and sets Content-Range itself.
        c.Data(206, contentType, std::move(content));
        c.Abort();
        return;
      case RangeKind::Unsatisfiable:
        // The "*" form tells the client the real length so that it can ask again with a valid
        // range.
        c.SetHeader("Content-Range", "bytes */" + std::to_string(content.size()));
        c.Data(416, "text/plain", "");
        c.Abort();
        return;
      case RangeKind::Ignore:
        break;
    }
  }
  c.Data(200, contentType, std::move(content));
  c.Abort();
}

}  // namespace kv::web
