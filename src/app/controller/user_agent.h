#pragma once
// Names the client's operating system and browser from its User-Agent, as stored in a session.

#include <string>
#include <string_view>

namespace kv::controller {

struct UserAgentNames {
  std::string os;
  std::string browser;
};

// Case-sensitive substring rules, first match wins; "未知" when none applies.
UserAgentNames ParseUserAgent(std::string_view userAgent);

}  // namespace kv::controller
