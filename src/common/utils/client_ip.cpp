/*
 * Works out which address a request came from and returns it in one plain form. RequestClientIP
 * decides from the connection's peer whether the forwarding headers count, and GetClientIP then
 * picks the first usable source. Results pass through Loopback, so the same host reads alike
 * whether it came over IPv4 or IPv6.
 */
#include "common/utils/client_ip.h"

#include <cctype>

#include "common/ip-address/ip.h"
#include "config/config.h"
#include "framework/web/context.h"

namespace kv::utils {

namespace {

// Returns a view into the caller's text, empty when there is nothing but white space.
std::string_view Trim(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  size_t b = s.find_first_not_of(kSpace);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(kSpace);
  return s.substr(b, e - b + 1);
}

std::string Loopback(std::string_view ip) {
  if (ip == "::1") return "127.0.0.1";
  constexpr std::string_view kMapped = "::ffff:";
  if (ip.size() > kMapped.size() && ip.find('.') != std::string_view::npos) {
    std::string lower(ip.substr(0, kMapped.size()));
    for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower == kMapped) return std::string(ip.substr(kMapped.size()));
  }
  return std::string(ip);
}

}  // namespace

std::string GetClientIP(std::string_view remoteAddr, std::string_view forwardedFor,
                        std::string_view realIp) {
  if (!forwardedFor.empty()) {
    // Without a comma, find gives npos and substr takes the whole header.
    std::string_view first = Trim(forwardedFor.substr(0, forwardedFor.find(',')));
    if (!first.empty() && ipaddress::IsIP(first)) return Loopback(first);
  }
  if (!realIp.empty() && ipaddress::IsIP(realIp)) return Loopback(realIp);
  if (remoteAddr.empty()) return "未知IP";
  return Loopback(ExtractIPFromAddr(remoteAddr));
}

std::string RequestClientIP(const web::Context& c) {
  const std::string peer = Loopback(ExtractIPFromAddr(c.RemoteAddr()));
  bool trusted = false;
  for (const auto& proxy : config::Data.server.trustedProxies)
    if (!peer.empty() && Loopback(proxy) == peer) trusted = true;
  // Empty header values make GetClientIP go straight to the connection's address.
  if (!trusted) return GetClientIP(c.RemoteAddr(), "", "");
  return GetClientIP(c.RemoteAddr(), c.Header("X-Forwarded-For"), c.Header("X-Real-IP"));
}

std::string ExtractIPFromAddr(std::string_view addr) {
  // The HTTP server reports the peer without its port; a bare IPv6 text must stay whole.
  if (ipaddress::IsIP(addr)) return std::string(addr);
  // "[::1]:8080" has its bracket at index 4, so the three characters "::1" are returned. Without a
  // closing bracket the last colon decides.
  if (!addr.empty() && addr.front() == '[') {
    size_t close = addr.find(']');
    if (close != std::string_view::npos) return std::string(addr.substr(1, close - 1));
  }
  size_t colon = addr.rfind(':');
  if (colon != std::string_view::npos) return std::string(addr.substr(0, colon));
  return std::string(addr);
}

}  // namespace kv::utils
