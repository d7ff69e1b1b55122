#pragma once
// Browser and operating-system names read from a User-Agent header, in two readings: the
// detailed one of the address lookup, and the coarse one that a session and the login log keep.

#include <string>
#include <string_view>

namespace kv::ipaddress {

struct UserAgentInfo {
  std::string browser;
  std::string os;
};

// Detailed names: browser "Chrome", "Edge", "Firefox", ...; system "Windows 10", "Mac OS X",
// "Android", ...; empty when unrecognised.
UserAgentInfo ParseUserAgent(std::string_view ua);

// The names a session and the login log keep: system "Windows", "Mac OS", "Linux", "Android" or
// "iOS", browser "Edge", "Chrome", "Firefox", "Safari" or "Opera". Case-sensitive substring
// rules, first match wins; "未知" when none applies.
UserAgentInfo ParseSessionUserAgent(std::string_view ua);

}  // namespace kv::ipaddress
