#pragma once
// The shared Redis client: a pool of hiredis connections (a context is not thread-safe).
// Every command is sent as an argument vector, so keys and values are never interpreted.
//
//   auto& r = dal::Redis();
//   r.Set(rediskey::CaptchaCodeKey + id, answer, 300);
//   std::optional<std::string> a = r.GetDel(rediskey::CaptchaCodeKey + id);
//
// With `tracking` set, GetCached answers a key from this process's memory until Redis reports
// that the key changed (server-assisted client-side caching): a connection of its own
// subscribes to the invalidation messages, the pool's connections read cached keys with
// CLIENT TRACKING (OPTIN) redirected to it. A copy never outlives the key's expiry; while the
// invalidation connection is lost the cache is empty and GetCached reads Redis. Every write
// through this client drops its keys from the cache at once.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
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
  // Serve GetCached from memory, kept current by Redis's invalidation messages.
  bool tracking = false;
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
  // GET, answered from memory while Redis has not reported a change of the key and its expiry
  // has not come (see above); a plain GET without `tracking` or while invalidations are lost.
  std::optional<std::string> GetCached(const std::string& key);
  // Whether the invalidation connection is subscribed (GetCached may answer from memory).
  bool CacheLive() const;
  // Redis's client id of the invalidation connection, 0 while there is none.
  std::int64_t InvalidationClientId() const;

  // Round trips to Redis so far (a pipelined cached read counts once, a cache hit not at all).
  std::uint64_t CommandCount() const;

  struct Reply;

 private:
  struct Conn {
    redisContext* ctx = nullptr;
    // The subscription this connection's tracking is redirected to (0: none).
    std::uint64_t trackingEpoch = 0;
  };
  struct Cached {
    std::string value;
    std::chrono::steady_clock::time_point deadline;
  };

  Reply Command(const std::vector<std::string>& argv);
  // Sends the commands in one write and reads every reply; false when the connection failed.
  static bool Exchange(redisContext* c, const std::vector<std::vector<std::string>>& cmds,
                       std::vector<Reply>& replies);
  Conn Acquire();
  void Release(Conn c, bool healthy);
  redisContext* Connect();
  void Forget(const std::vector<std::string>& keys);
  void RunInvalidations();
  void Invalidate(const Reply& message);
  void SetLive(std::uint64_t epoch, std::int64_t clientId);

  RedisOptions opts_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<Conn> idle_;
  int open_ = 0;

  // The cache: guarded by cacheMu_. generation_ moves on every invalidation and local write, so
  // a read in flight across one does not store what it read.
  mutable std::mutex cacheMu_;
  std::unordered_map<std::string, Cached> cache_;
  std::uint64_t generation_ = 0;
  std::uint64_t liveEpoch_ = 0;  // 0 while the invalidation connection is not subscribed
  std::uint64_t lastEpoch_ = 0;
  std::int64_t redirectId_ = 0;
  bool stopping_ = false;
  std::condition_variable stopCv_;
  std::thread invalidations_;
};

RedisClient& Redis();
void SetRedis(std::unique_ptr<RedisClient> r);
bool HasRedis();

}  // namespace kv::dal
