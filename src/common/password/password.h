#pragma once
// Password hashing for stored accounts: bcrypt at cost 10.

#include <string>
#include <string_view>

namespace kv::password {

// bcrypt cost of every stored hash.
inline constexpr int kCost = 10;
// bcrypt reads at most this many bytes; longer passwords are refused rather than cut.
inline constexpr std::size_t kMaxBytes = 72;

// The bcrypt hash ("$2b$10$...") of a password; the empty text when the password is longer than
// 72 bytes, holds a NUL byte, or the system cannot hash.
std::string Generate(std::string_view password);

// Whether a password matches a stored bcrypt hash. A stored text that is no bcrypt hash never
// matches, and neither does a password that Generate would refuse.
bool Verify(std::string_view hash, std::string_view password);

}  // namespace kv::password
