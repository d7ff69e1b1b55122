/*
 * Sends one HTTP request through libcurl and collects the reply in memory. Send chooses the body
 * of a POST, or has BuildGetUrl rebuild the address of a GET, then turns the headers into a curl
 * list, sets the limits and runs the transfer on a handle of its own. While it runs, libcurl calls
 * Write and Progress, which can stop it through their return values; Send then maps the outcome to
 * an error text.
 */
#include "common/curl/request.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace kv::curl {

namespace {

constexpr size_t kMaxBody = 8u << 20;

// Concurrent first calls wait here until libcurl's global setup is done, which has to come before
// the first handle is made.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes a query component; false on a broken escape.
bool QueryUnescape(std::string_view s, std::string* out) {
  out->clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      *out += ' ';
    } else if (s[i] == '%') {
      // An escape cut short by the end of the text counts as broken: "%4" leaves l at -1. "%41"
      // gives 4 * 16 + 1 = 65, the letter A.
      int h = i + 1 < s.size() ? Hex(s[i + 1]) : -1, l = i + 2 < s.size() ? Hex(s[i + 2]) : -1;
      if (h < 0 || l < 0) return false;
      *out += static_cast<char>(h * 16 + l);
      i += 2;
    } else {
      *out += s[i];
    }
  }
  return true;
}

using Values = std::map<std::string, std::vector<std::string>>;

bool ParseQuery(std::string_view q, Values* v) {
  size_t start = 0;
  // The last pair ends at q.size(), so start then becomes size + 1 and the loop stops: for "a=1&b"
  // it runs 0, 4, 6. Empty pairs, as in "a&&b", are skipped.
  while (start <= q.size()) {
    size_t amp = q.find('&', start);
    if (amp == std::string_view::npos) amp = q.size();
    std::string_view pair = q.substr(start, amp - start);
    if (!pair.empty()) {
      size_t eq = pair.find('=');
      std::string key, value;
      // Without a "=", eq is npos and the whole pair is the key, so "a" is kept with an empty
      // value and leaves EncodeQuery as "a=".
      if (!QueryUnescape(pair.substr(0, eq), &key)) return false;
      if (eq != std::string_view::npos && !QueryUnescape(pair.substr(eq + 1), &value)) return false;
      (*v)[key].push_back(value);
    }
    start = amp + 1;
  }
  return true;
}

std::string EncodeQuery(const Values& v) {
  std::string out;
  for (const auto& [k, vals] : v) {
    for (const auto& val : vals) {
      if (!out.empty()) out += '&';
      out += QueryEscape(k) + "=" + QueryEscape(val);
    }
  }
  return out;
}

// A CR or LF would end the header line early, and a NUL would cut the C string handed to libcurl.
bool HasLineBreak(const std::string& s) {
  return s.find_first_of("\r\n") != std::string::npos || s.find('\0') != std::string::npos;
}

struct Sink {
  std::string body;
  bool tooLarge = false;
};

size_t Write(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t len = size * n;
  // Tested before appending, so the body never grows past kMaxBody. Returning less than len makes
  // libcurl fail with a general write error; tooLarge lets Send name the real cause.
  if (sink->body.size() + len > kMaxBody) {
    sink->tooLarge = true;
    return 0;
  }
  sink->body.append(data, len);
  return len;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* flag = static_cast<const std::atomic<bool>*>(user);
  // A non-zero result makes libcurl abort the transfer with CURLE_ABORTED_BY_CALLBACK.
  return flag && flag->load() ? 1 : 0;
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// Merges `query` into the address's query, re-encoded with the keys sorted.
std::string BuildGetUrl(const RequestParam& p, std::string* error) {
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  if (!u || curl_url_set(u.get(), CURLUPART_URL, p.Url.c_str(), 0) != CURLUE_OK) {
    *error = "无效的请求地址: " + p.Url;
    return "";
  }
  Values values;
  char* raw = nullptr;
  if (curl_url_get(u.get(), CURLUPART_QUERY, &raw, 0) == CURLUE_OK && raw) {
    bool ok = ParseQuery(raw, &values);
    curl_free(raw);
    if (!ok) {
      *error = "无效的查询参数: " + p.Url;
      return "";
    }
  }
  // A key given in p.Query replaces every value the address had for it: "a=1&a=2" with a = 3
  // leaves only "a=3". Other keys keep their repeated values.
  for (const auto& [k, v] : p.Query) values[k] = {v};
  std::string q = EncodeQuery(values);
  // The query is appended as encoded here: the URL functions would rewrite its escapes.
  std::string fragment;
  char* frag = nullptr;
  if (curl_url_get(u.get(), CURLUPART_FRAGMENT, &frag, 0) == CURLUE_OK && frag) {
    fragment = frag;
    curl_free(frag);
  }
  // Both parts are taken off so the address can be read back bare; the query must then be added
  // before the fragment, as anything after "#" belongs to the fragment.
  curl_url_set(u.get(), CURLUPART_QUERY, nullptr, 0);
  curl_url_set(u.get(), CURLUPART_FRAGMENT, nullptr, 0);
  char* full = nullptr;
  if (curl_url_get(u.get(), CURLUPART_URL, &full, 0) != CURLUE_OK || !full) {
    *error = "无效的请求地址: " + p.Url;
    return "";
  }
  std::string out(full);
  curl_free(full);
  if (!q.empty()) out += "?" + q;
  if (!fragment.empty()) out += "#" + fragment;
  return out;
}

}  // namespace

std::string CanonicalHeaderKey(const std::string& name) {
  for (char c : name) {
    bool token = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                 std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    if (!token) return name;
  }
  std::string out = name;
  bool upper = true;
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // A hyphen makes the next letter upper case and anything else makes it lower case, so
    // "x-API-key" becomes "X-Api-Key".
    upper = c == '-';
  }
  return out;
}

std::string QueryEscape(const std::string& s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned bytes keep both kHex indexes within 0 to 15. Each byte of a UTF-8 character is
  // escaped on its own, so 0xE9 becomes "%E9".
  for (unsigned char c : s) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

SendResult Request::Send(RequestParam& p) const {
  GlobalInit();
  SendResult r;
  std::string method = p.Method;
  std::transform(method.begin(), method.end(), method.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  bool post = method == "post";

  std::string body;
  if (post) {
    // Invalid UTF-8 in the JSON is replaced; with the default handler dump would throw.
    if (p.Json) body = p.Json->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // A Form that is present but empty still discards the JSON and leaves an empty body.
    if (p.Form) {
      body.clear();
      for (const auto& [k, v] : *p.Form) {
        if (!body.empty()) body += '&';
        body += QueryEscape(k) + "=" + QueryEscape(v);
      }
    }
    if (!p.Body.empty()) body = p.Body;
  } else {
    std::string url = BuildGetUrl(p, &r.error);
    if (!r.ok()) return r;
    // The caller's param keeps the merged address. Sending it again does not repeat the query,
    // because the same keys replace their earlier values.
    p.Url = url;
  }

  std::unique_ptr<CURL, EasyDeleter> h(curl_easy_init());
  if (!h) {
    r.error = "无法创建请求";
    return r;
  }
  // Header names in canonical form, later entries replacing earlier ones of the same name.
  std::map<std::string, std::string> headers;
  for (const auto& [k, v] : p.Header) {
    if (HasLineBreak(k) || HasLineBreak(v) || k.empty()) {
      r.error = "无效的请求头: " + k;
      return r;
    }
    // p.Header is walked in byte order, so of "Content-Type" and "content-type" the lower-case one
    // comes later and wins.
    headers[CanonicalHeaderKey(k)] = v;
  }
  curl_slist* list = nullptr;
  for (const auto& [k, v] : headers) {
    // libcurl sends "Name;" as a header with an empty value, while "Name:" would remove that
    // header instead.
    list = curl_slist_append(list, (k + (v.empty() ? ";" : ": " + v)).c_str());
  }
  // The client adds no content type or expectation of its own.
  if (post && !headers.count("Content-Type")) list = curl_slist_append(list, "Content-Type:");
  if (post && !headers.count("Expect")) list = curl_slist_append(list, "Expect:");
  std::unique_ptr<curl_slist, SlistDeleter> slist(list);

  char errbuf[CURL_ERROR_SIZE] = {0};
  Sink sink;
  CURL* c = h.get();
  curl_easy_setopt(c, CURLOPT_URL, p.Url.c_str());
  // An address with another scheme, such as file, fails in the transfer.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Keeps libcurl from using signals for its timeouts, which would affect the whole process when
  // several threads send.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Write);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, slist.get());
  if (post) {
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    // libcurl does not copy the body, so it must stay unchanged until the transfer ends. The
    // explicit size lets it contain NUL bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  } else {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  }
  if (p.Context) {
    if (p.Context->deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                      *p.Context->deadline - std::chrono::steady_clock::now())
                      .count();
      // Less than a millisecond is cut to 0, which libcurl would take as no time limit, so it has
      // to end here.
      if (left <= 0) {
        r.error = "请求超时";
        return r;
      }
      curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
      curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(left));
    }
    if (p.Context->cancelled) {
      // libcurl leaves progress calls off by default, and without them the flag would not be
      // looked at. The flag must outlive the transfer; Progress only reads it.
      curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
      curl_easy_setopt(c, CURLOPT_XFERINFODATA,
                       const_cast<std::atomic<bool>*>(p.Context->cancelled));
    }
  }
  CURLcode rc = curl_easy_perform(c);
  if (rc != CURLE_OK) {
    // Checked ahead of the general case, whose text would only speak of a failed write. On each
    // failure the part already received is dropped.
    if (sink.tooLarge) {
      r.error = "响应内容过大";
    } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
      r.error = "请求已取消";
    } else {
      // Some failures leave errbuf empty, so the general text of the code stands in.
      r.error = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
    }
    return r;
  }
  r.body = std::move(sink.body);
  return r;
}

}  // namespace kv::curl
