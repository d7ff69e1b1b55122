#pragma once
// The service of one record kind: the filtered list, the joined row by id, create, update,
// delete and the batch insert of an import, each change in one transaction.
//
//   service::rsda::RecordKindService<TrainingKind> svc;
//   auto page = svc.List(req, dto::ForList);      // rows + total
//   svc.Create(body);                              // throws dal::DbError; nothing stored then

#include <chrono>
#include <cstddef>
#include <random>
#include <thread>
#include <cstdint>
#include <string>
#include <vector>

#include "app/dto/list_frame.h"
#include "app/service/first_row.h"
#include "app/service/rsda/record_kind.h"
#include "framework/dal/db.h"
#include "framework/dal/where.h"

namespace kv::service::rsda {

// The failure of one row of a batch insert: the database error and the row's place.
struct BatchInsertError : dal::DbError {
  BatchInsertError(const dal::DbError& e, std::size_t at) : dal::DbError(e), index(at) {}
  std::size_t index;
};

template <typename K>
class RecordKindService {
 public:
  using Record = typename K::Record;
  using Wire = typename K::Wire;
  using ListRow = typename K::ListRow;
  using Filter = typename K::Filter;

  explicit RecordKindService(dal::Db& db = dal::DB()) : DB(db) {}

  // The table, and its id column as the queries name it.
  static std::string Table() { return std::string(Record::kTable); }
  static std::string IdColumn() { return K::kPerPerson ? Table() + ".id" : std::string("id"); }

  // The joined source of a per-person kind: the one master record of each row's number.
  static dto::ListOptions Source() {
    dto::ListOptions o;
    if constexpr (K::kPerPerson) {
      o.source = {"SELECT " + Table() + ".*" + K::kPersonSelect,
                  "FROM " + Table() + " " + dto::PersonJoin(Table())};
      o.ownFrom = "FROM " + Table();
    }
    o.idColumn = IdColumn();
    return o;
  }

  // The filter's conditions: text filters (substrings when seachModle is exactly "1"; "%" and
  // "_" match themselves), date ranges with both ends, then the kind's own.
  static dal::Where Conditions(const Filter& f) {
    dal::Where w;
    const bool substring = f.SearchMode == "1";
    for (const auto& t : K::kTextFilters) w.Text(t.column, f.*(t.value), substring);
    for (const auto& d : K::kDateRanges) w.Between(d.column, f.*(d.begin), f.*(d.end));
    K::KindFilters(f, w);
    return w;
  }

  // Filtered, selected and paged as every list (ForList) or export (ForExport).
  dto::ListResult<ListRow> List(const Filter& f, dto::ListPurpose purpose) const {
    return dto::ListRecords<ListRow>(DB, Conditions(f), "ORDER BY " + IdColumn() + " DESC",
                                     f.PageNum, f.PageSize, f.Selections, purpose, Source());
  }

  // The list row with that id; the zero row when none.
  ListRow GetById(std::int64_t id) const {
    dto::ListOptions o = Source();
    std::string select = o.source.Empty() ? "SELECT " + dal::Meta<ListRow>::ColumnList() : o.source.select;
    std::string from = o.source.Empty() ? "FROM `" + Table() + "`" : o.source.from;
    return service::FirstRowOrEmpty<ListRow>(
        DB, select + " " + from + " WHERE " + IdColumn() + " = ? ORDER BY " + IdColumn() + " DESC LIMIT 1",
        dal::Args(id));
  }

  // The name of the first master record (lowest id, resigned ones included) with that number;
  // "" when none. The create and update log titles name the person by it.
  std::string PersonName(const std::string& bid) const {
    try {
      auto names = dal::Pluck(DB, "SELECT name FROM baseinfo WHERE bid = ? ORDER BY id LIMIT 1",
                              dal::Args(bid));
      return names.empty() ? std::string() : names.front();
    } catch (const dal::DbError&) {
      return "";
    }
  }

  // Inserts the wire form (its id assigned by the database); returns the new id.
  std::int64_t Create(Wire w) const {
    return RetryOnDeadlock([&] {
      dal::Tx tx = DB.Begin();
      std::int64_t id = InsertOne(tx, w, KindWrite::Create);
      tx.Commit();
      return id;
    });
  }

  // Inserts every row in order in one transaction; the first failure throws BatchInsertError
  // with its place and nothing is stored. Returns the number stored.
  std::int64_t BatchCreate(std::vector<Wire> rows) const {
    return RetryOnDeadlock([&] {
      dal::Tx tx = DB.Begin();
      for (std::size_t i = 0; i < rows.size(); ++i) {
        try {
          InsertOne(tx, rows[i], KindWrite::Import);
        } catch (const dal::DbError& e) {
          throw BatchInsertError(e, i);
        }
      }
      tx.Commit();
      return static_cast<std::int64_t>(rows.size());
    });
  }

  // Writes the kind's update columns of the row with the body's id, zero values included; an id
  // that matches nothing changes nothing. Returns the body's id.
  template <typename Body>
  std::int64_t Update(const Body& body) const {
    dal::Tx tx = DB.Begin();
    dal::Update(tx, static_cast<const Record&>(body), K::kUpdateColumns);
    K::AfterUpdate(tx, body);
    tx.Commit();
    return body.Id;
  }

  // The log-title labels of the rows with those ids that exist, in the ids' order, joined by ", ".
  std::string Labels(const std::vector<std::int64_t>& ids) const {
    std::string labels;
    for (std::int64_t id : ids) {
      auto row = GetById(id);
      if (row.Id <= 0) continue;
      if (!labels.empty()) labels += ", ";
      labels += K::DeleteLabel(row);
    }
    return labels;
  }

  // Deletes the rows with those ids and their dependent rows; the kind's file work follows the
  // commit. Returns the log labels of the rows, read before they go.
  std::string Delete(const std::vector<std::int64_t>& ids) const {
    std::string labels = Labels(ids);
    dal::Tx tx = DB.Begin();
    std::vector<std::string> leftovers = K::DeleteDependents(tx, ids);
    dal::Params ps;
    std::string in = dal::In("id", ids, ps);
    tx.Exec("DELETE FROM `" + Table() + "` WHERE " + in, ps);
    tx.Commit();
    K::AfterDeleteCommitted(leftovers);
    return labels;
  }

  dal::Db& DB;

 private:
  // Runs the transaction again when the server chose it as a deadlock's victim (it was rolled
  // back whole), at most the kind's number of times, after a random pause that grows with each
  // attempt, so that the victims of one deadlock do not meet again at once.
  template <typename Work>
  static std::int64_t RetryOnDeadlock(Work&& work) {
    constexpr unsigned kErLockDeadlock = 1213;
    for (int attempt = 0;; ++attempt) {
      try {
        return work();
      } catch (const dal::DbError& e) {
        if (e.code != kErLockDeadlock || attempt >= K::kDeadlockRetries) throw;
      }
      thread_local std::minstd_rand random(std::random_device{}());
      std::uniform_int_distribution<int> pause(5, 40 * (attempt + 1));
      std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
    }
  }

  static std::int64_t InsertOne(dal::Tx& tx, Wire& w, KindWrite write) {
    w.Id = 0;
    K::BeforeInsert(tx, w, write);
    std::int64_t id = dal::Insert(tx, static_cast<const Record&>(w));
    K::AfterInsert(tx, w, id, write);
    return id;
  }
};

}  // namespace kv::service::rsda
