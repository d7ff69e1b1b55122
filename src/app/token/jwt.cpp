/*
 * Builds and checks HS256 tokens. Signing turns the claims into JSON and hands them to libjwt,
 * while checking is done here with OpenSSL's HMAC. A check has two halves: CheckToken works out
 * what depends only on the token text and the key, and ParseHS256 adds the comparison with the
 * current time on each call. The first half is kept in a small memo per thread, and the HMAC
 * context is per thread as well, so neither needs a lock.
 */
#include "app/token/jwt.h"

#include <jwt.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <nlohmann/json.hpp>

#include "common/base64/base64.h"

namespace kv::token {

namespace {

using ordered_json = nlohmann::ordered_json;

struct JwtDeleter {
  void operator()(jwt_t* j) const { jwt_free(j); }
};
using JwtPtr = std::unique_ptr<jwt_t, JwtDeleter>;

std::optional<nlohmann::json> DecodeSegment(const std::string& seg) {
  auto raw = base64::DecodeUrl(seg);
  if (!raw) return std::nullopt;
  // With exceptions switched off, bad JSON comes back as a discarded value. JSON that parses but
  // is not an object, such as [1], is refused too, because the callers look up keys in it.
  auto j = nlohmann::json::parse(*raw, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

// Reads the payload into the claims; false when a known claim has the wrong JSON type.
bool ReadClaims(const nlohmann::json& p, SysUserClaim& c) {
  // An absent or null claim counts as success and leaves out untouched; only a present value of
  // another type fails the payload.
  auto text = [&](const char* key, std::string& out) {
    auto it = p.find(key);
    if (it == p.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  };
  auto time = [&](const char* key, std::optional<std::int64_t>& out) {
    auto it = p.find(key);
    if (it == p.end() || it->is_null()) return true;
    if (!it->is_number()) return false;
    // A fractional time is cut toward zero: 1700.9 becomes 1700.
    out = it->is_number_float() ? static_cast<std::int64_t>(it->get<double>())
                                : it->get<std::int64_t>();
    return true;
  };
  if (!text("uuid", c.Uuid) || !text("iss", c.Issuer) || !text("sub", c.Subject) ||
      !text("jti", c.ID) || !time("exp", c.ExpiresAt) || !time("nbf", c.NotBefore) ||
      !time("iat", c.IssuedAt)) {
    return false;
  }
  // Both forms of aud, one string or an array of strings, end in the same vector; ToJson picks the
  // form from the count.
  if (auto it = p.find("aud"); it != p.end() && !it->is_null()) {
    if (it->is_string()) {
      c.Audience.push_back(it->get<std::string>());
    } else if (it->is_array()) {
      for (const auto& a : *it) {
        if (!a.is_string()) return false;
        c.Audience.push_back(a.get<std::string>());
      }
    } else {
      return false;
    }
  }
  return true;
}

// HMAC-SHA256 with the key schedule done once per thread and key: each token costs only the
// hash of its own bytes.
class PreparedHmac {
 public:
  PreparedHmac() {
    // If the fetch fails, ctx_ stays null and Sign answers nullopt on each call.
    mac_ = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    if (mac_) ctx_ = EVP_MAC_CTX_new(mac_);
  }
  ~PreparedHmac() {
    EVP_MAC_CTX_free(ctx_);
    EVP_MAC_free(mac_);
  }
  // The object owns two raw OpenSSL handles, so a copy would free them twice.
  PreparedHmac(const PreparedHmac&) = delete;
  PreparedHmac& operator=(const PreparedHmac&) = delete;

  // The 32-byte MAC of `data` under `key`; nullopt when the library fails.
  std::optional<std::string> Sign(const std::string& key, std::string_view data) {
    if (!ctx_) return std::nullopt;
    bool ok;
    if (!keyed_ || key != key_) {
      char digest[] = "SHA256";
      OSSL_PARAM params[] = {
          OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
          OSSL_PARAM_construct_end()};
      ok = EVP_MAC_init(ctx_, reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                        params) == 1;
      // keyed_ and key_ change together, so the shorter branch below runs only when the context
      // was set up with this very key.
      keyed_ = ok;
      key_ = ok ? key : std::string();
    } else {
      ok = EVP_MAC_init(ctx_, nullptr, 0, nullptr) == 1;  // same key: restart the hash only
    }
    unsigned char out[EVP_MAX_MD_SIZE];
    std::size_t n = 0;
    if (!ok || EVP_MAC_update(ctx_, reinterpret_cast<const unsigned char*>(data.data()),
                              data.size()) != 1 ||
        EVP_MAC_final(ctx_, out, &n, sizeof out) != 1) {
      // Forces the next call to load the key again instead of restarting a context that has just
      // failed.
      keyed_ = false;
      return std::nullopt;
    }
    return std::string(reinterpret_cast<char*>(out), n);
  }

 private:
  EVP_MAC* mac_ = nullptr;
  EVP_MAC_CTX* ctx_ = nullptr;
  bool keyed_ = false;
  std::string key_;
};

// What a token's text and key always give, whatever the time: its claims and whether its form,
// algorithm and signature hold. Kept for the last few tokens of each thread, so that a client's
// next request costs no decoding, JSON parsing or hashing.
struct Checked {
  bool wellFormed = false;
  bool algOk = false;  // the header names HS256 and there is a key
  bool signatureOk = false;
  SysUserClaim claims;
};

Checked CheckToken(const std::string& token, const std::string& key) {
  Checked c;
  std::size_t d1 = token.find('.');
  std::size_t d2 = d1 == std::string::npos ? d1 : token.find('.', d1 + 1);
  // Exactly two dots are required. In "ab.cd.ef" d1 is 2 and d2 is 5, so the payload is the 2
  // characters from index 3.
  if (d2 == std::string::npos || token.find('.', d2 + 1) != std::string::npos) return c;
  auto header = DecodeSegment(token.substr(0, d1));
  auto payload = DecodeSegment(token.substr(d1 + 1, d2 - d1 - 1));
  if (!header || !payload || !ReadClaims(*payload, c.claims)) return c;
  // A return above this line can leave the claims partly filled, so wellFormed has to be tested
  // before they are used.
  c.wellFormed = true;
  auto alg = header->find("alg");
  if (alg == header->end() || !alg->is_string() || alg->get<std::string>() != "HS256" ||
      key.empty()) {
    return c;
  }
  c.algOk = true;
  auto signature = base64::DecodeUrl(token.substr(d2 + 1));
  thread_local PreparedHmac hmac;
  // The MAC covers the header and payload as received, with the dot between them but not the
  // second one. Encoding the parsed JSON again could give other bytes and another MAC.
  auto want = hmac.Sign(key, std::string_view(token).substr(0, d2));
  // The sizes are compared first because CRYPTO_memcmp reads want->size() bytes from both buffers.
  // Its running time does not depend on where they differ.
  c.signatureOk = signature && want && signature->size() == want->size() &&
                  CRYPTO_memcmp(signature->data(), want->data(), want->size()) == 0;
  return c;
}

class CheckedMemo {
 public:
  // The key is part of the match, so a result found under one key is not used for another. The
  // pointer refers to a slot that a later Keep may overwrite.
  const Checked* Find(const std::string& token, const std::string& key) const {
    for (const auto& e : entries_)
      if (e.filled && e.token == token && e.key == key) return &e.checked;
    return nullptr;
  }
  // Slots are filled in turn: with four entries, the fifth token kept replaces the first, however
  // recently that one was found.
  void Keep(const std::string& token, const std::string& key, const Checked& checked) {
    Entry& e = entries_[next_];
    next_ = (next_ + 1) % kEntries;
    e = Entry{true, token, key, checked};
  }

 private:
  static constexpr std::size_t kEntries = 4;
  struct Entry {
    bool filled = false;
    std::string token, key;
    Checked checked;
  };
  Entry entries_[kEntries];
  std::size_t next_ = 0;
};

}  // namespace

std::string SysUserClaim::ToJson() const {
  ordered_json j;
  j["uuid"] = Uuid;
  if (!Issuer.empty()) j["iss"] = Issuer;
  if (!Subject.empty()) j["sub"] = Subject;
  // A single audience is written as a plain string, several as an array, and none leaves the key
  // out.
  if (Audience.size() == 1) j["aud"] = Audience.front();
  if (Audience.size() > 1) j["aud"] = Audience;
  if (ExpiresAt) j["exp"] = *ExpiresAt;
  if (NotBefore) j["nbf"] = *NotBefore;
  if (IssuedAt) j["iat"] = *IssuedAt;
  if (!ID.empty()) j["jti"] = ID;
  // Invalid UTF-8 in a claim is replaced in the output; the default handler would throw.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The bounds differ: with 100 as the limit, an expiry already fails at now = 100, while issued-at
// and not-before pass at 100 and fail at 99.
bool SysUserClaim::Valid(std::int64_t now) const {
  if (ExpiresAt && now >= *ExpiresAt) return false;
  if (IssuedAt && now < *IssuedAt) return false;
  if (NotBefore && now < *NotBefore) return false;
  return true;
}

std::optional<std::string> SignHS256(const SysUserClaim& claims, const std::string& key,
                                     std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<std::string> {
    if (error) *error = why;
    return std::nullopt;
  };
  // libjwt treats an empty key as "no signature".
  if (key.empty()) return fail("token签名密钥为空");
  jwt_t* raw = nullptr;
  if (jwt_new(&raw) != 0) return fail("token创建失败");
  // From here each return, early or not, frees the libjwt object.
  JwtPtr j(raw);
  if (int rc =
          jwt_set_alg(j.get(), JWT_ALG_HS256, reinterpret_cast<const unsigned char*>(key.data()),
                      static_cast<int>(key.size()));
      rc != 0) {
    return fail(std::string("token签名失败: ") + std::strerror(rc));
  }
  if (int rc = jwt_add_grants_json(j.get(), claims.ToJson().c_str()); rc != 0) {
    return fail(std::string("token签名失败: ") + std::strerror(rc));
  }
  char* out = jwt_encode_str(j.get());
  if (out == nullptr) return fail(std::string("token签名失败: ") + std::strerror(errno));
  // The text is allocated by libjwt, so it is copied and then released with free.
  std::string token(out);
  std::free(out);
  return token;
}

ParseResult ParseHS256(const std::string& token, const std::string& key, std::int64_t now) {
  thread_local CheckedMemo memo;
  const Checked* checked = memo.Find(token, key);
  Checked fresh;
  if (!checked) {
    fresh = CheckToken(token, key);
    // Failed checks are kept as well, so a bad token sent again is not decoded again. The pointer
    // goes to the local copy, which lives until the return.
    memo.Keep(token, key, fresh);
    checked = &fresh;
  }
  ParseResult r;
  if (!checked->wellFormed) {
    r.status = ParseStatus::kMalformed;
    return r;
  }
  // Claims are handed back for each well-formed token, even when the status is not kOk, so callers
  // must test the status first.
  r.claims = checked->claims;
  if (!checked->algOk) {
    r.status = ParseStatus::kInvalid;
  } else if (r.claims.NotBefore && now < *r.claims.NotBefore) {
    r.status = ParseStatus::kNotValidYet;
  } else if (!r.claims.Valid(now) || !checked->signatureOk) {
    r.status = ParseStatus::kInvalid;
  } else {
    r.status = ParseStatus::kOk;
  }
  return r;
}

}  // namespace kv::token
