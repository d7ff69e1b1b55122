#include "common/password/password.h"

#include <crypt.h>

#include <cstring>
#include <memory>

namespace kv::password {

namespace {

// crypt() takes C strings: a NUL inside the password would silently shorten it.
bool Acceptable(std::string_view password) {
  return password.size() <= kMaxBytes && password.find('\0') == std::string_view::npos;
}

// "$2a$", "$2b$" or "$2y$", two cost digits, "$", 22 salt and 31 hash characters.
bool LooksLikeBcrypt(std::string_view h) {
  if (h.size() != 60 || h[0] != '$' || h[1] != '2' || h[3] != '$' || h[6] != '$') return false;
  if (h[2] != 'a' && h[2] != 'b' && h[2] != 'y') return false;
  if (h[4] < '0' || h[4] > '9' || h[5] < '0' || h[5] > '9') return false;
  for (std::size_t i = 7; i < h.size(); ++i) {
    char c = h[i];
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '/';
    if (!ok) return false;
  }
  return true;
}

bool ConstantTimeEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace

std::string Generate(std::string_view password) {
  if (!Acceptable(password)) return "";
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  // A null random buffer makes libxcrypt draw the salt from the system's random source.
  if (crypt_gensalt_rn("$2b$", kCost, nullptr, 0, salt, sizeof salt) == nullptr) return "";
  auto data = std::make_unique<crypt_data>();
  std::string pw(password);
  const char* out = crypt_r(pw.c_str(), salt, data.get());
  if (out == nullptr || out[0] != '$') return "";
  return out;
}

bool Verify(std::string_view hash, std::string_view password) {
  if (!Acceptable(password) || !LooksLikeBcrypt(hash)) return false;
  auto data = std::make_unique<crypt_data>();
  std::string pw(password), setting(hash);
  const char* out = crypt_r(pw.c_str(), setting.c_str(), data.get());
  if (out == nullptr || out[0] != '$') return false;
  return ConstantTimeEqual(out, hash);
}

}  // namespace kv::password
