#pragma once
// Signed bearer tokens: JSON Web Tokens with HMAC-SHA256 and nothing else.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv::token {

// The claims of a token: the session id and the registered claims of RFC 7519. Absent
// registered claims are left out of the JSON.
struct SysUserClaim {
  std::string Uuid;
  std::string Issuer;
  std::string Subject;
  std::vector<std::string> Audience;
  std::optional<std::int64_t> ExpiresAt;
  std::optional<std::int64_t> NotBefore;
  std::optional<std::int64_t> IssuedAt;
  std::string ID;

  // The payload text: {"uuid":...,"iss":...,...}.
  std::string ToJson() const;
  // The registered claims' time check against now (seconds since 1970): a not-before or
  // issued-at time in the future or an expiry in the past fails.
  bool Valid(std::int64_t now) const;
};

enum class ParseStatus {
  kOk,
  kMalformed,    // not three dot-separated parts, bad base64url or bad JSON
  kNotValidYet,  // not-before time in the future
  kInvalid,      // wrong signature, another algorithm, issued-at in the future, expired
};

struct ParseResult {
  ParseStatus status = ParseStatus::kInvalid;
  SysUserClaim claims;
};

// Signs the claims with HS256. The key must be non-empty; on failure returns nullopt and the
// reason in *error.
std::optional<std::string> SignHS256(const SysUserClaim& claims, const std::string& key,
                                     std::string* error = nullptr);

// Parses and checks a token: its form first, then its times, then that its header names HS256
// and its signature matches the key. An empty key never verifies anything.
ParseResult ParseHS256(const std::string& token, const std::string& key, std::int64_t now);

}  // namespace kv::token
