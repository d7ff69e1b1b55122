// The Redis client's tracked cache against the private Redis: a hit costs no round trip, and
// what another connection changes, what expires, what this client writes and everything held
// while the invalidation connection was lost are never answered from memory again.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "config/config.h"
#include "framework/dal/redis.h"
#include "support/harness.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using kv::dal::RedisClient;
using kvtest::OutsideRedis;

bool Eventually(std::chrono::milliseconds limit, const std::function<bool()>& ok) {
  const auto end = Clock::now() + limit;
  for (;;) {
    if (ok()) return true;
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(1ms);
  }
}

std::unique_ptr<RedisClient> TrackingClient() {
  kv::dal::RedisOptions o;
  o.port = kvtest::RedisPort();
  o.tracking = true;
  auto c = std::make_unique<RedisClient>(o);
  EXPECT_TRUE(Eventually(5000ms, [&] { return c->CacheLive(); })) << "never subscribed";
  return c;
}

std::string Key(const std::string& name) {
  kvtest::Env::Get();
  return kv::config::Data.kvsoft.name + ":cache:" + name;
}

// Reads the key into the cache and checks that the next reads are answered from memory. A read
// of the key while it was absent is tracked too, so the message of the SET that brought it back
// may still arrive and drop the first copy.
void Cache(RedisClient& c, const std::string& key, const std::string& value) {
  ASSERT_TRUE(Eventually(1000ms, [&] {
    if (c.GetCached(key).value_or("<nil>") != value) return false;
    const auto before = c.CommandCount();
    return c.GetCached(key).value_or("<nil>") == value && c.CommandCount() == before;
  })) << key << " never cached";
  const auto before = c.CommandCount();
  for (int i = 0; i < 50; ++i) ASSERT_EQ(c.GetCached(key).value_or("<nil>"), value);
  ASSERT_EQ(c.CommandCount(), before) << "a cached key went to Redis";
}

TEST(RedisCache, ChangesFromAnotherConnectionReachTheNextReadWithin100ms) {
  auto c = TrackingClient();
  const std::string key = Key("outside");
  const struct {
    const char* what;
    std::vector<std::string> change;
    const char* expect;  // "<nil>": gone
  } cases[] = {
      {"deleted", {"DEL", key}, "<nil>"},
      {"overwritten", {"SET", key, "w", "EX", "100"}, "w"},
      {"overwritten keeping its expiry", {"SET", key, "w", "KEEPTTL"}, "w"},
      {"appended to", {"APPEND", key, "+"}, "v+"},
      {"expired now", {"PEXPIRE", key, "1"}, "<nil>"},
      {"renamed away", {"RENAME", key, key + ":moved"}, "<nil>"},
  };
  for (const auto& k : cases) {
    OutsideRedis({"SET", key, "v", "EX", "100"});
    Cache(*c, key, "v");
    OutsideRedis(k.change);
    const auto at = Clock::now();
    EXPECT_TRUE(Eventually(100ms, [&] { return c->GetCached(key).value_or("<nil>") == k.expect; }))
        << k.what << ": still " << c->GetCached(key).value_or("<nil>") << " after "
        << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - at).count()
        << " ms";
    OutsideRedis({"DEL", key, key + ":moved"});
  }
}

TEST(RedisCache, ACopyNeverOutlivesItsKeysExpiry) {
  auto c = TrackingClient();
  const std::string key = Key("lapsing");
  OutsideRedis({"SET", key, "v", "PX", "300"});
  const auto set = Clock::now();
  Cache(*c, key, "v");
  // Redis's own expiry messages come when its sampling finds the key, often later than this.
  std::this_thread::sleep_until(set + 301ms);
  EXPECT_FALSE(c->GetCached(key).has_value());
}

TEST(RedisCache, WritesThroughTheClientAreSeenAtOnce) {
  auto c = TrackingClient();
  const std::string key = Key("own");
  const struct {
    const char* what;
    std::function<void()> write;
    const char* expect;
  } cases[] = {
      {"Set", [&] { c->Set(key, "w", 100); }, "w"},
      {"SetIfExists", [&] { c->SetIfExists(key, "w", 100); }, "w"},
      {"Del", [&] { c->Del({key}); }, "<nil>"},
      {"GetDel", [&] { c->GetDel(key); }, "<nil>"},
      {"Expire", [&] { c->Expire(key, 0); }, "<nil>"},
      {"Incr", [&] { c->Set(key, "7", 100), c->Incr(key); }, "8"},
  };
  for (const auto& k : cases) {
    c->Set(key, "v", 100);
    Cache(*c, key, "v");
    k.write();
    // No waiting: the invalidation message may not have arrived yet.
    EXPECT_EQ(c->GetCached(key).value_or("<nil>"), k.expect) << k.what;
  }
  c->Del({key});
}

TEST(RedisCache, LosingTheInvalidationConnectionEmptiesTheCache) {
  auto c = TrackingClient();
  const std::string key = Key("lost");
  OutsideRedis({"SET", key, "v", "EX", "100"});
  Cache(*c, key, "v");
  const std::int64_t id = c->InvalidationClientId();
  ASSERT_GT(id, 0);
  OutsideRedis({"CLIENT", "KILL", "ID", std::to_string(id)});
  // Changed while no invalidation can arrive: the message goes to the killed connection.
  OutsideRedis({"SET", key, "w", "EX", "100"});
  ASSERT_TRUE(Eventually(5000ms, [&] {
    std::int64_t now = c->InvalidationClientId();
    return now != 0 && now != id;
  })) << "never subscribed again";
  EXPECT_EQ(c->GetCached(key).value_or("<nil>"), "w");
  // Back to answering from memory, and to hearing of changes.
  Cache(*c, key, "w");
  OutsideRedis({"DEL", key});
  EXPECT_TRUE(Eventually(100ms, [&] { return !c->GetCached(key).has_value(); }));
}

TEST(RedisCache, AFlushEmptiesTheCache) {
  auto c = TrackingClient();
  const std::string key = Key("flushed");
  OutsideRedis({"SET", key, "v", "EX", "100"});
  Cache(*c, key, "v");
  // Redis reports a flush of any database to every tracking connection as one message without
  // keys; database 15 holds nothing of the tests.
  OutsideRedis({"FLUSHDB"}, 15);
  auto wentToRedis = [&] {
    const auto before = c->CommandCount();
    c->GetCached(key);
    return c->CommandCount() != before;
  };
  EXPECT_TRUE(Eventually(100ms, wentToRedis));
  OutsideRedis({"DEL", key});
}

TEST(RedisCache, WithoutTrackingEveryReadGoesToRedis) {
  kv::dal::RedisOptions o;
  o.port = kvtest::RedisPort();
  RedisClient c(o);
  const std::string key = Key("untracked");
  OutsideRedis({"SET", key, "v", "EX", "100"});
  const auto before = c.CommandCount();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(c.GetCached(key).value_or("<nil>"), "v");
  EXPECT_EQ(c.CommandCount(), before + 3);
  EXPECT_FALSE(c.CacheLive());
  OutsideRedis({"DEL", key});
}

}  // namespace
