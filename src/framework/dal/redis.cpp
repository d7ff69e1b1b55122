/*
 * Runs Redis commands over a bounded pool of hiredis connections shared between threads. Each
 * command borrows a connection, sends its arguments, copies the reply into an owned structure and
 * hands the connection back before the result is interpreted. A mutex guards the idle list and the
 * count of open connections, and a condition variable wakes callers waiting for a free slot. The
 * typed operations only build argument lists and read the copied reply. A process-wide client has
 * to be installed before it is first asked for.
 */
#include "framework/dal/redis.h"

#include <hiredis/hiredis.h>

#include <sys/socket.h>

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
  // MSG_PEEK leaves any bytes in place. A result of 0 means the peer closed; a positive one means
  // unread data, which would be taken for the answer to the next command, so both count as not
  // alive.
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

RedisClient::RedisClient(RedisOptions o) : opts_(std::move(o)) {
  // With a limit of zero, Acquire could never open a connection and would wait forever.
  if (opts_.poolSize <= 0) opts_.poolSize = 64;
}

// Closes idle connections only, so no command may still be running when the client is destroyed.
RedisClient::~RedisClient() {
  for (redisContext* c : idle_) redisFree(c);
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
  // Frees the reply in every case and the context on failure, copying the error text first because
  // it lives inside them.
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

// The open count covers idle, borrowed and connecting contexts, and never exceeds the pool size.
// Every context returned here must go back through Release exactly once.
redisContext* RedisClient::Acquire() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    while (!idle_.empty()) {
      redisContext* c = idle_.front();
      idle_.pop_front();
      if (Alive(c)) return c;
      // Dropped by the server while idle: closed before anything is sent, so a pool whose
      // server came back reconnects instead of failing once per stale connection.
      redisFree(c);
      --open_;
    }
    if (open_ < opts_.poolSize) {
      // The slot is reserved before unlocking, so other threads can't exceed the limit while this
      // one connects, and a slow connect doesn't block the pool.
      ++open_;
      lock.unlock();
      try {
        return Connect();
      } catch (...) {
        lock.lock();
        --open_;
        // The reserved slot is free again, so a waiter may try to connect in its turn.
        cv_.notify_one();
        throw;
      }
    }
    cv_.wait(lock);
  }
}

void RedisClient::Release(redisContext* c, bool healthy) {
  std::lock_guard<std::mutex> lock(mu_);
  if (healthy && !c->err) {
    idle_.push_back(c);
  } else {
    redisFree(c);
    --open_;
  }
  // Also needed after a close: the waiter finds no idle connection but can open one in the freed
  // slot.
  cv_.notify_one();
}

namespace {
RedisClient::Reply Convert(redisReply* r);
}

RedisClient::Reply RedisClient::Command(const std::vector<std::string>& argv) {
  std::vector<const char*> args;
  std::vector<size_t> lens;
  for (const auto& a : argv) {
    args.push_back(a.data());
    // Explicit lengths let keys and values contain spaces or zero bytes.
    lens.push_back(a.size());
  }
  for (int attempt = 0;; ++attempt) {
    redisContext* c = Acquire();
    ++g_commands;
    auto* r = static_cast<redisReply*>(
        redisCommandArgv(c, static_cast<int>(args.size()), args.data(), lens.data()));
    if (!r) {
      // The text is copied first, since releasing an unhealthy connection frees the context that
      // holds it.
      std::string msg = c->errstr;
      Release(c, false);
      // A pooled connection that the server closed is replaced once.
      if (attempt == 0) continue;
      throw RedisError(msg);
    }
    Reply out = Convert(r);
    freeReplyObject(r);
    Release(c, true);
    // An error reply leaves the connection usable, so it was returned as healthy, and the command
    // is not repeated.
    if (out.type == REDIS_REPLY_ERROR) throw RedisError(out.str);
    return out;
  }
}

namespace {
RedisClient::Reply Convert(redisReply* r) {
  RedisClient::Reply out;
  out.type = r->type;
  out.integer = r->integer;
  if (r->str) out.str.assign(r->str, r->len);
  // Recursion copies nested arrays, such as the key list inside a SCAN reply, so nothing points
  // into the hiredis reply once it is freed.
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
  if (ttl > 0) {
    Command({"SET", key, value, "EX", std::to_string(ttl)});
  } else {
    // A plain SET also removes any expiry the key had.
    Command({"SET", key, value});
  }
}

bool RedisClient::SetIfExists(const std::string& key, const std::string& value, std::int64_t ttl) {
  // XX makes the server write only when the key already exists; otherwise it answers nil, which
  // becomes false.
  Reply r = ttl > 0 ? Command({"SET", key, value, "EX", std::to_string(ttl), "XX"})
                    : Command({"SET", key, value, "XX"});
  return r.type != REDIS_REPLY_NIL;
}

std::optional<std::string> RedisClient::GetDel(const std::string& key) {
  Reply r = Command({"GETDEL", key});
  if (r.type == REDIS_REPLY_NIL) return std::nullopt;
  return r.str;
}

std::int64_t RedisClient::Incr(const std::string& key) { return Command({"INCR", key}).integer; }

std::int64_t RedisClient::Decr(const std::string& key) { return Command({"DECR", key}).integer; }

bool RedisClient::Expire(const std::string& key, std::int64_t ttl) {
  return Command({"EXPIRE", key, std::to_string(ttl)}).integer == 1;
}

// Redis answers -1 for a key without expiry and -2 for a missing key.
std::int64_t RedisClient::Ttl(const std::string& key) { return Command({"TTL", key}).integer; }

std::int64_t RedisClient::Del(const std::vector<std::string>& keys) {
  // Redis rejects DEL without keys, so an empty list is answered here.
  if (keys.empty()) return 0;
  std::vector<std::string> argv{"DEL"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  return Command(argv).integer;
}

bool RedisClient::Exists(const std::string& key) { return Command({"EXISTS", key}).integer > 0; }

// Iterates until the server returns cursor "0"; a page may be empty before that. SCAN can report a
// key more than once, so the result may hold duplicates.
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
      // A missing key keeps its place as an empty optional, so results line up with the keys by
      // index.
      out.emplace_back();
    } else {
      out.emplace_back(e.str);
    }
  }
  return out;
}

// Counts attempts across all clients in the process, so a retried command counts twice; AUTH and
// SELECT are not included.
std::uint64_t RedisClient::CommandCount() const { return g_commands.load(); }

RedisClient& Redis() {
  if (!g_redis) throw RedisError("redis client not initialised");
  return *g_redis;
}

// Destroys the previous client, so references obtained from Redis() must no longer be in use.
void SetRedis(std::unique_ptr<RedisClient> r) { g_redis = std::move(r); }

bool HasRedis() { return g_redis != nullptr; }

}  // namespace kv::dal
