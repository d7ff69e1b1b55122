#pragma once
// The shared Redis client: a pool of hiredis connections (a context is not thread-safe).
// Every command is sent as an argument vector, so keys and values are never interpreted.
//
//   auto& r = dal::Redis();
//   r.Set(rediskey::CaptchaCodeKey + id, answer, 300);
//   std::optional<std::string> a = r.GetDel(rediskey::CaptchaCodeKey + id);

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct redisContext;

namespace kv::dal {

struct RedisError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct RedisOptions {
  std::string host = "127.0.0.1";
  int port = 6379;
  int database = 0;
  std::string password;
  int poolSize = 64;
};

class RedisClient {
 public:
  explicit RedisClient(RedisOptions o);
  ~RedisClient();
  RedisClient(const RedisClient&) = delete;
  RedisClient& operator=(const RedisClient&) = delete;

  void Ping();
  std::optional<std::string> Get(const std::string& key);
  // SET with an expiry in seconds (0: none).
  void Set(const std::string& key, const std::string& value, std::int64_t ttlSeconds);
  // SET ... XX: writes only when the key still exists; true when written.
  bool SetIfExists(const std::string& key, const std::string& value, std::int64_t ttlSeconds);
  // Reads and deletes in one step.
  std::optional<std::string> GetDel(const std::string& key);
  std::int64_t Incr(const std::string& key);
  std::int64_t Decr(const std::string& key);
  bool Expire(const std::string& key, std::int64_t ttlSeconds);
  std::int64_t Ttl(const std::string& key);  // seconds; -2 absent, -1 no expiry
  std::int64_t Del(const std::vector<std::string>& keys);
  bool Exists(const std::string& key);
  // Every key matching the pattern, by SCAN (never KEYS).
  std::vector<std::string> Scan(const std::string& pattern);
  // Values of several keys (nullopt for absent ones).
  std::vector<std::optional<std::string>> MGet(const std::vector<std::string>& keys);

  std::uint64_t CommandCount() const;

 struct Reply;

 private:
  Reply Command(const std::vector<std::string>& argv);
  redisContext* Acquire();
  void Release(redisContext* c, bool healthy);
  redisContext* Connect();

  RedisOptions opts_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<redisContext*> idle_;
  int open_ = 0;
};

RedisClient& Redis();
void SetRedis(std::unique_ptr<RedisClient> r);
bool HasRedis();

}  // namespace kv::dal
