#pragma once
// The shared database handle: a pool of MariaDB connections, prepared statements with bound
// parameters only, transactions, and the record helpers built on the declarations of record.h.
//
//   auto& db = dal::DB();
//   auto users = dal::Find<SysUser>(db, "WHERE status = ? ORDER BY user_id", dal::Args("0"));
//   dal::Tx tx = db.Begin();
//   std::int64_t id = dal::Insert(tx, role);
//   tx.Exec("DELETE FROM sys_role_menu WHERE role_id = ?", dal::Args(id));
//   tx.Commit();  // a Tx that goes out of scope uncommitted rolls back
//
// Failures throw dal::DbError; a lookup that finds nothing is an empty optional, not an error.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/dal/record.h"

namespace kv::dal {

struct DbError : std::runtime_error {
  DbError(unsigned code, const std::string& msg) : std::runtime_error(msg), code(code) {}
  unsigned code;  // server or client error number, 0 when ours
};

struct ResultSet {
  std::vector<std::string> columns;
  std::vector<std::vector<Cell>> rows;

  std::size_t size() const { return rows.size(); }
  bool empty() const { return rows.empty(); }
  int ColumnIndex(std::string_view name) const;
};

struct ExecResult {
  std::uint64_t affected = 0;
  std::uint64_t insertId = 0;
};

struct ConnOptions {
  std::string host;
  int port = 0;
  std::string user, password, database, charset = "utf8mb4";
  std::string unixSocket;  // used when host is empty
};

class Connection;

// Something statements run on: the pool (each statement on any free connection) or a
// transaction (every statement on its one connection).
class Executor {
 public:
  virtual ~Executor() = default;
  virtual ResultSet Query(std::string_view sql, const Params& params = {},
                          std::source_location where = std::source_location::current()) = 0;
  virtual ExecResult Exec(std::string_view sql, const Params& params = {},
                          std::source_location where = std::source_location::current()) = 0;
};

class Db;

class Tx : public Executor {
 public:
  Tx(Tx&& other) noexcept;
  Tx& operator=(Tx&&) = delete;
  ~Tx() override;
  ResultSet Query(std::string_view sql, const Params& params = {},
                  std::source_location where = std::source_location::current()) override;
  ExecResult Exec(std::string_view sql, const Params& params = {},
                  std::source_location where = std::source_location::current()) override;
  void Commit();
  void Rollback();

 private:
  friend class Db;
  Tx(Db* db, std::unique_ptr<Connection> conn);
  Db* db_;
  std::unique_ptr<Connection> conn_;
};

struct PoolOptions {
  int maxOpen = 0;  // 0: no limit; a caller beyond it waits for a released connection
  int maxIdle = 2;  // released connections beyond it are closed
  std::chrono::seconds maxLifetime{3600};  // an older connection is closed, never reused
  // The pool's clock for connection ages; empty: std::chrono::steady_clock (tests move time).
  std::function<std::chrono::steady_clock::time_point()> clock;
};

class Db : public Executor {
 public:
  Db(ConnOptions conn, PoolOptions pool);
  ~Db() override;
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // Opens one connection and pings it; throws DbError when the server cannot be used.
  void Ping();
  ResultSet Query(std::string_view sql, const Params& params = {},
                  std::source_location where = std::source_location::current()) override;
  ExecResult Exec(std::string_view sql, const Params& params = {},
                  std::source_location where = std::source_location::current()) override;
  // Query with a statement prepared for this call, not the connection's cached one. MariaDB
  // (10.11) reads a covering index of generated columns through the table's rows when the
  // statement ran before later writes to the table: eight times slower on 100,000 rows.
  ResultSet QueryPreparedAnew(std::string_view sql, const Params& params = {},
                              std::source_location where = std::source_location::current());
  // Runs fixed SQL text (several statements allowed) without parameters. Never pass request text.
  void ExecScript(std::string_view sql);
  Tx Begin();

  // Round trips so far (statements sent); for benchmarks and tests.
  std::uint64_t StatementCount() const;

 private:
  friend class Tx;
  std::unique_ptr<Connection> Acquire();
  void Release(std::unique_ptr<Connection> c, bool healthy);
  template <typename Run>
  auto OnConnection(Run&& run);
  std::chrono::steady_clock::time_point Now() const;

  ConnOptions connOpts_;
  PoolOptions poolOpts_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::unique_ptr<Connection>> idle_;
  int open_ = 0;
};

// The handle every service uses; set once by the start-up sequence.
Db& DB();
void SetDB(std::unique_ptr<Db> db);
bool HasDB();

// ---- record helpers -------------------------------------------------------------------------

// Reads row `r` of a result into a record, matching result columns to declared columns by name
// (so joins and aliases fill whatever they name). Columns the record does not declare are skipped.
template <Record T>
void ReadRow(const ResultSet& rs, std::size_t r, T& out) {
  for (std::size_t c = 0; c < rs.columns.size(); ++c) {
    int fi = Meta<T>::ByColumn(rs.columns[c]);
    if (fi < 0) continue;
    Meta<T>::Visit(static_cast<std::size_t>(fi), [&](const auto& f) {
      using M = typename std::remove_cvref_t<decltype(f)>::Member;
      if constexpr (requires(M& m) { Codec<M>::FromCell(rs.rows[r][c], m); }) {
        Codec<M>::FromCell(rs.rows[r][c], out.*(f.member));
      }
    });
  }
}

template <Record T>
std::vector<T> ReadAll(const ResultSet& rs) {
  std::vector<T> out(rs.rows.size());
  for (std::size_t r = 0; r < rs.rows.size(); ++r) ReadRow(rs, r, out[r]);
  return out;
}

// "SELECT <declared columns> FROM <table>"
template <Table T>
std::string SelectSql() {
  return "SELECT " + Meta<T>::ColumnList() + " FROM `" + std::string(T::kTable) + "`";
}

// Records of the table; `rest` is the fixed text after FROM (WHERE, ORDER BY, LIMIT with `?`).
template <Table T>
std::vector<T> Find(Executor& ex, std::string_view rest = {}, const Params& params = {},
                    std::source_location where = std::source_location::current()) {
  std::string sql = SelectSql<T>();
  if (!rest.empty()) sql.append(" ").append(rest);
  return ReadAll<T>(ex.Query(sql, params, where));
}

template <Table T>
std::optional<T> First(Executor& ex, std::string_view rest = {}, const Params& params = {},
                       std::source_location where = std::source_location::current()) {
  std::string sql = SelectSql<T>();
  if (!rest.empty()) sql.append(" ").append(rest);
  sql.append(" LIMIT 1");
  ResultSet rs = ex.Query(sql, params, where);
  if (rs.empty()) return std::nullopt;
  T out{};
  ReadRow(rs, 0, out);
  return out;
}

template <Table T>
std::optional<T> FindById(Executor& ex, const Param& id,
                          std::source_location where = std::source_location::current()) {
  const auto& pk = Meta<T>::Fields()[Meta<T>::PrimaryKey()];
  return First<T>(ex, "WHERE `" + std::string(pk.column) + "` = ?", {id}, where);
}

// A single number (COUNT(*), MAX(...)); 0 for no row or NULL.
std::int64_t QueryInt(Executor& ex, std::string_view sql, const Params& params = {},
                      std::source_location where = std::source_location::current());

// The first column of every row.
std::vector<std::string> Pluck(Executor& ex, std::string_view sql, const Params& params = {},
                               std::source_location where = std::source_location::current());

// Inserts every stored field (an auto field only when set); returns the new id.
template <Table T>
std::int64_t Insert(Executor& ex, const T& r,
                    std::source_location where = std::source_location::current()) {
  std::string cols, marks;
  Params params;
  ForEachField<T>([&](const auto& f) {
    if (f.column.empty() || (f.flags & kNoInsert)) return;
    using M = typename std::remove_cvref_t<decltype(f)>::Member;
    if constexpr (requires(const M& m) { Codec<M>::ToParam(m); }) {
      if ((f.flags & kAuto) && Codec<M>::IsEmpty(r.*(f.member))) return;
      if (!cols.empty()) {
        cols += ',';
        marks += ',';
      }
      cols.append("`").append(f.column).append("`");
      marks += '?';
      params.push_back(Codec<M>::ToParam(r.*(f.member)));
    }
  });
  std::string sql = "INSERT INTO `" + std::string(T::kTable) + "` (" + cols + ") VALUES (" + marks + ")";
  ExecResult res = ex.Exec(sql, params, where);
  return static_cast<std::int64_t>(res.insertId);
}

// Updates the named columns (all stored non-key columns when the list is empty) of the row with
// the record's primary key; returns the number of rows changed. Unknown column names throw.
template <Table T>
std::uint64_t Update(Executor& ex, const T& r, std::span<const std::string_view> columns,
                     std::source_location where = std::source_location::current()) {
  std::string set;
  Params params;
  auto add = [&](const auto& f) {
    using M = typename std::remove_cvref_t<decltype(f)>::Member;
    if constexpr (requires(const M& m) { Codec<M>::ToParam(m); }) {
      if (!set.empty()) set += ',';
      set.append("`").append(f.column).append("`=?");
      params.push_back(Codec<M>::ToParam(r.*(f.member)));
    }
  };
  if (columns.size() == 0) {
    ForEachField<T>([&](const auto& f) {
      if (f.column.empty() || (f.flags & (kPrimaryKey | kNoUpdate))) return;
      add(f);
    });
  } else {
    for (std::string_view c : columns) {
      int fi = Meta<T>::ByColumn(c);
      if (fi < 0) throw DbError(0, "unknown column " + std::string(c));
      Meta<T>::Visit(static_cast<std::size_t>(fi), add);
    }
  }
  int pk = Meta<T>::PrimaryKey();
  Meta<T>::Visit(static_cast<std::size_t>(pk), [&](const auto& f) {
    using M = typename std::remove_cvref_t<decltype(f)>::Member;
    params.push_back(Codec<M>::ToParam(r.*(f.member)));
  });
  std::string sql = "UPDATE `" + std::string(T::kTable) + "` SET " + set + " WHERE `" +
                    std::string(Meta<T>::Fields()[pk].column) + "`=?";
  return ex.Exec(sql, params, where).affected;
}

template <Table T>
std::uint64_t Update(Executor& ex, const T& r, std::initializer_list<std::string_view> columns = {},
                     std::source_location where = std::source_location::current()) {
  return Update(ex, r, std::span<const std::string_view>(columns.begin(), columns.size()), where);
}

// "`column` IN (?,?,...)" with the ids appended to params; "1=0" for an empty list, which
// matches nothing.
template <typename V>
std::string In(std::string_view column, const std::vector<V>& values, Params& params) {
  if (values.empty()) return "1=0";
  std::string s;
  s.append(column).append(" IN (");
  for (std::size_t i = 0; i < values.size(); ++i) {
    s += i ? ",?" : "?";
    params.push_back(ToParam(values[i]));
  }
  s += ')';
  return s;
}

// "LIMIT ? OFFSET ?" parameters for a page; callers skip LIMIT entirely when the page is empty.
struct PageWindow {
  std::int64_t limit = 0;
  std::int64_t offset = 0;
};

}  // namespace kv::dal
