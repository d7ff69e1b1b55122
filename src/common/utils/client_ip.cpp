#include "common/utils/client_ip.h"

#include "common/ip-address/ip.h"

namespace kv::utils {

namespace {

std::string_view Trim(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  size_t b = s.find_first_not_of(kSpace);
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(kSpace);
  return s.substr(b, e - b + 1);
}

std::string Loopback(std::string_view ip) { return ip == "::1" ? "127.0.0.1" : std::string(ip); }

}  // namespace

std::string GetClientIP(std::string_view remoteAddr, std::string_view forwardedFor,
                        std::string_view realIp) {
  if (!forwardedFor.empty()) {
    std::string_view first = Trim(forwardedFor.substr(0, forwardedFor.find(',')));
    if (!first.empty() && ipaddress::IsIP(first)) return Loopback(first);
  }
  if (!realIp.empty() && ipaddress::IsIP(realIp)) return Loopback(realIp);
  if (remoteAddr.empty()) return "未知IP";
  return Loopback(ExtractIPFromAddr(remoteAddr));
}

std::string ExtractIPFromAddr(std::string_view addr) {
  // The HTTP server reports the peer without its port; a bare IPv6 text must stay whole.
  if (ipaddress::IsIP(addr)) return std::string(addr);
  if (!addr.empty() && addr.front() == '[') {
    size_t close = addr.find(']');
    if (close != std::string_view::npos) return std::string(addr.substr(1, close - 1));
  }
  size_t colon = addr.rfind(':');
  if (colon != std::string_view::npos) return std::string(addr.substr(0, colon));
  return std::string(addr);
}

}  // namespace kv::utils
