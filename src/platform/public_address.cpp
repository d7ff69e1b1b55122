/*
 * Works out the wide-area address for the start-up output and words the console line for it.
 * StartPublicAddressTask runs WideAreaAddress on a detached thread; that either builds the address
 * from the domain or has GetPublicIP try the services through Ask, one after the other. The result
 * travels through a TextSlot, the only state the two threads share: Put fills it once and WaitFor
 * picks it up within its limit. WideAreaLine then words the three outcomes: an address, an empty
 * text, or nothing in time.
 */
#include "platform/public_address.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <thread>

#include "platform/text.h"

namespace kv::platform {

namespace {

constexpr std::size_t kBodyLimit = 64;

bool IsIPv4(const std::string& s) {
  in_addr a{};
  return inet_pton(AF_INET, s.c_str(), &a) == 1;
}

bool IsIPv6(const std::string& s) {
  in6_addr a{};
  return inet_pton(AF_INET6, s.c_str(), &a) == 1;
}

// libcurl calls this once per chunk, and a return value other than the chunk's length aborts the
// transfer. With chunks of 40 and 40 bytes, the second call appends 24 and returns 0. As no call
// follows that one, `room` cannot wrap below zero.
std::size_t Collect(char* data, std::size_t size, std::size_t n, void* user) {
  auto* body = static_cast<std::string*>(user);
  std::size_t len = size * n;
  std::size_t room = kBodyLimit - body->size();
  body->append(data, std::min(len, room));
  // Stop reading once the limit is reached; the transfer then ends with a write error that
  // Ask() does not count as a failure.
  return body->size() >= kBodyLimit ? 0 : len;
}

// One service: the trimmed start of the body when it answered 200, else nullopt.
std::optional<std::string> Ask(const std::string& url, std::chrono::milliseconds limit) {
  CURL* c = curl_easy_init();
  if (!c) return std::nullopt;
  std::string body;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  // Requests run on a thread of their own, where libcurl must not use signals for its timeouts.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
  CURLcode rc = curl_easy_perform(c);
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(c);
  // The size check tells the deliberate stop in Collect from any other write error, which still
  // counts as a failure.
  bool cut = rc == CURLE_WRITE_ERROR && body.size() >= kBodyLimit;
  if ((rc != CURLE_OK && !cut) || status != 200) return std::nullopt;
  return utils::TrimAsciiSpace(body);
}

}  // namespace

void TextSlot::Put(std::string text) {
  {
    std::lock_guard<std::mutex> g(m_);
    // The first text stays; a later one is dropped.
    if (text_) return;
    text_ = std::move(text);
  }
  cv_.notify_all();
}

std::optional<std::string> TextSlot::WaitFor(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lk(m_);
  // The predicate covers a text put before the wait began as well as spurious wake-ups.
  if (!cv_.wait_for(lk, limit, [this] { return text_.has_value(); })) return std::nullopt;
  return text_;
}

std::string GetPublicIP(const std::vector<std::string>& urls, std::chrono::milliseconds limit) {
  for (const auto& url : urls) {
    std::optional<std::string> text = Ask(url, limit);
    if (text && (IsIPv4(*text) || IsIPv6(*text))) return *text;
  }
  return "";
}

std::string WideAreaAddress(const std::string& domain, bool ssl, const std::string& listenAddr,
                            const std::vector<std::string>& urls, std::chrono::milliseconds limit) {
  std::string d = utils::TrimAsciiSpace(domain);
  // A prefix test: "localhost:8080" also leads to the lookup.
  if (!d.empty() && d.rfind("localhost", 0) != 0) {
    // With listenAddr ":8080", "example.org" becomes "example.org:8080", while "example.org:443"
    // stays as it is.
    if (d.find(':') == std::string::npos) d += listenAddr;
    return (ssl ? "https://" : "http://") + d;
  }
  std::string ip = GetPublicIP(urls, limit);
  if (ip.empty()) return "";
  // An IPv6 address needs brackets before the port, or the printed address is no usable URL.
  if (ip.find(':') != std::string::npos) ip = "[" + ip + "]";
  return "http://" + ip + listenAddr;
}

void StartPublicAddressTask(std::string domain, bool ssl, std::string listenAddr,
                            std::vector<std::string> urls, std::shared_ptr<TextSlot> slot) {
  try {
    // Everything is captured by value, so the thread may outlive the caller, and its share of the
    // slot keeps that alive.
    std::thread([=] { slot->Put(WideAreaAddress(domain, ssl, listenAddr, urls)); }).detach();
  } catch (const std::system_error&) {
    // Without a thread nobody else would fill the slot, and the waiter would sit out its whole
    // limit.
    slot->Put("");
  }
}

std::string WideAreaLine(const std::optional<std::string>& arrived, const std::string& listenAddr) {
  if (!arrived) {
    return "  • 广域网访问   : http://<公网IP>" + listenAddr + "（获取超时，需公网IP映射到本机）\n";
  }
  if (arrived->empty()) {
    return "  • 广域网访问   : http://<公网IP>" + listenAddr + "（需公网IP映射到本机）\n";
  }
  return "  • 广域网访问   : " + *arrived + "\n";
}

}  // namespace kv::platform
