#pragma once
// Reading and classifying IPv4 and IPv6 address texts.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kv::ipaddress {

// 16 bytes; an IPv4 address is held in its IPv4-mapped form (::ffff:a.b.c.d).
using IPBytes = std::array<std::uint8_t, 16>;

// Dotted IPv4 or textual IPv6 (no zone, no brackets, no port); nullopt for anything else.
std::optional<IPBytes> ParseIP(std::string_view text);

// True when ParseIP reads the text.
bool IsIP(std::string_view text);

// Private use (10/8, 172.16/12, 192.168/16, fc00::/7), loopback, link-local unicast
// (169.254/16, fe80::/10), shared address space 100.64/10 or benchmarking 198.18/15.
// A text that is no address is not private.
bool IsPrivateIP(std::string_view text);

}  // namespace kv::ipaddress
