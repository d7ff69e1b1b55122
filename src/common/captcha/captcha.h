#pragma once
// Picture captcha of four digits. The answers live in a pluggable store; the sign-in uses the
// Redis store (redis_store.h).

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kv::captcha {

// Where the generator keeps the answers between the picture and the login attempt.
class Store {
 public:
  virtual ~Store() = default;
  // Keeps the answer for the id; returns an error text, empty on success.
  virtual std::string Set(const std::string& id, const std::string& answer) = 0;
  // The stored answer, empty when there is none or the store fails. With clear the answer is
  // consumed by this read.
  virtual std::string Get(const std::string& id, bool clear) = 0;
  // The same read, telling a store that cannot be reached (`unavailable` true) from a missing
  // answer. A store without that distinction reports every read as reachable.
  virtual std::string Read(const std::string& id, bool clear, bool& unavailable) {
    unavailable = false;
    return Get(id, clear);
  }
  // Whether Get(id, clear) gives exactly the answer, byte for byte.
  virtual bool Verify(const std::string& id, const std::string& answer, bool clear) {
    std::string stored = Get(id, clear);
    return !stored.empty() && stored == answer;
  }
};

struct DigitSettings {
  int height = 50;
  int width = 120;
  int length = 4;
  double maxSkew = 0.3;  // radians a digit may lean either way
  int dotCount = 2;      // noise circles
};

inline constexpr std::size_t kIdLength = 20;
inline constexpr const char* kDataUrlPrefix = "data:image/png;base64,";
// The answer of the picture and of the sign-in while the answer store cannot be reached.
inline constexpr const char* kUnavailable = "验证码服务暂不可用，请稍后重试";

// A random id of 20 letters and digits; nullopt when the random source fails.
std::optional<std::string> RandomId();
// A random answer of n decimal digits; nullopt when the random source fails.
std::optional<std::string> RandomDigits(int n);
// The PNG picture of the digits drawn with the settings; nullopt when drawing fails.
std::optional<std::string> DrawDigits(const std::string& digits, const DigitSettings& settings);

class Captcha {
 public:
  Captcha(std::shared_ptr<Store> store, DigitSettings settings = {})
      : store_(std::move(store)), settings_(settings) {}

  // A new captcha: (id, "data:image/png;base64,..."), its answer kept in the store. Any failure
  // gives two empty texts; `unavailable` (when given) is set when the store refused the answer.
  std::pair<std::string, std::string> Generate(bool* unavailable = nullptr);

  // The login's check: the stored answer is read (and consumed with clear) and must be
  // non-empty and equal the code once both are trimmed of surrounding white space.
  // `unavailable` (when given) is set when the store could not be reached.
  bool Verify(const std::string& id, const std::string& code, bool clear,
              bool* unavailable = nullptr);

 private:
  std::shared_ptr<Store> store_;
  DigitSettings settings_;
};

}  // namespace kv::captcha
