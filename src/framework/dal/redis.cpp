#include "framework/dal/redis.h"

#include <hiredis/hiredis.h>

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

namespace kv::dal {

namespace {
std::unique_ptr<RedisClient> g_redis;
std::atomic<std::uint64_t> g_commands{0};

// False when the server closed the connection while it lay idle (a restarted or killed
// server): a non-blocking look at the socket, no round trip.
bool Alive(const redisContext* c) {
  if (c->err || c->fd < 0) return false;
  char b;
  ssize_t n = ::recv(c->fd, &b, 1, MSG_PEEK | MSG_DONTWAIT);
  return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}
}  // namespace

struct RedisClient::Reply {
  int type = REDIS_REPLY_NIL;
  long long integer = 0;
  std::string str;
  std::vector<Reply> elements;
};

namespace {
// Where Redis sends the invalidation messages of a connection redirected to a RESP2 one.
constexpr const char* kInvalidateChannel = "__redis__:invalidate";
// Above this many cached keys nothing more is stored (after the lapsed ones are swept out).
constexpr std::size_t kMaxCachedKeys = 100000;
}  // namespace

RedisClient::RedisClient(RedisOptions o) : opts_(std::move(o)) {
  if (opts_.poolSize <= 0) opts_.poolSize = 64;
  if (opts_.tracking) invalidations_ = std::thread([this] { RunInvalidations(); });
}

RedisClient::~RedisClient() {
  {
    std::lock_guard<std::mutex> lock(cacheMu_);
    stopping_ = true;
  }
  stopCv_.notify_all();
  if (invalidations_.joinable()) invalidations_.join();
  for (Conn& c : idle_) redisFree(c.ctx);
}

redisContext* RedisClient::Connect() {
  timeval tv{5, 0};
  redisContext* c = redisConnectWithTimeout(opts_.host.c_str(), opts_.port, tv);
  if (!c || c->err) {
    std::string msg = c ? c->errstr : "cannot allocate redis context";
    if (c) redisFree(c);
    throw RedisError("dial tcp " + opts_.host + ":" + std::to_string(opts_.port) + ": " + msg);
  }
  redisSetTimeout(c, tv);
  auto check = [&](redisReply* r) {
    bool bad = !r || r->type == REDIS_REPLY_ERROR;
    std::string msg = !r ? std::string(c->errstr) : (bad ? std::string(r->str, r->len) : "");
    if (r) freeReplyObject(r);
    if (bad) {
      redisFree(c);
      throw RedisError(msg);
    }
  };
  if (!opts_.password.empty()) {
    const char* argv[] = {"AUTH", opts_.password.c_str()};
    size_t lens[] = {4, opts_.password.size()};
    check(static_cast<redisReply*>(redisCommandArgv(c, 2, argv, lens)));
  }
  if (opts_.database != 0) {
    std::string db = std::to_string(opts_.database);
    const char* argv[] = {"SELECT", db.c_str()};
    size_t lens[] = {6, db.size()};
    check(static_cast<redisReply*>(redisCommandArgv(c, 2, argv, lens)));
  }
  return c;
}

RedisClient::Conn RedisClient::Acquire() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    while (!idle_.empty()) {
      Conn c = idle_.front();
      idle_.pop_front();
      if (Alive(c.ctx)) return c;
      // Dropped by the server while idle: closed before anything is sent, so a pool whose
      // server came back reconnects instead of failing once per stale connection.
      redisFree(c.ctx);
      --open_;
    }
    if (open_ < opts_.poolSize) {
      ++open_;
      lock.unlock();
      try {
        return Conn{Connect(), 0};
      } catch (...) {
        lock.lock();
        --open_;
        cv_.notify_one();
        throw;
      }
    }
    cv_.wait(lock);
  }
}

void RedisClient::Release(Conn c, bool healthy) {
  std::lock_guard<std::mutex> lock(mu_);
  if (healthy && !c.ctx->err) {
    idle_.push_back(c);
  } else {
    redisFree(c.ctx);
    --open_;
  }
  cv_.notify_one();
}

namespace {
RedisClient::Reply Convert(redisReply* r);
}

bool RedisClient::Exchange(redisContext* c, const std::vector<std::vector<std::string>>& cmds,
                           std::vector<Reply>& replies) {
  replies.clear();
  for (const auto& argv : cmds) {
    std::vector<const char*> args;
    std::vector<size_t> lens;
    for (const auto& a : argv) {
      args.push_back(a.data());
      lens.push_back(a.size());
    }
    if (redisAppendCommandArgv(c, static_cast<int>(args.size()), args.data(), lens.data()) !=
        REDIS_OK)
      return false;
  }
  for (std::size_t i = 0; i < cmds.size(); ++i) {
    void* r = nullptr;
    if (redisGetReply(c, &r) != REDIS_OK || !r) return false;
    replies.push_back(Convert(static_cast<redisReply*>(r)));
    freeReplyObject(r);
  }
  return true;
}

RedisClient::Reply RedisClient::Command(const std::vector<std::string>& argv) {
  std::vector<Reply> replies;
  for (int attempt = 0;; ++attempt) {
    Conn c = Acquire();
    ++g_commands;
    if (!Exchange(c.ctx, {argv}, replies)) {
      std::string msg = c.ctx->errstr;
      Release(c, false);
      // A pooled connection that the server closed is replaced once.
      if (attempt == 0) continue;
      throw RedisError(msg);
    }
    Release(c, true);
    if (replies[0].type == REDIS_REPLY_ERROR) throw RedisError(replies[0].str);
    return std::move(replies[0]);
  }
}

namespace {
// Runs `drop` when the scope ends, thrown or not: a write that failed half-way may still have
// reached the server.
template <typename F>
struct AtExit {
  F f;
  ~AtExit() { f(); }
};
template <typename F>
AtExit(F) -> AtExit<F>;
}  // namespace

void RedisClient::Forget(const std::vector<std::string>& keys) {
  if (!opts_.tracking) return;
  std::lock_guard<std::mutex> lock(cacheMu_);
  for (const auto& k : keys) cache_.erase(k);
  ++generation_;
}

std::optional<std::string> RedisClient::GetCached(const std::string& key) {
  using Clock = std::chrono::steady_clock;
  if (!opts_.tracking) return Get(key);
  const Clock::time_point now = Clock::now();
  std::uint64_t generation = 0, epoch = 0;
  std::int64_t redirect = 0;
  {
    std::lock_guard<std::mutex> lock(cacheMu_);
    epoch = liveEpoch_;
    if (epoch != 0) {
      auto it = cache_.find(key);
      if (it != cache_.end()) {
        if (it->second.deadline > now) return it->second.value;
        cache_.erase(it);
      }
      generation = generation_;
      redirect = redirectId_;
    }
  }
  if (epoch == 0) return Get(key);

  // One round trip: (tracking for a connection not yet redirected to this subscription,)
  // CLIENT CACHING YES so that the GET is tracked, the GET, and the key's remaining life.
  std::vector<std::vector<std::string>> cmds;
  std::vector<Reply> replies;
  bool tracked = true;
  for (int attempt = 0;; ++attempt) {
    Conn c = Acquire();
    const bool redirecting = c.trackingEpoch != epoch;
    cmds.clear();
    if (redirecting)
      cmds.push_back({"CLIENT", "TRACKING", "ON", "REDIRECT", std::to_string(redirect), "OPTIN"});
    cmds.push_back({"CLIENT", "CACHING", "YES"});
    cmds.push_back({"GET", key});
    cmds.push_back({"PTTL", key});
    ++g_commands;
    if (!Exchange(c.ctx, cmds, replies)) {
      std::string msg = c.ctx->errstr;
      Release(c, false);
      if (attempt == 0) continue;
      throw RedisError(msg);
    }
    // A refused redirect (the subscription just ended) leaves the connection untracked: its
    // answer is good, but not for the cache.
    for (std::size_t i = 0; i + 2 < replies.size(); ++i)
      if (replies[i].type == REDIS_REPLY_ERROR) tracked = false;
    if (redirecting && tracked) c.trackingEpoch = epoch;
    Release(c, true);
    break;
  }
  const Reply& value = replies[replies.size() - 2];
  const Reply& pttl = replies.back();
  if (value.type == REDIS_REPLY_ERROR) throw RedisError(value.str);
  if (value.type == REDIS_REPLY_NIL) return std::nullopt;
  // -2: gone between the two; -1: no expiry. The deadline counts from before the request, so
  // it falls no later than the key's own expiry.
  if (tracked && pttl.type == REDIS_REPLY_INTEGER && pttl.integer != -2) {
    Clock::time_point deadline = pttl.integer < 0
                                     ? Clock::time_point::max()
                                     : now + std::chrono::milliseconds(pttl.integer);
    std::lock_guard<std::mutex> lock(cacheMu_);
    // Stored only when nothing was invalidated or written while the read was on its way and
    // the subscription it was tracked for is still the live one.
    if (generation_ == generation && liveEpoch_ == epoch) {
      if (cache_.size() >= kMaxCachedKeys)
        std::erase_if(cache_, [&](const auto& e) { return e.second.deadline <= now; });
      if (cache_.size() < kMaxCachedKeys) cache_.insert_or_assign(key, Cached{value.str, deadline});
    }
  }
  return value.str;
}

bool RedisClient::CacheLive() const {
  std::lock_guard<std::mutex> lock(cacheMu_);
  return liveEpoch_ != 0;
}

std::int64_t RedisClient::InvalidationClientId() const {
  std::lock_guard<std::mutex> lock(cacheMu_);
  return liveEpoch_ != 0 ? redirectId_ : 0;
}

// Epoch 0 ends the subscription. Either way the cache starts empty: what it held may have
// changed while no invalidation could arrive.
void RedisClient::SetLive(std::uint64_t epoch, std::int64_t clientId) {
  std::lock_guard<std::mutex> lock(cacheMu_);
  liveEpoch_ = epoch;
  redirectId_ = clientId;
  cache_.clear();
  ++generation_;
}

void RedisClient::Invalidate(const Reply& message) {
  // ["message", channel, keys]; keys is null when the server flushed a database.
  if (message.type != REDIS_REPLY_ARRAY || message.elements.size() != 3 ||
      message.elements[0].str != "message")
    return;
  const Reply& keys = message.elements[2];
  std::lock_guard<std::mutex> lock(cacheMu_);
  if (keys.type == REDIS_REPLY_ARRAY) {
    for (const Reply& k : keys.elements) cache_.erase(k.str);
  } else {
    cache_.clear();
  }
  ++generation_;
}

void RedisClient::RunInvalidations() {
  auto pause = std::chrono::milliseconds(50);
  auto stopped = [this] {
    std::lock_guard<std::mutex> lock(cacheMu_);
    return stopping_;
  };
  while (!stopped()) {
    redisContext* c = nullptr;
    std::int64_t id = 0;
    try {
      c = Connect();
      std::vector<Reply> replies;
      if (!Exchange(c, {{"CLIENT", "SETNAME", "kv-invalidations"}, {"CLIENT", "ID"},
                        {"SUBSCRIBE", kInvalidateChannel}},
                    replies) ||
          replies[1].type != REDIS_REPLY_INTEGER || replies[2].type != REDIS_REPLY_ARRAY) {
        throw RedisError(c->err ? c->errstr : "invalidation subscription refused");
      }
      id = replies[1].integer;
    } catch (const std::exception&) {
      if (c) redisFree(c);
      std::unique_lock<std::mutex> lock(cacheMu_);
      stopCv_.wait_for(lock, pause, [this] { return stopping_; });
      pause = std::min(pause * 2, std::chrono::milliseconds(1000));
      continue;
    }
    pause = std::chrono::milliseconds(50);
    SetLive(++lastEpoch_, id);
    // Read until the connection fails; the poll's timeout lets a closing client stop us.
    for (;;) {
      void* r = nullptr;
      bool failed = false;
      while (true) {
        if (redisGetReplyFromReader(c, &r) != REDIS_OK) {
          failed = true;
          break;
        }
        if (!r) break;
        Invalidate(Convert(static_cast<redisReply*>(r)));
        freeReplyObject(r);
      }
      if (failed || stopped()) break;
      pollfd p{c->fd, POLLIN, 0};
      int n = ::poll(&p, 1, 100);
      if (n < 0 && errno != EINTR) break;
      if (n > 0 && redisBufferRead(c) != REDIS_OK) break;
    }
    SetLive(0, 0);
    redisFree(c);
  }
}

namespace {
RedisClient::Reply Convert(redisReply* r) {
  RedisClient::Reply out;
  out.type = r->type;
  out.integer = r->integer;
  if (r->str) out.str.assign(r->str, r->len);
  for (size_t i = 0; i < r->elements; ++i) out.elements.push_back(Convert(r->element[i]));
  return out;
}
}  // namespace

void RedisClient::Ping() { Command({"PING"}); }

std::optional<std::string> RedisClient::Get(const std::string& key) {
  Reply r = Command({"GET", key});
  if (r.type == REDIS_REPLY_NIL) return std::nullopt;
  return r.str;
}

void RedisClient::Set(const std::string& key, const std::string& value, std::int64_t ttl) {
  AtExit drop{[&] { Forget({key}); }};
  if (ttl > 0) {
    Command({"SET", key, value, "EX", std::to_string(ttl)});
  } else {
    Command({"SET", key, value});
  }
}

bool RedisClient::SetIfExists(const std::string& key, const std::string& value, std::int64_t ttl) {
  AtExit drop{[&] { Forget({key}); }};
  Reply r = ttl > 0 ? Command({"SET", key, value, "EX", std::to_string(ttl), "XX"})
                    : Command({"SET", key, value, "XX"});
  return r.type != REDIS_REPLY_NIL;
}

std::optional<std::string> RedisClient::GetDel(const std::string& key) {
  AtExit drop{[&] { Forget({key}); }};
  Reply r = Command({"GETDEL", key});
  if (r.type == REDIS_REPLY_NIL) return std::nullopt;
  return r.str;
}

std::int64_t RedisClient::Incr(const std::string& key) {
  AtExit drop{[&] { Forget({key}); }};
  return Command({"INCR", key}).integer;
}

std::int64_t RedisClient::Decr(const std::string& key) {
  AtExit drop{[&] { Forget({key}); }};
  return Command({"DECR", key}).integer;
}

bool RedisClient::Expire(const std::string& key, std::int64_t ttl) {
  AtExit drop{[&] { Forget({key}); }};
  return Command({"EXPIRE", key, std::to_string(ttl)}).integer == 1;
}

std::int64_t RedisClient::Ttl(const std::string& key) { return Command({"TTL", key}).integer; }

std::int64_t RedisClient::Del(const std::vector<std::string>& keys) {
  if (keys.empty()) return 0;
  AtExit drop{[&] { Forget(keys); }};
  std::vector<std::string> argv{"DEL"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  return Command(argv).integer;
}

bool RedisClient::Exists(const std::string& key) { return Command({"EXISTS", key}).integer > 0; }

std::vector<std::string> RedisClient::Scan(const std::string& pattern) {
  std::vector<std::string> keys;
  std::string cursor = "0";
  do {
    Reply r = Command({"SCAN", cursor, "MATCH", pattern, "COUNT", "1000"});
    if (r.elements.size() != 2) break;
    cursor = r.elements[0].str;
    for (auto& e : r.elements[1].elements) keys.push_back(e.str);
  } while (cursor != "0");
  return keys;
}

std::vector<std::optional<std::string>> RedisClient::MGet(const std::vector<std::string>& keys) {
  std::vector<std::optional<std::string>> out;
  if (keys.empty()) return out;
  std::vector<std::string> argv{"MGET"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  Reply r = Command(argv);
  for (auto& e : r.elements) {
    if (e.type == REDIS_REPLY_NIL) {
      out.emplace_back();
    } else {
      out.emplace_back(e.str);
    }
  }
  return out;
}

std::uint64_t RedisClient::CommandCount() const { return g_commands.load(); }

RedisClient& Redis() {
  if (!g_redis) throw RedisError("redis client not initialised");
  return *g_redis;
}

void SetRedis(std::unique_ptr<RedisClient> r) { g_redis = std::move(r); }

bool HasRedis() { return g_redis != nullptr; }

}  // namespace kv::dal
