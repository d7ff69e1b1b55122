#include "framework/dal/db.h"
#include "framework/dal/failure_text.h"

#include <mysql.h>
#include <errmsg.h>
#include <sys/socket.h>

#include <cerrno>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/console_log.h"

namespace kv::dal {

std::string FailureText(const DbError& e) {
  switch (e.code) {
    case 1146:  // no such table
    case 1049:  // no such database
      return "数据库操作失败：数据表不存在";
    case 1054:  // no such column
    case 1356:  // a view over something gone
      return "数据库操作失败：数据表结构不符";
    case 1040:  // too many connections
    case 1053:  // server shutting down
    case 1927:  // connection killed
    case 2002:  // cannot connect (socket)
    case 2003:  // cannot connect (TCP)
    case 2005:  // unknown host
    case 2006:  // server gone away
    case 2013:  // connection lost during the query
    case 2026:  // TLS failure
    case 2055:  // connection lost at the reading of a result
      return "数据库操作失败：数据库连接中断，请稍后重试";
    case 1205:  // lock wait timeout
    case 1213:  // deadlock
      return "数据库操作失败：数据库繁忙，请稍后重试";
    default:
      return "数据库操作失败";
  }
}

namespace {

std::atomic<std::uint64_t> g_statements{0};
std::unique_ptr<Db> g_db;

struct LibraryInit {
  LibraryInit() { mysql_library_init(0, nullptr, nullptr); }
};

const char* BaseName(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The failed-statement line: place, error, duration, rows and the SQL text with its
// placeholders (never the bound values, which may hold passwords).
void LogFailure(const std::source_location& where, const std::string& error, double ms,
                const std::string& rows, std::string_view sql) {
  char head[64];
  std::snprintf(head, sizeof head, "%.3fms", ms);
  std::string line = std::string(BaseName(where.file_name())) + ":" + std::to_string(where.line()) +
                     " " + error + "\n[" + head + "] [rows:" + rows + "] " + std::string(sql);
  console::Print(line);
}

bool ConnectionLost(unsigned err) {
  return err == CR_SERVER_GONE_ERROR || err == CR_SERVER_LOST || err == CR_CONN_HOST_ERROR ||
         err == 4031 /* ER_CLIENT_INTERACTION_TIMEOUT */;
}

}  // namespace

int ResultSet::ColumnIndex(std::string_view name) const {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == name) return static_cast<int>(i);
  return -1;
}

// One server connection with its prepared statements.
class Connection {
 public:
  Connection(const ConnOptions& o, std::chrono::steady_clock::time_point born) : born_(born) {
    static LibraryInit init;
    mysql_ = mysql_init(nullptr);
    if (!mysql_) throw DbError(0, "mysql_init failed");
    unsigned timeout = 10;
    mysql_optionsv(mysql_, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    mysql_optionsv(mysql_, MYSQL_SET_CHARSET_NAME, o.charset.empty() ? "utf8mb4" : o.charset.c_str());
    if (!o.host.empty()) {
      unsigned proto = MYSQL_PROTOCOL_TCP;
      mysql_optionsv(mysql_, MYSQL_OPT_PROTOCOL, &proto);
    }
    if (!mysql_real_connect(mysql_, o.host.empty() ? nullptr : o.host.c_str(), o.user.c_str(),
                            o.password.c_str(), o.database.empty() ? nullptr : o.database.c_str(),
                            static_cast<unsigned>(o.port),
                            o.host.empty() && !o.unixSocket.empty() ? o.unixSocket.c_str() : nullptr,
                            CLIENT_MULTI_STATEMENTS)) {
      DbError e(mysql_errno(mysql_), Message());
      mysql_close(mysql_);
      mysql_ = nullptr;
      throw e;
    }
  }

  ~Connection() {
    for (auto& [sql, stmt] : stmts_) mysql_stmt_close(stmt);
    if (mysql_) mysql_close(mysql_);
  }

  std::chrono::steady_clock::time_point born() const { return born_; }

  std::string Message() const {
    return "Error " + std::to_string(mysql_errno(mysql_)) + " (" + mysql_sqlstate(mysql_) + "): " +
           mysql_error(mysql_);
  }

  static std::string StmtMessage(MYSQL_STMT* s) {
    return "Error " + std::to_string(mysql_stmt_errno(s)) + " (" + mysql_stmt_sqlstate(s) + "): " +
           mysql_stmt_error(s);
  }

  void Ping() {
    if (mysql_ping(mysql_) != 0) throw DbError(mysql_errno(mysql_), Message());
  }

  // False when the server closed the connection while it lay idle (or sent something unasked,
  // such as its timeout notice before closing). A non-blocking look at the socket, no round trip.
  bool Alive() const {
    int fd = static_cast<int>(mysql_get_socket(mysql_));
    if (fd < 0) return false;
    char b;
    ssize_t n = ::recv(fd, &b, 1, MSG_PEEK | MSG_DONTWAIT);
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
  }

  void Simple(std::string_view sql) {
    ++g_statements;
    executeSent = true;
    if (mysql_real_query(mysql_, sql.data(), sql.size()) != 0)
      throw DbError(mysql_errno(mysql_), Message());
    do {
      MYSQL_RES* r = mysql_store_result(mysql_);
      if (r) mysql_free_result(r);
    } while (mysql_next_result(mysql_) == 0);
    if (mysql_errno(mysql_)) throw DbError(mysql_errno(mysql_), Message());
  }

  // Runs one prepared statement: its parameters bound, executed, and its rows fetched into rs
  // when it yields rows.
  ExecResult Run(std::string_view sql, const Params& params, ResultSet* rs) {
    ++g_statements;
    executeSent = false;
    MYSQL_STMT* stmt = Prepare(sql);
    ParamBuffers buffers;
    BindParams(stmt, params, buffers);
    // From here on the server may have run the statement, whatever the client sees.
    executeSent = true;
    if (mysql_stmt_execute(stmt) != 0) Fail(stmt);

    ExecResult res;
    MYSQL_RES* meta = mysql_stmt_result_metadata(stmt);
    if (!meta) {
      res.affected = mysql_stmt_affected_rows(stmt);
      res.insertId = mysql_stmt_insert_id(stmt);
      return res;
    }
    ResultGuard guard{meta, stmt};
    ResultSet local;
    ResultSet& out = rs ? *rs : local;
    FetchRows(stmt, meta, out);
    res.affected = out.rows.size();
    return res;
  }

  // Closes the cached statement of this text, if any: the next run prepares it again.
  void Forget(std::string_view sql) {
    auto it = stmts_.find(std::string(sql));
    if (it == stmts_.end()) return;
    mysql_stmt_close(it->second);
    stmts_.erase(it);
  }

  bool broken = false;       // the connection was lost: never reused
  bool executeSent = false;  // the last statement's execute went out (it may have run)

 private:
  // What mysql_stmt_bind_param points at: it must live until the execute has gone out.
  struct ParamBuffers {
    std::vector<MYSQL_BIND> binds;
    std::vector<long long> ints;
    std::vector<double> doubles;
    std::vector<unsigned long> lengths;
  };

  // Frees a statement's result (its metadata and its stored rows) on every way out.
  struct ResultGuard {
    MYSQL_RES* meta;
    MYSQL_STMT* stmt;
    ~ResultGuard() {
      mysql_free_result(meta);
      mysql_stmt_free_result(stmt);
    }
  };

  // Binds every parameter by its kind: NULL, a 64-bit integer, a double, else text.
  void BindParams(MYSQL_STMT* stmt, const Params& params, ParamBuffers& b) {
    if (mysql_stmt_param_count(stmt) != params.size()) {
      throw DbError(0, "sql: expected " + std::to_string(mysql_stmt_param_count(stmt)) +
                           " arguments, got " + std::to_string(params.size()));
    }
    b.binds.resize(params.size());
    b.ints.resize(params.size());
    b.doubles.resize(params.size());
    b.lengths.resize(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
      MYSQL_BIND& bind = b.binds[i];
      std::memset(&bind, 0, sizeof bind);
      const Param& p = params[i];
      if (std::holds_alternative<std::nullptr_t>(p)) {
        bind.buffer_type = MYSQL_TYPE_NULL;
      } else if (auto iv = std::get_if<std::int64_t>(&p)) {
        b.ints[i] = *iv;
        bind.buffer_type = MYSQL_TYPE_LONGLONG;
        bind.buffer = &b.ints[i];
      } else if (auto dv = std::get_if<double>(&p)) {
        b.doubles[i] = *dv;
        bind.buffer_type = MYSQL_TYPE_DOUBLE;
        bind.buffer = &b.doubles[i];
      } else {
        const std::string& text = std::get<std::string>(p);
        bind.buffer_type = MYSQL_TYPE_STRING;
        bind.buffer = const_cast<char*>(text.data());
        bind.buffer_length = text.size();
        b.lengths[i] = text.size();
        bind.length = &b.lengths[i];
      }
    }
    if (!b.binds.empty() && mysql_stmt_bind_param(stmt, b.binds.data()) != 0) Fail(stmt);
  }

  // Stores an executed statement's rows and reads them as texts (NULL: no cell) into `out`.
  // Buffers are sized by the longest value of each column (at most 1 MB); a longer value is
  // fetched again whole.
  void FetchRows(MYSQL_STMT* stmt, MYSQL_RES* meta, ResultSet& out) {
    if (mysql_stmt_store_result(stmt) != 0) Fail(stmt);
    unsigned ncols = mysql_num_fields(meta);
    MYSQL_FIELD* fields = mysql_fetch_fields(meta);
    out.columns.clear();
    out.rows.clear();
    for (unsigned c = 0; c < ncols; ++c) out.columns.emplace_back(fields[c].name);

    std::vector<MYSQL_BIND> rb(ncols);
    std::vector<std::string> bufs(ncols);
    std::vector<unsigned long> lens(ncols);
    std::vector<my_bool> nulls(ncols), errs(ncols);
    for (unsigned c = 0; c < ncols; ++c) {
      std::memset(&rb[c], 0, sizeof(MYSQL_BIND));
      std::size_t cap = std::max<std::size_t>(fields[c].max_length + 1, 64);
      if (cap > (1u << 20)) cap = 1u << 20;
      bufs[c].resize(cap);
      rb[c].buffer_type = MYSQL_TYPE_STRING;
      rb[c].buffer = bufs[c].data();
      rb[c].buffer_length = cap;
      rb[c].length = &lens[c];
      rb[c].is_null = &nulls[c];
      rb[c].error = &errs[c];
    }
    if (mysql_stmt_bind_result(stmt, rb.data()) != 0) Fail(stmt);
    out.rows.reserve(mysql_stmt_num_rows(stmt));
    for (;;) {
      int rc = mysql_stmt_fetch(stmt);
      if (rc == MYSQL_NO_DATA) break;
      if (rc == 1) Fail(stmt);
      std::vector<Cell> row(ncols);
      for (unsigned c = 0; c < ncols; ++c) {
        if (nulls[c]) continue;
        if (lens[c] > rb[c].buffer_length) {
          row[c] = FetchWhole(stmt, c, lens[c]);
        } else {
          row[c] = std::string(bufs[c].data(), lens[c]);
        }
      }
      out.rows.push_back(std::move(row));
    }
  }

  // A value longer than its column's buffer, fetched again into one of its own length.
  std::string FetchWhole(MYSQL_STMT* stmt, unsigned column, unsigned long length) {
    std::string big(length, '\0');
    MYSQL_BIND one;
    std::memset(&one, 0, sizeof one);
    one.buffer_type = MYSQL_TYPE_STRING;
    one.buffer = big.data();
    one.buffer_length = big.size();
    unsigned long l = 0;
    one.length = &l;
    if (mysql_stmt_fetch_column(stmt, &one, column, 0) != 0) Fail(stmt);
    return big;
  }

  MYSQL_STMT* Prepare(std::string_view sql) {
    std::string key(sql);
    auto it = stmts_.find(key);
    if (it != stmts_.end()) return it->second;
    if (stmts_.size() >= 256) {
      for (auto& [s, st] : stmts_) mysql_stmt_close(st);
      stmts_.clear();
    }
    MYSQL_STMT* stmt = mysql_stmt_init(mysql_);
    if (!stmt) throw DbError(mysql_errno(mysql_), Message());
    my_bool update = 1;
    mysql_stmt_attr_set(stmt, STMT_ATTR_UPDATE_MAX_LENGTH, &update);
    if (mysql_stmt_prepare(stmt, sql.data(), sql.size()) != 0) {
      DbError e(mysql_stmt_errno(stmt), StmtMessage(stmt));
      mysql_stmt_close(stmt);
      if (ConnectionLost(e.code)) broken = true;
      throw e;
    }
    stmts_.emplace(std::move(key), stmt);
    return stmt;
  }

  [[noreturn]] void Fail(MYSQL_STMT* stmt) {
    DbError e(mysql_stmt_errno(stmt), StmtMessage(stmt));
    if (ConnectionLost(e.code)) broken = true;
    // A statement in an unknown state is not reused.
    for (auto it = stmts_.begin(); it != stmts_.end(); ++it) {
      if (it->second == stmt) {
        mysql_stmt_close(stmt);
        stmts_.erase(it);
        break;
      }
    }
    throw e;
  }

  MYSQL* mysql_ = nullptr;
  std::unordered_map<std::string, MYSQL_STMT*> stmts_;
  std::chrono::steady_clock::time_point born_;
};

namespace {

// A statement is tried once more, on another connection, only when its connection was lost
// before its execute went out (while preparing it): one whose execute was sent may have run on
// the server, and an insert must not run twice.
bool RetryOnFreshConnection(const Connection& c, int attempt) {
  return attempt == 0 && c.broken && !c.executeSent;
}

template <typename F>
auto Timed(std::string_view sql, const std::source_location& where, F&& f) {
  auto start = std::chrono::steady_clock::now();
  try {
    return f();
  } catch (const DbError& e) {
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    LogFailure(where, e.what(), ms, "-", sql);
    throw;
  }
}

}  // namespace

// ---- pool ------------------------------------------------------------------------------------

Db::Db(ConnOptions conn, PoolOptions pool) : connOpts_(std::move(conn)), poolOpts_(pool) {}

Db::~Db() = default;

std::chrono::steady_clock::time_point Db::Now() const {
  return poolOpts_.clock ? poolOpts_.clock() : std::chrono::steady_clock::now();
}

std::unique_ptr<Connection> Db::Acquire() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    while (!idle_.empty()) {
      std::unique_ptr<Connection> c = std::move(idle_.front());
      idle_.pop_front();
      // Expired, or dropped by the server while idle: closed here, before anything is sent.
      if (Now() - c->born() < poolOpts_.maxLifetime && c->Alive()) return c;
      --open_;
    }
    if (poolOpts_.maxOpen <= 0 || open_ < poolOpts_.maxOpen) {
      ++open_;
      lock.unlock();
      try {
        return std::make_unique<Connection>(connOpts_, Now());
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

void Db::Release(std::unique_ptr<Connection> c, bool healthy) {
  std::lock_guard<std::mutex> lock(mu_);
  bool keep = healthy && !c->broken && Now() - c->born() < poolOpts_.maxLifetime &&
              static_cast<int>(idle_.size()) < std::max(poolOpts_.maxIdle, 0);
  if (keep) {
    idle_.push_back(std::move(c));
  } else {
    --open_;
    c.reset();
  }
  cv_.notify_one();
}

void Db::Ping() {
  auto c = Acquire();
  try {
    c->Ping();
  } catch (...) {
    Release(std::move(c), false);
    throw;
  }
  Release(std::move(c), true);
}

// Runs `run` on a pooled connection; a statement that never reached the server is tried again
// on a fresh connection (RetryOnFreshConnection).
template <typename Run>
auto Db::OnConnection(Run&& run) {
  for (int attempt = 0;; ++attempt) {
    auto c = Acquire();
    try {
      auto result = run(*c);
      Release(std::move(c), true);
      return result;
    } catch (const DbError& e) {
      bool retry = RetryOnFreshConnection(*c, attempt), lost = c->broken;
      Release(std::move(c), !lost);
      if (!retry) throw;
    }
  }
}

ResultSet Db::Query(std::string_view sql, const Params& params, std::source_location where) {
  return Timed(sql, where, [&] {
    return OnConnection([&](Connection& c) {
      ResultSet rs;
      c.Run(sql, params, &rs);
      return rs;
    });
  });
}

ResultSet Db::QueryPreparedAnew(std::string_view sql, const Params& params,
                                std::source_location where) {
  return Timed(sql, where, [&] {
    return OnConnection([&](Connection& c) {
      c.Forget(sql);
      ResultSet rs;
      c.Run(sql, params, &rs);
      c.Forget(sql);
      return rs;
    });
  });
}

ExecResult Db::Exec(std::string_view sql, const Params& params, std::source_location where) {
  return Timed(sql, where, [&] {
    return OnConnection([&](Connection& c) { return c.Run(sql, params, nullptr); });
  });
}

void Db::ExecScript(std::string_view sql) {
  auto c = Acquire();
  try {
    c->Simple(sql);
  } catch (...) {
    Release(std::move(c), false);
    throw;
  }
  Release(std::move(c), true);
}

Tx Db::Begin() {
  auto c = Acquire();
  try {
    c->Simple("START TRANSACTION");
  } catch (...) {
    bool lost = c->broken;
    Release(std::move(c), !lost);
    // A dropped idle connection: one more try on a fresh one.
    c = Acquire();
    c->Simple("START TRANSACTION");
  }
  return Tx(this, std::move(c));
}

std::uint64_t Db::StatementCount() const { return g_statements.load(); }

// ---- transactions ----------------------------------------------------------------------------

Tx::Tx(Db* db, std::unique_ptr<Connection> conn) : db_(db), conn_(std::move(conn)) {}

Tx::Tx(Tx&& other) noexcept : db_(other.db_), conn_(std::move(other.conn_)) {}

Tx::~Tx() {
  if (conn_) Rollback();
}

ResultSet Tx::Query(std::string_view sql, const Params& params, std::source_location where) {
  if (!conn_) throw DbError(0, "sql: transaction has already been committed or rolled back");
  return Timed(sql, where, [&] {
    ResultSet rs;
    conn_->Run(sql, params, &rs);
    return rs;
  });
}

ExecResult Tx::Exec(std::string_view sql, const Params& params, std::source_location where) {
  if (!conn_) throw DbError(0, "sql: transaction has already been committed or rolled back");
  return Timed(sql, where, [&] { return conn_->Run(sql, params, nullptr); });
}

void Tx::Commit() {
  if (!conn_) throw DbError(0, "sql: transaction has already been committed or rolled back");
  try {
    conn_->Simple("COMMIT");
  } catch (...) {
    db_->Release(std::move(conn_), false);
    throw;
  }
  db_->Release(std::move(conn_), true);
}

void Tx::Rollback() {
  if (!conn_) return;
  bool ok = true;
  try {
    conn_->Simple("ROLLBACK");
  } catch (...) {
    ok = false;
  }
  db_->Release(std::move(conn_), ok);
}

// ---- helpers ---------------------------------------------------------------------------------

std::int64_t QueryInt(Executor& ex, std::string_view sql, const Params& params,
                      std::source_location where) {
  ResultSet rs = ex.Query(sql, params, where);
  if (rs.empty() || rs.rows[0].empty() || !rs.rows[0][0]) return 0;
  bool ok;
  std::int64_t v = ParseInt(*rs.rows[0][0], ok);
  if (!ok) v = static_cast<std::int64_t>(std::strtod(rs.rows[0][0]->c_str(), nullptr));
  return v;
}

std::vector<std::string> Pluck(Executor& ex, std::string_view sql, const Params& params,
                               std::source_location where) {
  ResultSet rs = ex.Query(sql, params, where);
  std::vector<std::string> out;
  out.reserve(rs.size());
  for (auto& row : rs.rows) out.push_back(row.empty() || !row[0] ? std::string() : *row[0]);
  return out;
}

Db& DB() {
  if (!g_db) throw DbError(0, "database handle not initialised");
  return *g_db;
}

void SetDB(std::unique_ptr<Db> db) { g_db = std::move(db); }

bool HasDB() { return g_db != nullptr; }

}  // namespace kv::dal
