#pragma once
// The client's network address as the request reports it.

#include <string>
#include <string_view>

namespace kv::utils {

// The client address: the first X-Forwarded-For element (trimmed), else X-Real-IP, else the host
// part of the connection's remote address; "::1" reads "127.0.0.1", nothing at all "未知IP".
// A forwarded value is used only when it is an IPv4 or IPv6 address; anything else falls through
// to the next source, since it ends up in the logs and in geolocation requests.
std::string GetClientIP(std::string_view remoteAddr, std::string_view forwardedFor,
                        std::string_view realIp);

// The host part of "host", "host:port" or "[v6]:port"; a bare address is its own host part.
std::string ExtractIPFromAddr(std::string_view addr);

}  // namespace kv::utils
