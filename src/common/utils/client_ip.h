#pragma once
// The client's network address as the request reports it.

#include <string>
#include <string_view>

namespace kv::web {
class Context;
}

namespace kv::utils {

// The client address: the first X-Forwarded-For element (trimmed), else X-Real-IP, else the host
// part of the connection's remote address; "::1" reads "127.0.0.1", an IPv4-mapped IPv6 address
// ("::ffff:10.0.0.1") its IPv4 form, nothing at all "未知IP".
// A forwarded value is used only when it is an IPv4 or IPv6 address; anything else falls through
// to the next source, since it ends up in the logs and in geolocation requests.
std::string GetClientIP(std::string_view remoteAddr, std::string_view forwardedFor,
                        std::string_view realIp);

// The client address of a request: GetClientIP over its connection and forwarding headers,
// where the headers count only when the connection comes from one of `server.trustedProxies`
// (the loopback addresses when the key is absent); from any other peer its own address counts,
// so that nobody writes an address of their choosing into the logs.
std::string RequestClientIP(const web::Context& c);

// The host part of "host", "host:port" or "[v6]:port"; a bare address is its own host part.
std::string ExtractIPFromAddr(std::string_view addr);

}  // namespace kv::utils
