#pragma once
// Browser and operating-system names read from a User-Agent header.

#include <string>
#include <string_view>

namespace kv::ipaddress {

struct UserAgentInfo {
  std::string browser;  // "Chrome", "Edge", "Firefox", ...; empty when unrecognised
  std::string os;       // "Windows 10", "Mac OS X", "Android", ...; empty when unrecognised
};

UserAgentInfo ParseUserAgent(std::string_view ua);

}  // namespace kv::ipaddress
