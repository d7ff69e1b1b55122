#pragma once
// The one frame of every filtered list and export: the filters, the `selections` rule and the
// page, over a declared table or a joined source.
//
//   auto [rows, total] = dto::ListRecords<SysRole>(db, where, "ORDER BY role_sort", req, dto::ForList);
//
//   dto::ListOptions o;                          // a joined list: fixed SELECT and FROM texts
//   o.source = {"SELECT c.*, bi.name", "FROM contracts c " + dto::PersonJoin("c")};
//   o.idColumn = "c.id";
//   auto page = dto::ListRecords<ContractRow>(db, where, "ORDER BY c.id", n, size, sel, dto::ForList, o);

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/dto/page_request.h"
#include "framework/dal/db.h"
#include "framework/dal/where.h"

namespace kv::dto {

enum ListPurpose { ForList, ForExport };

template <dal::Record T>
struct ListResult {
  std::vector<T> rows;
  std::int64_t total = 0;
};

// Where the rows come from when they are not one declared table: the SELECT list ("SELECT a.*,
// b.name AS name") and the FROM part with its joins ("FROM a LEFT JOIN b ON ..."). Both are fixed
// text of the service, never request text. Result columns fill the record by column name.
struct ListSource {
  std::string select;
  std::string from;
  bool Empty() const { return select.empty(); }
};

struct ListOptions {
  ListSource source;      // empty: the record's own table
  std::string idColumn;   // the column that `selections` ids name; empty: the primary key
  // The log and notice lists: an id selection (or a text that names no id) answers its rows
  // unpaged with total 0, the other selections as usual.
  bool idSelectionTotalZero = false;
  // The contract renewal and termination lists: the list pages under every selection, an id list
  // too; with selectionTotalIsRows a selection other than empty or "all" reports the number of
  // rows returned as its total (else the count before paging).
  bool pageEverySelection = false;
  bool selectionTotalIsRows = false;
  // Values of placeholders in the ORDER BY text (today's date of a distance order).
  dal::Params orderParams;
  // Whether `idColumn` names one row of a joined source. Only then does a page find its ids
  // first and join just those rows; a source that lists a record once per application (the
  // renewal and termination lists) pages its joined rows directly.
  bool idNamesOneRow = true;
  // The FROM part of the listed table alone ("FROM position_details"), for a source that joins at
  // most one row to each listed row and keeps the listed rows without one (dto::PersonJoin), and
  // whose order names no joined column. A count and a page's ids whose filters name no column of
  // `joinedAlias` run over it, so that only the page's rows are joined: the join costs a lookup
  // per listed row, and the table's own rows are the count then.
  std::string ownFrom;
  std::string joinedAlias = "bi";
};

// One page of an ordered query (`sql` ends with its ORDER BY): " LIMIT ? OFFSET ?" bound after
// `params`. A page that holds no rows (a size not positive, an offset beyond any table) runs no
// query. The lists that count and select in their own way take their page from here.
//   out.rows = dto::PageRows<RoleListResponse>(db, kRoleColumns + w.Sql() + kOrder, w.Params(),
//                                              req.PageNum, req.PageSize);
template <dal::Record T>
std::vector<T> PageRows(dal::Executor& ex, const std::string& sql, const dal::Params& params,
                        std::int64_t pageNum, std::int64_t pageSize) {
  const Page page = PageOf(pageNum, pageSize);
  if (page.empty) return {};
  dal::Params ps;
  ps.reserve(params.size() + 2);
  ps.insert(ps.end(), params.begin(), params.end());
  ps.emplace_back(page.limit);
  ps.emplace_back(page.offset);
  return dal::ReadAll<T>(ex.Query(sql + " LIMIT ? OFFSET ?", ps));
}

// Whether the condition text names a column of `alias` ("bi.name"; not "xbi.name").
inline bool NamesAlias(std::string_view sql, std::string_view alias) {
  if (alias.empty()) return false;
  std::string key = std::string(alias) + ".";
  for (std::size_t at = sql.find(key); at != std::string_view::npos; at = sql.find(key, at + 1)) {
    if (at == 0) return true;
    char before = sql[at - 1];
    bool partOfName = (before >= '0' && before <= '9') || (before >= 'a' && before <= 'z') ||
                      (before >= 'A' && before <= 'Z') || before == '_' || before == '$' ||
                      static_cast<unsigned char>(before) >= 0x80;
    if (!partOfName) return true;
  }
  return false;
}

// The one-record person join of every per-person list: a record's `bid` names the active master
// record with that number, else the one with the highest id, so that a resigned namesake never
// lists or counts a record twice. `table` is the alias (or name) of the per-person table; the
// joined master record is `alias`. The number is matched on the index of baseinfo.bid, so that a
// filter on a person column (a name) can start from the master table.
inline std::string PersonJoin(std::string_view table, std::string_view alias = "bi") {
  std::string a(alias), t(table);
  // No record of the number ranks before the joined one (active first, then the highest id):
  // an anti-join, which the database runs about twice as fast as a per-row "ORDER BY ... LIMIT 1".
  return "LEFT JOIN baseinfo " + a + " ON " + a + ".bid = " + t + ".bid AND NOT EXISTS (SELECT 1 FROM baseinfo pj " +
         "WHERE pj.bid = " + a + ".bid AND (pj.sflz < " + a + ".sflz OR (pj.sflz = " + a + ".sflz AND pj.id > " + a +
         ".id)))";
}

// The person join of the resignation history: a row names the resigned master record of its
// number (the highest id among them), so that a number reused by a later active person still
// names the one who resigned; only when no record of the number is resigned does it fall back to
// the one-record join's choice (active first, then the highest id).
inline std::string ResignedPersonJoin(std::string_view table, std::string_view alias = "bi") {
  std::string a(alias), t(table);
  return "LEFT JOIN baseinfo " + a + " ON " + a + ".bid = " + t + ".bid AND NOT EXISTS (SELECT 1 FROM baseinfo pj " +
         "WHERE pj.bid = " + a + ".bid AND ((pj.sflz = 1 AND " + a + ".sflz <> 1) OR ((pj.sflz = 1) = (" + a +
         ".sflz = 1) AND (pj.sflz < " + a + ".sflz OR (pj.sflz = " + a + ".sflz AND pj.id > " + a + ".id)))))";
}

// List: empty or "all" give one page of the filtered records with their full count; ids give
// exactly those filtered records, unpaged, counted; a text without ids gives every filtered
// record, unpaged, counted. Export: empty gives the current page, "all" (or no ids) every
// filtered record, ids exactly those.
template <dal::Record T>
ListResult<T> ListRecords(dal::Executor& ex, const dal::Where& filters, const std::string& orderBy,
                          std::int64_t pageNum, std::int64_t pageSize, const std::string& selections,
                          ListPurpose purpose, const ListOptions& opts) {
  std::string idColumn = opts.idColumn;
  std::string select, from;
  if (opts.source.Empty()) {
    if constexpr (dal::Table<T>) {
      if (idColumn.empty())
        idColumn = "`" + std::string(dal::Meta<T>::Fields()[dal::Meta<T>::PrimaryKey()].column) + "`";
      select = "SELECT " + dal::Meta<T>::ColumnList();
      from = " FROM `" + std::string(T::kTable) + "` ";
    }
  } else {
    select = opts.source.select;
    from = " " + opts.source.from + " ";
  }
  Selection sel = ParseSelections(selections);
  dal::Where w = filters;
  ListResult<T> out;
  bool paged = sel.kind == Selection::Page || (purpose == ForList && sel.kind == Selection::All) ||
               (purpose == ForList && opts.pageEverySelection);
  bool totalIsRows = purpose == ForList && opts.selectionTotalIsRows &&
                     (sel.kind == Selection::Ids || sel.kind == Selection::NoIds);
  if (sel.kind == Selection::Ids) {
    dal::Params ps;
    std::string in = dal::In(idColumn, sel.ids, ps);
    w.And(in, std::move(ps));
  }
  if (paged) {
    // The rows counted and the ids of a page come from the listed table alone when no filter
    // needs the joined one.
    std::string countFrom = from;
    if (!opts.ownFrom.empty() && !NamesAlias(w.Conditions(), opts.joinedAlias))
      countFrom = " " + opts.ownFrom + " ";
    if (purpose == ForList) {
      out.total = dal::QueryInt(ex, "SELECT COUNT(*)" + countFrom + w.Sql(), w.Params());
    }
    Page page = PageOf(pageNum, pageSize);
    if (page.empty) {
      if (totalIsRows) out.total = 0;
      return out;
    }
    dal::Params ps = w.Params();
    ps.insert(ps.end(), opts.orderParams.begin(), opts.orderParams.end());
    ps.push_back(page.limit);
    ps.push_back(page.offset);
    if (!opts.source.Empty() && !idColumn.empty() && opts.idNamesOneRow) {
      // A joined source finds the page's ids first, where the rows skipped by the offset need no
      // joined columns, and joins only the rows of the page (the order's parameters bind twice).
      std::string pageIds = "SELECT " + idColumn + " AS page_id" + countFrom + w.Sql() + " " + orderBy +
                            " LIMIT ? OFFSET ?";
      ps.insert(ps.end(), opts.orderParams.begin(), opts.orderParams.end());
      out.rows = dal::ReadAll<T>(ex.Query(select + from + "WHERE " + idColumn + " IN (SELECT page_id FROM (" +
                                              pageIds + ") page_ids) " + orderBy,
                                          ps));
    } else {
      out.rows = dal::ReadAll<T>(ex.Query(select + from + w.Sql() + " " + orderBy + " LIMIT ? OFFSET ?", ps));
    }
    if (purpose == ForExport || totalIsRows) out.total = static_cast<std::int64_t>(out.rows.size());
    return out;
  }
  dal::Params ps = w.Params();
  ps.insert(ps.end(), opts.orderParams.begin(), opts.orderParams.end());
  out.rows = dal::ReadAll<T>(ex.Query(select + from + w.Sql() + " " + orderBy, ps));
  out.total = opts.idSelectionTotalZero && purpose == ForList ? 0 : static_cast<std::int64_t>(out.rows.size());
  return out;
}

template <dal::Table T>
ListResult<T> ListRecords(dal::Executor& ex, const dal::Where& filters, const std::string& orderBy,
                          std::int64_t pageNum, std::int64_t pageSize, const std::string& selections,
                          ListPurpose purpose, std::string idColumn = {}) {
  ListOptions o;
  o.idColumn = std::move(idColumn);
  return ListRecords<T>(ex, filters, orderBy, pageNum, pageSize, selections, purpose, o);
}

}  // namespace kv::dto
