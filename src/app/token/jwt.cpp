#include "app/token/jwt.h"

#include <jwt.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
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
  auto j = nlohmann::json::parse(*raw, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

// Reads the payload into the claims; false when a known claim has the wrong JSON type.
bool ReadClaims(const nlohmann::json& p, SysUserClaim& c) {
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
    out = it->is_number_float() ? static_cast<std::int64_t>(it->get<double>())
                                : it->get<std::int64_t>();
    return true;
  };
  if (!text("uuid", c.Uuid) || !text("iss", c.Issuer) || !text("sub", c.Subject) ||
      !text("jti", c.ID) || !time("exp", c.ExpiresAt) || !time("nbf", c.NotBefore) ||
      !time("iat", c.IssuedAt)) {
    return false;
  }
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

}  // namespace

std::string SysUserClaim::ToJson() const {
  ordered_json j;
  j["uuid"] = Uuid;
  if (!Issuer.empty()) j["iss"] = Issuer;
  if (!Subject.empty()) j["sub"] = Subject;
  if (Audience.size() == 1) j["aud"] = Audience.front();
  if (Audience.size() > 1) j["aud"] = Audience;
  if (ExpiresAt) j["exp"] = *ExpiresAt;
  if (NotBefore) j["nbf"] = *NotBefore;
  if (IssuedAt) j["iat"] = *IssuedAt;
  if (!ID.empty()) j["jti"] = ID;
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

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
  std::string token(out);
  std::free(out);
  return token;
}

ParseResult ParseHS256(const std::string& token, const std::string& key, std::int64_t now) {
  ParseResult r;
  std::size_t d1 = token.find('.');
  std::size_t d2 = d1 == std::string::npos ? d1 : token.find('.', d1 + 1);
  if (d2 == std::string::npos || token.find('.', d2 + 1) != std::string::npos) {
    r.status = ParseStatus::kMalformed;
    return r;
  }
  auto header = DecodeSegment(token.substr(0, d1));
  auto payload = DecodeSegment(token.substr(d1 + 1, d2 - d1 - 1));
  if (!header || !payload || !ReadClaims(*payload, r.claims)) {
    r.status = ParseStatus::kMalformed;
    return r;
  }
  auto alg = header->find("alg");
  if (alg == header->end() || !alg->is_string() || alg->get<std::string>() != "HS256" ||
      key.empty()) {
    r.status = ParseStatus::kInvalid;
    return r;
  }
  bool notYet = r.claims.NotBefore && now < *r.claims.NotBefore;
  bool timesOk = r.claims.Valid(now);

  jwt_t* raw = nullptr;
  int rc = jwt_decode(&raw, token.c_str(), reinterpret_cast<const unsigned char*>(key.data()),
                      static_cast<int>(key.size()));
  JwtPtr j(raw);
  bool signatureOk = rc == 0 && j && jwt_get_alg(j.get()) == JWT_ALG_HS256;

  if (notYet) {
    r.status = ParseStatus::kNotValidYet;
  } else if (!timesOk || !signatureOk) {
    r.status = ParseStatus::kInvalid;
  } else {
    r.status = ParseStatus::kOk;
  }
  return r;
}

}  // namespace kv::token
