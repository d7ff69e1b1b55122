// The MariaDB pool against the private server: its limits on open and idle connections, the
// lifetime of a connection, and which lost statements it tries again.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "framework/dal/db.h"
#include "platform/console_log.h"
#include "support/harness.h"

namespace dal = kv::dal;
using namespace std::chrono_literals;

namespace {

dal::ConnOptions TestServer(int port = 0) {
  dal::ConnOptions co;
  co.host = "127.0.0.1";
  co.port = port ? port : kvtest::MysqlPort();
  co.user = "root";
  co.database = kvtest::Env::Get().Database();
  return co;
}

std::int64_t ConnectionId(dal::Executor& ex) { return dal::QueryInt(ex, "SELECT CONNECTION_ID()"); }

// Whether the server still has the connection (asked through the shared handle).
bool OnServer(std::int64_t id) {
  return dal::QueryInt(dal::DB(), "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = ?",
                       dal::Args(id)) > 0;
}

bool Eventually(const std::function<bool()>& cond, std::chrono::milliseconds limit = 5s) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (cond()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return cond();
}

// A clock the test moves by hand.
struct ManualClock {
  std::shared_ptr<std::atomic<std::int64_t>> seconds = std::make_shared<std::atomic<std::int64_t>>(0);
  std::function<std::chrono::steady_clock::time_point()> Fn() const {
    auto s = seconds;
    return [s] { return std::chrono::steady_clock::time_point(std::chrono::hours(1000) + std::chrono::seconds(s->load())); };
  }
  void Advance(std::int64_t by) { *seconds += by; }
};

}  // namespace

TEST(Pool, CallersBeyondMaxOpenWaitForAReleasedConnection) {
  dal::Db pool(TestServer(), {.maxOpen = 2, .maxIdle = 2, .clock = {}});
  dal::Tx a = pool.Begin();
  dal::Tx b = pool.Begin();
  std::int64_t ia = ConnectionId(a);
  ASSERT_NE(ia, ConnectionId(b));

  auto third = std::async(std::launch::async, [&] { return ConnectionId(pool); });
  EXPECT_EQ(third.wait_for(300ms), std::future_status::timeout) << "a third connection was opened";
  a.Commit();
  ASSERT_EQ(third.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(third.get(), ia) << "the waiter gets the released connection";
  b.Rollback();

  // Many callers at once never hold more than the limit between them.
  std::mutex mu;
  std::set<std::int64_t> seen;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 25; ++i) {
        std::int64_t id = ConnectionId(pool);
        std::lock_guard<std::mutex> lock(mu);
        seen.insert(id);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_LE(seen.size(), 2u);
}

// A connection keeps its prepared statements; QueryPreparedAnew prepares its text for the call
// alone and leaves the connection's cached statement of the same text usable.
TEST(Pool, StatementsPreparedAnewLeaveTheCacheUsable) {
  dal::Db pool(TestServer(), {.maxOpen = 1, .maxIdle = 1, .clock = {}});
  auto prepares = [&] {
    return std::stoll(*pool.Query("SHOW SESSION STATUS LIKE 'Com_stmt_prepare'").rows.at(0).at(1));
  };
  const std::string sql = "SELECT ? + 1";
  auto value = [](const dal::ResultSet& rs) { return std::stoll(*rs.rows.at(0).at(0)); };
  EXPECT_EQ(value(pool.Query(sql, dal::Args(std::int64_t{1}))), 2);
  std::int64_t before = prepares();
  EXPECT_EQ(value(pool.Query(sql, dal::Args(std::int64_t{2}))), 3);
  EXPECT_EQ(prepares(), before) << "the cached statement is used again";
  for (std::int64_t i = 0; i < 2; ++i) {
    EXPECT_EQ(value(pool.QueryPreparedAnew(sql, dal::Args(i))), i + 1);
  }
  EXPECT_EQ(prepares(), before + 2) << "each call prepares its statement";
  EXPECT_EQ(value(pool.Query(sql, dal::Args(std::int64_t{5}))), 6);
  EXPECT_EQ(value(pool.Query(sql, dal::Args(std::int64_t{6}))), 7);
  EXPECT_EQ(prepares(), before + 3) << "the cache holds the text again after one prepare";
}

TEST(Pool, ReleasedConnectionsBeyondMaxIdleAreClosed) {
  for (int maxIdle : {0, 1, 2}) {
    dal::Db pool(TestServer(), {.maxOpen = 0, .maxIdle = maxIdle, .clock = {}});
    std::vector<dal::Tx> txs;
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 3; ++i) {
      txs.push_back(pool.Begin());
      ids.push_back(ConnectionId(txs.back()));
    }
    for (auto& tx : txs) tx.Commit();
    // The first `maxIdle` released stay open; the others are closed on the server.
    for (int i = 0; i < 3; ++i) {
      if (i < maxIdle) {
        EXPECT_TRUE(OnServer(ids[i])) << "maxIdle " << maxIdle << ", connection " << i;
      } else {
        EXPECT_TRUE(Eventually([&] { return !OnServer(ids[i]); }))
            << "maxIdle " << maxIdle << ", connection " << i << " still open";
      }
    }
    std::int64_t next = ConnectionId(pool);
    if (maxIdle > 0) {
      EXPECT_EQ(next, ids[0]) << "maxIdle " << maxIdle << ": an idle connection is reused";
    } else {
      EXPECT_EQ(std::count(ids.begin(), ids.end(), next), 0) << "nothing was kept idle";
    }
  }
}

TEST(Pool, ConnectionsLiveOneHour) {
  ManualClock clock;
  dal::Db pool(TestServer(), {.maxOpen = 0, .maxIdle = 2, .maxLifetime = std::chrono::seconds(3600),
                              .clock = clock.Fn()});
  std::int64_t first = ConnectionId(pool);
  clock.Advance(3599);
  EXPECT_EQ(ConnectionId(pool), first) << "younger than an hour: reused";
  clock.Advance(1);
  std::int64_t second = ConnectionId(pool);
  EXPECT_NE(second, first) << "an hour old: not reused";
  EXPECT_TRUE(Eventually([&] { return !OnServer(first); })) << "the expired connection is closed";

  // One that ages past the hour while in use is closed when it comes back.
  dal::Tx tx = pool.Begin();
  std::int64_t held = ConnectionId(tx);
  clock.Advance(3600);
  tx.Commit();
  EXPECT_TRUE(Eventually([&] { return !OnServer(held); }));
  EXPECT_NE(ConnectionId(pool), held);
}

// ---- lost connections --------------------------------------------------------------------------

namespace {

// A TCP relay between the pool and the server that loses connections at chosen moments of the
// client/server protocol: before a statement is prepared, or after its execute has reached the
// server (which then runs it) but before the answer comes back. It also closes every connection
// at once, as a server does with idle ones.
class FaultyLink {
 public:
  enum class Fault { None, AtPrepare, AfterExecute };

  explicit FaultyLink(int upstream) : upstream_(upstream) {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listen_, 16);
    socklen_t len = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }

  ~FaultyLink() {
    stop_ = true;
    DropAll();
    acceptor_.join();
    for (auto& t : pumps_) t.join();
    close(listen_);
  }

  int port() const { return port_; }
  void Arm(Fault f) { fault_ = f; }
  // Statement executions that reached the server.
  int Executes() const { return executes_; }

  void DropAll() {
    std::lock_guard<std::mutex> lock(mu_);
    for (auto [c, s] : live_) {
      shutdown(c, SHUT_RDWR);
      shutdown(s, SHUT_RDWR);
    }
  }

 private:
  static constexpr unsigned char kStmtPrepare = 0x16, kStmtExecute = 0x17;

  void AcceptLoop() {
    while (!stop_) {
      pollfd p{listen_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      int c = accept(listen_, nullptr, nullptr);
      if (c < 0) continue;
      int s = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(upstream_));
      if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(c);
        close(s);
        continue;
      }
      std::lock_guard<std::mutex> lock(mu_);
      live_.push_back({c, s});
      pumps_.emplace_back([this, c, s] { Pump(c, s); });
    }
  }

  // True once for an armed fault.
  bool Take(Fault f) {
    Fault armed = f;
    return fault_.compare_exchange_strong(armed, Fault::None);
  }

  static bool SendAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
      ssize_t w = send(fd, p, n, MSG_NOSIGNAL);
      if (w <= 0) return false;
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }

  // Client packets are relayed whole, so that a command can be looked at before it goes on.
  void Pump(int c, int s) {
    std::string fromClient;
    char buf[65536];
    for (bool open = true; open;) {
      pollfd p[2] = {{c, POLLIN, 0}, {s, POLLIN, 0}};
      if (poll(p, 2, 100) < 0) break;
      if (p[1].revents) {
        ssize_t n = recv(s, buf, sizeof buf, 0);
        if (n <= 0 || !SendAll(c, buf, static_cast<std::size_t>(n))) break;
      }
      if (!p[0].revents) continue;
      ssize_t n = recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      fromClient.append(buf, static_cast<std::size_t>(n));
      while (fromClient.size() >= 4) {
        auto* h = reinterpret_cast<const unsigned char*>(fromClient.data());
        std::size_t len = h[0] | (h[1] << 8) | (h[2] << 16);
        if (fromClient.size() < 4 + len) break;
        bool command = h[3] == 0 && len > 0;
        if (command && h[4] == kStmtPrepare && Take(Fault::AtPrepare)) {
          open = false;  // lost before the server saw the statement
          break;
        }
        if (!SendAll(s, fromClient.data(), 4 + len)) {
          open = false;
          break;
        }
        if (command && h[4] == kStmtExecute) {
          ++executes_;
          if (Take(Fault::AfterExecute)) {
            // The server answers once it has run the statement; the answer never arrives.
            pollfd r{s, POLLIN, 0};
            poll(&r, 1, 5000);
            open = false;
            break;
          }
        }
        fromClient.erase(0, 4 + len);
      }
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      live_.erase(std::remove(live_.begin(), live_.end(), std::pair<int, int>{c, s}), live_.end());
    }
    close(c);
    close(s);
  }

  int upstream_;
  int listen_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<Fault> fault_{Fault::None};
  std::atomic<int> executes_{0};
  std::mutex mu_;
  std::vector<std::pair<int, int>> live_;
  std::vector<std::thread> pumps_;
  std::thread acceptor_;
};

}  // namespace

TEST(Pool, OnlyStatementsThatNeverReachedTheServerAreTriedAgain) {
  auto& env = kvtest::Env::Get();
  env.Sql("DROP TABLE IF EXISTS t_retry; CREATE TABLE t_retry (id BIGINT AUTO_INCREMENT PRIMARY KEY, "
          "v VARCHAR(32) NOT NULL)");
  using Fault = FaultyLink::Fault;
  struct Case {
    const char* name;
    bool warm;      // the insert ran once before, so its prepared statement is cached
    bool dropIdle;  // the server closes the idle connection before the statement
    Fault fault;
    bool query;     // a read instead of the insert
    bool fails;
    int rows;       // rows the statement left
    int executes;   // executions that reached the server
  } cases[] = {
      {"idle connection closed by the server", true, true, Fault::None, false, false, 1, 1},
      {"lost while preparing", false, false, Fault::AtPrepare, false, false, 1, 1},
      {"lost after the insert's execute went out", true, false, Fault::AfterExecute, false, true, 1, 1},
      {"lost after the insert's first execute went out", false, false, Fault::AfterExecute, false, true, 1, 1},
      {"lost after a read's execute went out", false, false, Fault::AfterExecute, true, true, 0, 1},
  };
  kv::console::SetSink([](const std::string&) {});  // the failed statements' log lines
  for (const auto& c : cases) {
    FaultyLink link(kvtest::MysqlPort());
    dal::Db pool(TestServer(link.port()), {.maxOpen = 0, .maxIdle = 2, .clock = {}});
    const std::string mark = std::string("m") + std::to_string(&c - cases);
    const std::string insert = "INSERT INTO t_retry (v) VALUES (?)";
    if (c.warm) pool.Exec(insert, dal::Args("warm"));
    if (c.dropIdle) {
      link.DropAll();
      std::this_thread::sleep_for(100ms);
    }
    int before = link.Executes();
    link.Arm(c.fault);
    bool threw = false;
    try {
      if (c.query) {
        dal::QueryInt(pool, "SELECT COUNT(*) FROM t_retry WHERE v = ?", dal::Args(mark));
      } else {
        pool.Exec(insert, dal::Args(mark));
      }
    } catch (const dal::DbError&) {
      threw = true;
    }
    EXPECT_EQ(threw, c.fails) << c.name;
    EXPECT_EQ(link.Executes() - before, c.executes) << c.name;
    EXPECT_EQ(dal::QueryInt(dal::DB(), "SELECT COUNT(*) FROM t_retry WHERE v = ?", dal::Args(mark)),
              c.rows)
        << c.name;
    // The pool goes on working after the loss.
    EXPECT_EQ(dal::QueryInt(pool, "SELECT 1"), 1) << c.name;
  }
  kv::console::SetSink(nullptr);
}
