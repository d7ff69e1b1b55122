/*
 * Reads the first worksheet of an xlsx workbook as a stream, handing over one row at a time or
 * collecting the rows into a Sheet. ForEachRowOfFirstSheet opens the Archive, then follows the
 * relationships from package to workbook to sheet. Shared strings are loaded before the sheet,
 * because its cells refer to them by index. Archive::Parse pushes decompressed chunks through
 * XmlStream, which calls the XmlHandler given for that part; a handler ends the parse early
 * through Stop. Errors travel as strings, where an empty one means success, and one byte total
 * runs across the parts parsed from an archive.
 */
#include "common/excel/xlsx_reader.h"

#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "common/excel/utf8.h"

namespace kv::excel {

namespace {

// The sheet size of the xlsx format. The last column is XFD: 24 * 676 + 6 * 26 + 4 = 16384.
constexpr int kMaxRows = 1'048'576;
constexpr int kMaxColumns = 16'384;
constexpr std::size_t kSmallPartBytes = 16u << 20;  // workbook.xml and relationship parts

// The Cell methods return references, so a missing cell needs an empty string that outlives the
// call.
const std::string& EmptyText() {
  static const std::string empty;
  return empty;
}

std::string Corrupt(std::string_view detail) {
  return std::string(kErrCorrupt) + ": " + std::string(detail);
}

// The code unit of an escape "_xHHHH_" starting at pos, if one starts there.
std::optional<std::uint32_t> EscapeAt(std::string_view s, std::size_t pos) {
  // The escape is seven characters long; testing the length first keeps the fixed offsets and the
  // digit loop inside the text.
  if (pos + 7 > s.size() || s[pos] != '_' || s[pos + 1] != 'x' || s[pos + 6] != '_') {
    return std::nullopt;
  }
  std::uint32_t v = 0;
  for (std::size_t i = pos + 2; i < pos + 6; ++i) {
    char c = s[i];
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    // For "_x000D_" the digits 0, 0, 0, D give 13, a carriage return.
    v = v * 16 + static_cast<std::uint32_t>(d);
  }
  return v;
}

// Local part of an expat name "uri\x01local" (or the whole name without a namespace).
std::string_view LocalName(const char* name) {
  // XML text cannot contain the character 0x01, so it appears in a name only as the separator that
  // XmlStream asks expat for.
  const char* sep = std::strrchr(name, '\x01');
  return sep ? std::string_view(sep + 1) : std::string_view(name);
}

// The value of an attribute by local name. With wantNamespace, only an attribute in some
// namespace matches (r:id rather than a plain id).
const char* Attr(const char** attrs, std::string_view local, bool wantNamespace = false) {
  // Expat passes names and values alternately and ends the array with a null pointer.
  for (int i = 0; attrs[i]; i += 2) {
    const char* sep = std::strrchr(attrs[i], '\x01');
    if (wantNamespace != (sep != nullptr)) continue;
    if (LocalName(attrs[i]) == local) return attrs[i + 1];
  }
  return nullptr;
}

// Expat in namespace mode with the callbacks turned into virtual calls. Document type
// declarations are refused: xlsx parts never carry one, and without them no entity can expand.
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void Start(std::string_view local, const char** attrs) = 0;
  virtual void End(std::string_view local) = 0;
  virtual void Text(const char* s, int len) = 0;

  // Ends the parse with an error text (an empty text stops without an error).
  void Stop(std::string error) {
    // Expat may still deliver some callbacks after XML_StopParser, so a handler can get here
    // twice; the first reason is the one kept.
    if (stopped_) return;
    stopped_ = true;
    error_ = std::move(error);
    XML_StopParser(parser_, XML_FALSE);
  }
  bool stopped() const { return stopped_; }
  const std::string& error() const { return error_; }

 private:
  // XmlStream fills in parser_, so Stop may be called only while a stream is attached, which holds
  // inside the callbacks.
  friend class XmlStream;
  XML_Parser parser_ = nullptr;
  bool stopped_ = false;
  std::string error_;
};

class XmlStream {
 public:
  explicit XmlStream(XmlHandler& h) : handler_(h) {
    parser_ = XML_ParserCreateNS(nullptr, '\x01');
    handler_.parser_ = parser_;
    // The pointer is passed as XmlHandler*, the same type the callbacks cast it back to. The
    // handler must outlive the stream.
    XML_SetUserData(parser_, &handler_);
    XML_SetElementHandler(
        parser_,
        [](void* u, const XML_Char* name, const XML_Char** attrs) {
          static_cast<XmlHandler*>(u)->Start(LocalName(name), attrs);
        },
        [](void* u, const XML_Char* name) { static_cast<XmlHandler*>(u)->End(LocalName(name)); });
    XML_SetCharacterDataHandler(parser_, [](void* u, const XML_Char* s, int len) {
      static_cast<XmlHandler*>(u)->Text(s, len);
    });
    XML_SetStartDoctypeDeclHandler(
        parser_, [](void* u, const XML_Char*, const XML_Char*, const XML_Char*, int) {
          static_cast<XmlHandler*>(u)->Stop(Corrupt("XML中不允许文档类型声明"));
        });
  }
  ~XmlStream() { XML_ParserFree(parser_); }
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  // Returns "" to go on, or the error text (also for an early stop without error: check
  // handler.stopped()).
  std::string Feed(const char* data, std::size_t n, bool final) {
    // The length has to fit an int; Archive::Parse passes at most 256 KiB at a time. The final
    // call may carry no data and makes expat report a document that ends too soon.
    if (XML_Parse(parser_, data, static_cast<int>(n), final ? XML_TRUE : XML_FALSE) ==
        XML_STATUS_OK) {
      return {};
    }
    // Stopping also makes XML_Parse fail, so this test must come before expat's own error, or a
    // wanted early stop would be reported as malformed XML.
    if (handler_.stopped()) return handler_.error();
    return Corrupt(std::string("XML格式错误: ") + XML_ErrorString(XML_GetErrorCode(parser_)));
  }

 private:
  XmlHandler& handler_;
  XML_Parser parser_;
};

// Reads n bytes, at most 8, as a little-endian number, starting from the last byte: 50 4B 05 06
// gives 0x06054b50.
std::uint64_t Le(const unsigned char* p, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The entry count that the end records of a zip archive declare, read before libzip builds its
// table of them (a forged count of millions would cost gigabytes). read(offset, n) gives up to
// n bytes at offset. nullopt when no end record is found (libzip then refuses the file).
std::optional<std::uint64_t> DeclaredEntries(
    std::uint64_t size, const std::function<std::string(std::uint64_t, std::size_t)>& read) {
  // The end record has 22 fixed bytes and then a comment whose length is a 16-bit field, so the
  // record must start within the last 65557 bytes.
  constexpr std::size_t kEocd = 22, kMaxComment = 65535;
  if (size < kEocd) return std::nullopt;
  std::uint64_t tailStart = size > kEocd + kMaxComment ? size - kEocd - kMaxComment : 0;
  std::string tail = read(tailStart, static_cast<std::size_t>(size - tailStart));
  const auto* t = reinterpret_cast<const unsigned char*>(tail.data());
  if (tail.size() < kEocd) return std::nullopt;
  // Searches backwards from the last place where a whole record fits. A tail of exactly 22 bytes
  // starts with i = 1, which the test lowers to 0; the unsigned index does not wrap inside the
  // body.
  for (std::size_t i = tail.size() - kEocd + 1; i-- > 0;) {
    if (Le(t + i, 4) != 0x06054b50) continue;
    std::uint64_t entries = Le(t + i + 10, 2);
    // 0xFFFF marks a count that did not fit in 16 bits and is held by the ZIP64 record; other
    // values are final.
    if (entries != 0xFFFF) return entries;
    // ZIP64: the locator just before the end record names the ZIP64 end record.
    if (i < 20 || Le(t + i - 20, 4) != 0x07064b50) return entries;
    // The locator is 20 bytes long and holds the offset of the ZIP64 end record in its bytes 8 to
    // 15. That offset comes from the file, so read clamps it and the length and signature are
    // tested below.
    std::uint64_t at = Le(t + i - 20 + 8, 8);
    std::string rec = read(at, 56);
    const auto* r = reinterpret_cast<const unsigned char*>(rec.data());
    if (rec.size() < 56 || Le(r, 4) != 0x06064b50) return std::nullopt;
    return Le(r + 32, 8);
  }
  return std::nullopt;
}

// The zip container with a running count of decompressed bytes.
class Archive {
 public:
  ~Archive() {
    if (zip_) zip_discard(zip_);
  }

  std::string Open(const XlsxSource& source, const ReadLimits& limits) {
    // Only the address is kept, so the limits must outlive the archive; Parse reads them for each
    // part.
    limits_ = &limits;
    std::unique_ptr<FILE, int (*)(FILE*)> file(nullptr, &std::fclose);
    std::uint64_t size = source.bytes.size();
    if (!source.path.empty()) {
      file.reset(std::fopen(source.path.c_str(), "rb"));
      if (!file || std::fseek(file.get(), 0, SEEK_END) != 0) {
        return std::string("无法打开Excel文件: ") + std::strerror(errno);
      }
      long end = std::ftell(file.get());
      // A failed ftell leaves size 0; read then returns nothing and the signature test below
      // refuses the file.
      size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    }
    // Returns fewer bytes than asked for, or none, at the end of the data or on an error, so
    // callers must check the length of the result.
    auto read = [&](std::uint64_t offset, std::size_t n) -> std::string {
      if (offset >= size) return {};
      n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size - offset));
      if (!file) return std::string(source.bytes.substr(static_cast<std::size_t>(offset), n));
      std::string out(n, '\0');
      if (std::fseek(file.get(), static_cast<long>(offset), SEEK_SET) != 0) return {};
      out.resize(std::fread(out.data(), 1, n, file.get()));
      return out;
    };
    std::string head = read(0, 8);
    static constexpr char kOle2[8] = {'\xD0', '\xCF', '\x11', '\xE0',
                                      '\xA1', '\xB1', '\x1A', '\xE1'};
    // Tested before the "PK" signature, so that a file in the older compound format gets its own
    // message instead of the general one.
    if (head.size() == 8 && std::memcmp(head.data(), kOle2, 8) == 0) return kErrXls;
    if (head.size() < 4 || head[0] != 'P' || head[1] != 'K') return kErrNotXlsx;
    if (auto n = DeclaredEntries(size, read); n && *n > limits.maxEntries) return kErrTooLarge;
    // libzip opens the path itself. With file reset, read would turn to source.bytes, so it must
    // not be called after this.
    file.reset();

    // Whatever libzip's reason, a file it cannot open is no workbook.
    if (source.path.empty()) {
      zip_error_t err;
      zip_error_init(&err);
      // The 0 tells libzip not to free the buffer. It is not copied either, so source.bytes must
      // stay alive as long as the archive.
      zip_source_t* src =
          zip_source_buffer_create(source.bytes.data(), source.bytes.size(), 0, &err);
      if (src) {
        zip_ = zip_open_from_source(src, ZIP_RDONLY, &err);
        // libzip takes over the source only when opening succeeds; after a failure it still has to
        // be freed here.
        if (!zip_) zip_source_free(src);
      }
      zip_error_fini(&err);
    } else {
      int code = 0;
      zip_ = zip_open(source.path.c_str(), ZIP_RDONLY, &code);
    }
    if (!zip_) return kErrNotXlsx;
    zip_int64_t n = zip_get_num_entries(zip_, 0);
    // Tests the count libzip really found, since the end records may have given none or a
    // different one.
    if (n < 0 || static_cast<std::uint64_t>(n) > limits.maxEntries) return kErrTooLarge;
    return {};
  }

  // Index of a member by its part name (part names compare without case), or -1.
  zip_int64_t Locate(const std::string& name) const {
    return zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE);
  }

  // Streams one member into the XML parser, stopping at the part and total bounds.
  std::string Parse(zip_int64_t index, XmlHandler& handler, std::uint64_t partLimit) {
    partLimit = std::min<std::uint64_t>(partLimit, limits_->maxPartBytes);
    zip_stat_t st;
    zip_stat_init(&st);
    // A declared size over the bound is refused before anything is decompressed. The size may be
    // missing or untrue, so the loop below counts the real bytes as well.
    if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) == 0 &&
        (st.valid & ZIP_STAT_SIZE) && st.size > partLimit) {
      return kErrTooLarge;
    }
    zip_file_t* f = zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0);
    if (!f) {
      return zip_get_error(zip_)->zip_err == ZIP_ER_NOPASSWD ? kErrXls
                                                             : Corrupt(zip_strerror(zip_));
    }
    // Closes the member on every return from the loop, including an early stop.
    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(f, &zip_fclose);
    XmlStream xml(handler);
    std::vector<char> buf(256 * 1024);
    std::uint64_t partBytes = 0;
    for (;;) {
      zip_int64_t got = zip_fread(f, buf.data(), buf.size());
      if (got < 0) return Corrupt(zip_file_strerror(f));
      partBytes += static_cast<std::uint64_t>(got);
      total_ += static_cast<std::uint64_t>(got);
      // Tested before feeding, so the parser does not see the chunk that crosses a bound. total_
      // is not reset between parts, so several large parts add up.
      if (partBytes > partLimit || total_ > limits_->maxTotalBytes) return kErrTooLarge;
      // A read of 0 bytes is the end of the member and becomes the final call, which completes the
      // XML check.
      std::string e = xml.Feed(buf.data(), static_cast<std::size_t>(got), got == 0);
      // A handler that stopped without an error returns "" here, and the rest of the member is not
      // decompressed.
      if (!e.empty() || handler.stopped()) return e;
      if (got == 0) return {};
    }
  }

 private:
  zip_t* zip_ = nullptr;
  const ReadLimits* limits_ = nullptr;
  std::uint64_t total_ = 0;
};

// Joins a relationship target to the folder of the part that names it; "/x" is from the root.
std::string ResolvePart(std::string_view baseDir, std::string_view target) {
  // With the base "xl/", the target "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml" and
  // "../a.xml" becomes "a.xml".
  std::string joined = !target.empty() && target[0] == '/'
                           ? std::string(target.substr(1))
                           : std::string(baseDir) + std::string(target);
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t end = joined.find('/', start);
    if (end == std::string::npos) end = joined.size();
    std::string seg = joined.substr(start, end - start);
    if (seg == "..") {
      // A ".." at the root is dropped, so the result does not climb above the archive's top
      // folder.
      if (!parts.empty()) parts.pop_back();
    } else if (!seg.empty() && seg != ".") {
      parts.push_back(std::move(seg));
    }
    start = end + 1;
  }
  std::string out;
  for (const auto& p : parts) {
    if (!out.empty()) out += '/';
    out += p;
  }
  return out;
}

// Keeps the trailing slash, so the result can be joined directly with a target; a part at the root
// gives "".
std::string DirOf(const std::string& part) {
  std::size_t slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

std::string RelsOf(const std::string& part) {
  // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". Without a slash, npos + 1 wraps to 0 and
  // substr takes the whole name.
  return DirOf(part) + "_rels/" + part.substr(part.rfind('/') + 1) + ".rels";
}

// Relationship types are long URIs whose beginning differs between the transitional and strict
// forms of the format, so callers compare only the last segment.
bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

struct Relationship {
  std::string id, type, target;
};

class RelsHandler : public XmlHandler {
 public:
  std::vector<Relationship> rels;
  void Start(std::string_view local, const char** a) override {
    if (local != "Relationship") return;
    const char* mode = Attr(a, "TargetMode");
    // An external target lies outside the archive and could not be located in it.
    if (mode && std::string_view(mode) == "External") return;
    const char* id = Attr(a, "Id");
    const char* type = Attr(a, "Type");
    const char* target = Attr(a, "Target");
    if (id && type && target) rels.push_back({id, type, target});
  }
  void End(std::string_view) override {}
  void Text(const char*, int) override {}
};

// Takes the first sheet element inside sheets, so the order in the workbook decides, not the
// part's file name. The relationship id found here leads to that part.
class WorkbookHandler : public XmlHandler {
 public:
  bool found = false;
  std::string name, relId;
  void Start(std::string_view local, const char** a) override {
    if (local == "sheets") {
      inSheets_ = true;
    } else if (inSheets_ && local == "sheet") {
      const char* n = Attr(a, "name");
      const char* id = Attr(a, "id", true);
      found = true;
      name = n ? n : "";
      relId = id ? id : "";
      // Nothing after the first sheet is needed, so the parse ends here without an error.
      Stop({});
    }
  }
  void End(std::string_view local) override {
    if (local == "sheets") inSheets_ = false;
  }
  void Text(const char*, int) override {}

 private:
  bool inSheets_ = false;
};

// Collects the shared strings in file order. The runs of a formatted string lie in several t
// elements and are joined into one entry, while phonetic text inside rPh is left out.
class SharedStringsHandler : public XmlHandler {
 public:
  explicit SharedStringsHandler(const ReadLimits& l) : limits_(l) {}
  std::vector<std::string> strings;

  void Start(std::string_view local, const char**) override {
    if (local == "si") {
      inSi_ = true;
      buf_.clear();
    } else if (inSi_ && local == "rPh") {
      ++phonetic_;
    } else if (inSi_ && local == "t" && phonetic_ == 0) {
      inT_ = true;
    }
  }
  void End(std::string_view local) override {
    if (local == "t") {
      inT_ = false;
    } else if (local == "rPh") {
      if (phonetic_ > 0) --phonetic_;
    } else if (local == "si" && inSi_) {
      inSi_ = false;
      // Counts the bytes before escapes are decoded.
      bytes_ += buf_.size();
      if (strings.size() >= limits_.maxSharedStrings || bytes_ > limits_.maxSharedStringBytes) {
        Stop(kErrTooLarge);
        return;
      }
      // An empty string is stored too; skipping it would shift the index of every later one.
      strings.push_back(DecodeXmlEscapes(buf_));
    }
  }
  void Text(const char* s, int len) override {
    if (!inT_) return;
    // Expat may deliver one text in several pieces, so the limit applies to the sum and is tested
    // before appending.
    if (buf_.size() + static_cast<std::size_t>(len) > limits_.maxCellBytes) {
      Stop(kErrTooLarge);
      return;
    }
    buf_.append(s, static_cast<std::size_t>(len));
  }

 private:
  const ReadLimits& limits_;
  bool inSi_ = false, inT_ = false;
  int phonetic_ = 0;
  std::string buf_;
  std::uint64_t bytes_ = 0;
};

// Column (0 for A) and optional row number of a reference such as "AB12".
bool ParseCellRef(std::string_view ref, int& column, int& row) {
  std::size_t i = 0;
  int col = 0;
  while (i < ref.size() && ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
    // Clearing bit 0x20 turns a lower-case letter into upper case: 0x61 becomes 0x41.
    char c = static_cast<char>(ref[i] & ~0x20);
    // Letters count from 1, without a zero digit: "AB" gives 1 * 26 + 2 = 28, stored below as
    // column 27. Testing the bound inside the loop keeps col from overflowing.
    col = col * 26 + (c - 'A' + 1);
    if (col > kMaxColumns) return false;
    ++i;
  }
  if (col == 0) return false;
  int r = 0;
  for (; i < ref.size(); ++i) {
    if (ref[i] < '0' || ref[i] > '9') return false;
    r = r * 10 + (ref[i] - '0');
    if (r > kMaxRows) return false;
  }
  // The results are written only on success. A reference without digits, such as "AB", gives row
  // 0.
  column = col - 1;
  row = r;
  return true;
}

// Accepts a plain decimal number with XML white space around it. The number must fill the rest of
// the text, so "12a", "-1", an empty text and an overflow all fail; out is meaningful only when
// the result is true.
bool ParseIndex(std::string_view s, std::size_t& out) {
  while (!s.empty() &&
         (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

// Builds one row at a time and passes it to the visitor at the row's end tag. The flags record
// which elements are open, so text and tags count only in their proper place. The limits, strings
// and visitor are held by reference and must outlive the parse.
class SheetHandler : public XmlHandler {
 public:
  SheetHandler(const ReadLimits& l, const std::vector<std::string>& sst, const RowVisitor& v)
      : limits_(l), sst_(sst), visit_(v) {}

  void Start(std::string_view local, const char** a) override {
    if (!inData_) {
      if (local == "sheetData") inData_ = true;
      return;
    }
    if (local == "row") {
      // The r attribute is optional; a row without it follows the one before.
      int number = lastRow_ + 1;
      if (const char* r = Attr(a, "r")) {
        std::size_t n = 0;
        if (!ParseIndex(r, n) || n < 1) return Stop(Corrupt("行号无效"));
        if (n > kMaxRows) return Stop(kErrTooLarge);
        number = static_cast<int>(n);
      }
      if (number > kMaxRows) return Stop(kErrTooLarge);
      // Row numbers must strictly rise, because Sheet::Row finds rows by binary search.
      if (number <= lastRow_) return Stop(Corrupt("行号顺序无效"));
      lastRow_ = number;
      inRow_ = true;
      row_ = SheetRow{number, {}};
      lastCol_ = -1;
      rowBytes_ = 0;
    } else if (inRow_ && local == "c") {
      int col = lastCol_ + 1;
      if (const char* r = Attr(a, "r")) {
        int refRow = 0;
        // Only the column is used from the reference; the row number comes from the row element.
        if (!ParseCellRef(r, col, refRow))
          return Stop(Corrupt(std::string("单元格引用无效: ") + r));
      }
      // ParseCellRef already bounds a written reference, so this catches a cell without one that
      // follows the last column.
      if (col >= kMaxColumns) return Stop(Corrupt("列号超出范围"));
      lastCol_ = col;
      const char* t = Attr(a, "t");
      type_ = t ? t : "n";
      inCell_ = true;
      haveInline_ = false;
      v_.clear();
      is_.clear();
    } else if (inCell_) {
      if (local == "v") {
        inV_ = true;
      } else if (local == "is") {
        inIs_ = true;
        haveInline_ = true;
      } else if (inIs_ && local == "rPh") {
        ++phonetic_;
      } else if (inIs_ && local == "t" && phonetic_ == 0) {
        inT_ = true;
      }
    }
  }

  void End(std::string_view local) override {
    if (!inData_) return;
    if (local == "sheetData") {
      inData_ = false;
    } else if (inCell_ && local == "v") {
      inV_ = false;
    } else if (inIs_ && local == "t") {
      inT_ = false;
    } else if (inIs_ && local == "rPh") {
      if (phonetic_ > 0) --phonetic_;
    } else if (inCell_ && local == "is") {
      inIs_ = false;
    } else if (inCell_ && local == "c") {
      inCell_ = false;
      FinishCell();
    } else if (inRow_ && local == "row") {
      inRow_ = false;
      // Cells are added only for non-empty values, so a row without any is not visited. The
      // stopped() test matters because this callback can still arrive after an error in the row.
      if (!row_.cells.empty() && !stopped()) {
        if (!visit_(std::move(row_))) Stop({});
      }
    }
  }

  void Text(const char* s, int len) override {
    // Text outside v and an inline t, such as a formula, has no target and is dropped.
    std::string* target = inV_ ? &v_ : (inT_ && phonetic_ == 0) ? &is_ : nullptr;
    if (!target) return;
    if (target->size() + static_cast<std::size_t>(len) > limits_.maxCellBytes) {
      return Stop(kErrTooLarge);
    }
    target->append(s, static_cast<std::size_t>(len));
  }

 private:
  void FinishCell() {
    std::string value;
    if (type_ == "s") {
      std::size_t idx = 0;
      if (v_.empty()) return;
      if (!ParseIndex(v_, idx) || idx >= sst_.size()) return Stop(Corrupt("共享字符串索引无效"));
      // Copied, not moved, because several cells may share one string. Its escapes were decoded
      // when the table was loaded.
      value = sst_[idx];
    } else if (type_ == "inlineStr") {
      value = DecodeXmlEscapes(haveInline_ ? is_ : v_);
    } else if (type_ == "str") {
      value = DecodeXmlEscapes(v_);
    } else if (type_ == "b") {
      value = v_ == "1" ? "TRUE" : v_ == "0" ? "FALSE" : v_;
    } else {
      value = std::move(v_);  // n, e, d: the stored text
    }
    if (value.empty()) return;
    rowBytes_ += value.size();
    if (rowBytes_ > limits_.maxRowBytes) return Stop(kErrTooLarge);
    std::size_t col = static_cast<std::size_t>(lastCol_);
    // Gaps are filled with empty strings, so the position in cells is the column: values in A and
    // D alone give four entries.
    if (row_.cells.size() <= col) row_.cells.resize(col + 1);
    row_.cells[col] = std::move(value);
  }

  const ReadLimits& limits_;
  const std::vector<std::string>& sst_;
  const RowVisitor& visit_;
  bool inData_ = false, inRow_ = false, inCell_ = false, inV_ = false, inIs_ = false, inT_ = false;
  bool haveInline_ = false;
  int phonetic_ = 0;
  int lastRow_ = 0, lastCol_ = -1;
  std::size_t rowBytes_ = 0;
  std::string type_, v_, is_;
  SheetRow row_;
};

std::string ReadRels(Archive& zip, const std::string& relsPart, std::vector<Relationship>& out) {
  zip_int64_t idx = zip.Locate(relsPart);
  // A missing relationships part is not an error and leaves out as it was.
  if (idx < 0) return {};
  RelsHandler h;
  std::string e = zip.Parse(idx, h, kSmallPartBytes);
  out = std::move(h.rels);
  return e;
}

}  // namespace

const std::string& SheetRow::Cell(std::size_t column) const {
  return column < cells.size() ? cells[column] : EmptyText();
}

const SheetRow* Sheet::Row(int number) const {
  // Rows without a value are absent, so a row's place in the list is not its number; the search
  // relies on the ascending order SheetHandler enforces.
  auto it = std::lower_bound(rows.begin(), rows.end(), number,
                             [](const SheetRow& r, int n) { return r.number < n; });
  return it != rows.end() && it->number == number ? &*it : nullptr;
}

const std::string& Sheet::Cell(int row, std::size_t column) const {
  const SheetRow* r = Row(row);
  return r ? r->Cell(column) : EmptyText();
}

// Decodes in a single pass and does not look at its own output again. "_x005F_x000D_" gives "_"
// for the first seven characters; the remaining "x000D_" has no leading underscore and is copied,
// so the result is the literal text "_x000D_".
std::string DecodeXmlEscapes(std::string_view text) {
  if (text.find("_x") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    auto unit = EscapeAt(text, i);
    if (!unit) {
      out += text[i++];
      continue;
    }
    i += 7;
    std::uint32_t cp = *unit;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      auto low = EscapeAt(text, i);
      if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
        // Joins a surrogate pair: for D83D and DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
        i += 7;
      } else {
        // AppendUtf8 needs a valid scalar value, so a lone surrogate becomes U+FFFD. The escape
        // after it is not consumed and is decoded on its own.
        cp = 0xFFFD;
      }
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

// Rows reach the visitor while the sheet is still being parsed, so an error can follow rows
// already handed over; a caller that wants all or nothing must discard them.
std::string ForEachRowOfFirstSheet(const XlsxSource& source, const RowVisitor& visit,
                                   const ReadLimits& limits, std::string* sheetName,
                                   ReadProgress* progress) {
  ReadProgress ignored;
  if (!progress) progress = &ignored;
  *progress = ReadProgress{};
  Archive zip;
  if (std::string e = zip.Open(source, limits); !e.empty()) return e;

  // The workbook part is named by the package relationships; xl/workbook.xml is the usual place.
  std::string workbookPart = "xl/workbook.xml";
  std::vector<Relationship> rels;
  if (std::string e = ReadRels(zip, "_rels/.rels", rels); !e.empty()) return e;
  for (const auto& r : rels) {
    if (EndsWith(r.type, "/officeDocument")) {
      workbookPart = ResolvePart("", r.target);
      break;
    }
  }
  zip_int64_t wbIdx = zip.Locate(workbookPart);
  if (wbIdx < 0) return kErrNotXlsx;
  // From here on a failure leaves opened true, which separates a workbook with a bad content from
  // a file that is none.
  progress->opened = true;
  WorkbookHandler wb;
  if (std::string e = zip.Parse(wbIdx, wb, kSmallPartBytes); !e.empty()) return e;
  if (!wb.found) return kErrNoSheet;

  if (std::string e = ReadRels(zip, RelsOf(workbookPart), rels); !e.empty()) return e;
  std::string sheetPart, sstPart;
  for (const auto& r : rels) {
    // The type must match as well as the id, so a first sheet that is a chart sheet ends in
    // kErrNoSheet.
    if (r.id == wb.relId && EndsWith(r.type, "/worksheet")) {
      sheetPart = ResolvePart(DirOf(workbookPart), r.target);
    } else if (EndsWith(r.type, "/sharedStrings") && sstPart.empty()) {
      sstPart = ResolvePart(DirOf(workbookPart), r.target);
    }
  }
  zip_int64_t sheetIdx = sheetPart.empty() ? -1 : zip.Locate(sheetPart);
  if (sheetIdx < 0) return kErrNoSheet;

  SharedStringsHandler sst(limits);
  if (!sstPart.empty()) {
    // A workbook without this part is accepted; the table stays empty, and a cell that gives an
    // index into it is then refused.
    if (zip_int64_t idx = zip.Locate(sstPart); idx >= 0) {
      if (std::string e = zip.Parse(idx, sst, limits.maxPartBytes); !e.empty()) return e;
    }
  }
  if (sheetName) *sheetName = wb.name;
  RowVisitor counted = [&](SheetRow&& row) {
    // Counted before the visitor decides, so a row it refuses is included.
    ++progress->rows;
    return visit(std::move(row));
  };
  SheetHandler sheet(limits, sst.strings, counted);
  return zip.Parse(sheetIdx, sheet, limits.maxPartBytes);
}

std::string ReadFirstSheet(const XlsxSource& source, Sheet& out, const ReadLimits& limits,
                           ReadProgress* progress) {
  out = Sheet{};
  std::size_t cells = 0;
  std::uint64_t bytes = 0;
  bool tooMany = false;
  std::string e = ForEachRowOfFirstSheet(
      source,
      [&](SheetRow&& row) {
        // Includes the empty cells that pad a row, so one value in column 16384 counts as 16384
        // cells.
        cells += row.cells.size();
        for (const auto& c : row.cells) bytes += c.size();
        if (cells > limits.maxCells || bytes > limits.maxTextBytes) {
          tooMany = true;
          // Returning false ends the parse without an error text, so tooMany carries the reason to
          // the test after the call.
          return false;
        }
        out.rows.push_back(std::move(row));
        return true;
      },
      limits, &out.name, progress);
  if (e.empty() && tooMany) e = kErrTooLarge;
  // Clears the rows and the sheet name, so a failed read leaves no partial sheet.
  if (!e.empty()) out = Sheet{};
  return e;
}

}  // namespace kv::excel
