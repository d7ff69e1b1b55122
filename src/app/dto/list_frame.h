#pragma once
// The one frame of every filtered list and export: the filters, the `selections` rule and the
// page, over a declared table.
//
//   auto [rows, total] = dto::ListRecords<SysRole>(db, where, "ORDER BY role_sort", req, dto::ForList);

#include <string>
#include <utility>
#include <vector>

#include "app/dto/page_request.h"
#include "framework/dal/db.h"
#include "framework/dal/where.h"

namespace kv::dto {

enum ListPurpose { ForList, ForExport };

template <dal::Table T>
struct ListResult {
  std::vector<T> rows;
  std::int64_t total = 0;
};

// List: empty or "all" give one page of the filtered records with their full count; ids give
// exactly those filtered records, unpaged, counted; a text without ids gives every filtered
// record, unpaged, counted. Export: empty gives the current page, "all" (or no ids) every
// filtered record, ids exactly those.
template <dal::Table T>
ListResult<T> ListRecords(dal::Executor& ex, const dal::Where& filters, const std::string& orderBy,
                          std::int64_t pageNum, std::int64_t pageSize, const std::string& selections,
                          ListPurpose purpose, std::string idColumn = {}) {
  if (idColumn.empty()) idColumn = "`" + std::string(dal::Meta<T>::Fields()[dal::Meta<T>::PrimaryKey()].column) + "`";
  Selection sel = ParseSelections(selections);
  dal::Where w = filters;
  const std::string from = " FROM `" + std::string(T::kTable) + "` ";
  ListResult<T> out;
  bool paged = sel.kind == Selection::Page || (purpose == ForList && sel.kind == Selection::All);
  if (sel.kind == Selection::Ids) {
    dal::Params ps;
    std::string in = dal::In(idColumn, sel.ids, ps);
    w.And(in, std::move(ps));
  }
  if (paged) {
    if (purpose == ForList) {
      out.total = dal::QueryInt(ex, "SELECT COUNT(*)" + from + w.Sql(), w.Params());
    }
    Page page = PageOf(pageNum, pageSize);
    if (page.empty) return out;
    dal::Params ps = w.Params();
    ps.push_back(page.limit);
    ps.push_back(page.offset);
    out.rows = dal::Find<T>(ex, w.Sql() + " " + orderBy + " LIMIT ? OFFSET ?", ps);
    if (purpose == ForExport) out.total = static_cast<std::int64_t>(out.rows.size());
    return out;
  }
  out.rows = dal::Find<T>(ex, w.Sql() + " " + orderBy, w.Params());
  out.total = static_cast<std::int64_t>(out.rows.size());
  return out;
}

}  // namespace kv::dto
