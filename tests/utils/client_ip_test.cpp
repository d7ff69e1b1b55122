/*
 * Table-driven checks of how a client address is chosen and how the host is cut from a peer
 * string. GetClientIP gets the peer address, the forwarded list and the real-IP value, and the
 * rows expect them to be tried in the order forwarded, real, peer. ExtractIPFromAddr is tested on
 * its own with hosts that come with a port, in brackets, or bare.
 */
#include "common/utils/client_ip.h"

#include <gtest/gtest.h>

#include <string>

namespace kv::utils {
namespace {

TEST(GetClientIP, ForwardedThenRealThenPeer) {
  struct Case {
    const char* name;
    std::string remote, forwarded, real, want;
  };
  const Case cases[] = {
      {"first forwarded element, trimmed", "10.0.0.9:5000", " 203.0.113.7 , 198.51.100.2",
       "192.0.2.1", "203.0.113.7"},
      {"two forwarded addresses", "", "203.0.113.7, 198.51.100.2", "", "203.0.113.7"},
      {"blank first element falls to X-Real-IP", "10.0.0.9:5000", " ,203.0.113.7", "192.0.2.1",
       "192.0.2.1"},
      {"forwarded ::1 is loopback v4", "", "::1", "", "127.0.0.1"},
      {"forwarded v6", "", "2001:db8::5", "", "2001:db8::5"},
      {"X-Real-IP as it came", "10.0.0.9:5000", "", "192.0.2.1", "192.0.2.1"},
      {"X-Real-IP ::1", "", "", "::1", "127.0.0.1"},
      {"peer v6 loopback with port", "[::1]:53211", "", "", "127.0.0.1"},
      {"peer v4 with port", "192.168.1.20:40000", "", "", "192.168.1.20"},
      {"peer without port", "192.168.1.20", "", "", "192.168.1.20"},
      {"bare v6 loopback peer", "::1", "", "", "127.0.0.1"},
      {"bare v6 peer", "2001:db8::7", "", "", "2001:db8::7"},
      {"peer v6 with port", "[2001:db8::1]:443", "", "", "2001:db8::1"},
      {"nothing at all", "", "", "", "未知IP"},
      // Forwarded values are outside input: only an address is taken from them.
      {"forwarded junk falls to X-Real-IP", "10.0.0.9:5000", "evil<script>", "192.0.2.1",
       "192.0.2.1"},
      {"forwarded and real junk fall to the peer", "10.0.0.9:5000", "1.2.3.4/../x", "a.example",
       "10.0.0.9"},
      {"forwarded with port is no address", "10.0.0.9:1", "203.0.113.7:80", "", "10.0.0.9"},
      {"real with blanks is no address", "10.0.0.9:1", "", " 192.0.2.1", "10.0.0.9"},
      {"url-bound text", "10.0.0.9:1", "1.1.1.1?x=1&y", "", "10.0.0.9"},
      {"junk and no peer", "", "junk", "junk", "未知IP"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetClientIP(c.remote, c.forwarded, c.real), c.want) << c.name;
  }
}

TEST(ExtractIPFromAddr, HostPart) {
  const std::pair<std::string, std::string> cases[] = {
      {"1.2.3.4:80", "1.2.3.4"},
      {"[fe80::1]:8080", "fe80::1"},
      {"host", "host"},
      {"2001:db8::1", "2001:db8::1"},  // the server reports peers without their port
      {"", ""},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(ExtractIPFromAddr(in), want) << in;
}

}  // namespace
}  // namespace kv::utils
