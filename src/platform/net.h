#pragma once
// TCP reachability tests.

#include <chrono>
#include <string>

namespace kv::platform {

// True when a TCP connection to host:port succeeds within `limit`; the connection is closed
// at once. The host may be a name, an IPv4 or an IPv6 address (without brackets).
bool CanConnect(const std::string& host, int port, std::chrono::milliseconds limit);

// "host:port", with the host in square brackets when it contains ":".
std::string JoinHostPort(const std::string& host, int port);

}  // namespace kv::platform
