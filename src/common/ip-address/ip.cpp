/*
 * Reduces every accepted address text to one 16-byte form, so that the range tests need to know
 * only two layouts. A dotted IPv4 text and its ::ffff: spelling give the same bytes and therefore
 * the same answer; any other address is judged by its IPv6 prefix.
 */
#include "common/ip-address/ip.h"

#include <arpa/inet.h>

#include <cstring>
#include <string>

namespace kv::ipaddress {

namespace {

bool IsV4Mapped(const IPBytes& b) {
  for (int i = 0; i < 10; ++i) {
    if (b[i] != 0) return false;
  }
  return b[10] == 0xff && b[11] == 0xff;
}

}  // namespace

std::optional<IPBytes> ParseIP(std::string_view text) {
  // inet_pton needs a terminated string; an embedded NUL must not cut the text short.
  if (text.empty() || text.size() > 64 || text.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  std::string s(text);
  IPBytes b{};
  in_addr v4{};
  if (inet_pton(AF_INET, s.c_str(), &v4) == 1) {
    b[10] = b[11] = 0xff;
    std::memcpy(b.data() + 12, &v4, 4);
    return b;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, s.c_str(), &v6) == 1) {
    std::memcpy(b.data(), &v6, 16);
    return b;
  }
  return std::nullopt;
}

bool IsIP(std::string_view text) { return ParseIP(text).has_value(); }

bool IsPrivateIP(std::string_view text) {
  auto ip = ParseIP(text);
  if (!ip) return false;
  const IPBytes& b = *ip;
  if (IsV4Mapped(b)) {
    std::uint8_t a0 = b[12], a1 = b[13];
    return a0 == 10 || a0 == 127 || (a0 == 172 && (a1 & 0xf0) == 16) || (a0 == 192 && a1 == 168) ||
           (a0 == 169 && a1 == 254) || (a0 == 100 && (a1 & 0xc0) == 64) ||
           (a0 == 198 && (a1 & 0xfe) == 18);
  }
  // Only ::1 passes as loopback; the unspecified address :: ends in 0 and fails.
  bool loopback = b[15] == 1;
  for (int i = 0; i < 15 && loopback; ++i) loopback = b[i] == 0;
  return loopback || (b[0] & 0xfe) == 0xfc || (b[0] == 0xfe && (b[1] & 0xc0) == 0x80);
}

}  // namespace kv::ipaddress
