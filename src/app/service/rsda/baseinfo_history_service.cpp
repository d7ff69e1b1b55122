// Transfers and resignations: recording them on the master record, their history lists joined
// with the person, and undoing them.

#include <algorithm>
#include <charconv>

#include "app/service/rsda/baseinfo_service.h"
#include "common/utils/strconv.h"

namespace kv::service::rsda {

namespace {

using dto::rsda::ResignInfoListRequest;
using dto::rsda::ResignInfoListResponse;
using dto::rsda::TransferInfoListRequest;
using dto::rsda::TransferInfoListResponse;
using model::rsda::InfoResign;
using model::rsda::InfoTransfer;

constexpr const char* kErrIdFormat = "ID格式错误";

// The one master record a history row stands for: the active one with the number, else the
// one with the highest id; 0 when none carries it.
std::int64_t PersonOf(dal::Executor& ex, const std::string& bid) {
  // An active row has sflz 0 and sorts before the resigned ones, whatever its id. With id 7
  // resigned and id 3 active the answer is 3; with both resigned it is 7.
  return dal::QueryInt(ex, "SELECT id FROM baseinfo WHERE bid = ? ORDER BY sflz, id DESC LIMIT 1",
                       dal::Args(bid));
}

// Recording a transfer passes the new posts here and undoing one passes the old posts. All five
// columns are overwritten each time, so an empty text clears its column rather than leaving it as
// it was.
void SetPosts(dal::Executor& ex, std::int64_t personId, const std::string& department,
              const std::string& professional, const std::string& position,
              const std::string& jobtitle, const std::string& trade) {
  // PersonOf gives 0 for a number without a master record. The history row is then still stored or
  // deleted by the caller, and no person changes.
  if (personId <= 0) return;
  ex.Exec("UPDATE baseinfo SET department = ?, professional = ?, position = ?, jobtitle = ?, "
          "trade = ? WHERE id = ?",
          dal::Args(department, professional, position, jobtitle, trade, personId));
}

// Works on the executor it is given and never commits, so the history row and the person's new
// posts become permanent together, at the caller's Commit.
void RecordTransfer(dal::Executor& ex, const InfoTransfer& req, const std::string& operName) {
  InfoTransfer row = req;
  // An id that came with the request is dropped, and the creator is the operator's name whatever
  // the request says.
  row.Id = 0;
  row.CreateBy = operName;
  dal::Insert(ex, row);
  // Only the new posts reach the master record. The old posts are stored as the request brought
  // them, without a look at the master, and DeleteTransferInfo later writes those same values
  // back.
  SetPosts(ex, PersonOf(ex, row.Bid), row.NewDepartment, row.NewProfessional, row.NewPosition,
           row.NewJobtitle, row.NewTrade);
}

void RecordResign(dal::Executor& ex, const InfoResign& req, const std::string& operName) {
  InfoResign row = req;
  row.Id = 0;
  row.CreateBy = operName;
  dal::Insert(ex, row);
  // Goes by number, not through PersonOf, so every master record with this number becomes
  // resigned. DeleteResignInfo turns one of them back.
  ex.Exec("UPDATE baseinfo SET sflz = 1 WHERE bid = ?", dal::Args(row.Bid));
}

// A history list's own filters: text filters and single-ended date bounds.
struct TextFilter {
  // The column and condition texts become part of the SQL and are literals in the two functions
  // below; what the user typed travels only through the value pointers into the request.
  const char* column;
  const std::string* value;
};
struct Bound {
  const char* condition;  // "col >= ?" or "col <= ?"
  const std::string* value;
};

// Builds the filters of both history lists. SearchMode "2" makes the text filters exact; any other
// mode, an empty one included, does not.
dal::Where HistoryWhere(bool exact, std::initializer_list<TextFilter> texts,
                        std::initializer_list<Bound> bounds) {
  dal::Where w;
  for (const auto& t : texts) w.Text(t.column, *t.value, !exact);  // wildcards literal
  for (const auto& b : bounds) {
    // An empty bound adds no condition, so a range may be open at either end. A start of
    // 2020-01-01 with an empty end leaves just the >= test, which includes that day.
    if (!b.value->empty()) w.And(b.condition, dal::Args(*b.value));
  }
  return w;
}

// The prefix it must equal the alias that the transfer methods hand to HistoryRows, and bi the
// person's alias selected in HistorySource. Renaming one side alone breaks the query.
dal::Where TransferWhere(const TransferInfoListRequest& r) {
  return HistoryWhere(
      r.SearchMode == "2",
      {{"it.bid", &r.Bid}, {"bi.name", &r.Name}, {"it.old_department", &r.OldDepartment},
       {"it.new_department", &r.NewDepartment}, {"it.old_professional", &r.OldProfessional},
       {"it.new_professional", &r.NewProfessional}, {"it.old_position", &r.OldPosition},
       {"it.new_position", &r.NewPosition}, {"it.old_jobtitle", &r.OldJobtitle},
       {"it.new_jobtitle", &r.NewJobtitle}, {"it.old_trade", &r.OldTrade},
       {"it.new_trade", &r.NewTrade}, {"it.remark", &r.Remark}, {"it.create_by", &r.CreateBy}},
      {{"bi.employ_date >= ?", &r.EmployDateStart}, {"bi.employ_date <= ?", &r.EmployDateEnd},
       {"it.transfer_date >= ?", &r.TransferDateStart}, {"it.transfer_date <= ?", &r.TransferDateEnd}});
}

// The name and employment dates are tested on the joined person, everything else on the
// resignation row itself, so these filters need the join of HistorySource.
dal::Where ResignWhere(const ResignInfoListRequest& r) {
  return HistoryWhere(
      r.SearchMode == "2",
      {{"ir.bid", &r.Bid}, {"bi.name", &r.Name}, {"ir.before_department", &r.BeforeDepartment},
       {"ir.before_professional", &r.BeforeProfessional}, {"ir.before_position", &r.BeforePosition},
       {"ir.before_jobtitle", &r.BeforeJobtitle}, {"ir.before_trade", &r.BeforeTrade},
       {"ir.remark", &r.Remark}, {"ir.create_by", &r.CreateBy}},
      {{"bi.employ_date >= ?", &r.EmployDateStart}, {"bi.employ_date <= ?", &r.EmployDateEnd},
       {"ir.resign_date >= ?", &r.ResignDateStart}, {"ir.resign_date <= ?", &r.ResignDateEnd}});
}

// A history list's rows with their person: transfers through the one-record join, resignations
// through the resigned record of their number.
dto::ListOptions HistorySource(const char* table, const char* alias) {
  dto::ListOptions o;
  std::string a(alias);
  bool resignations = std::string_view(table) == "info_resign";
  o.source = {"SELECT " + a + ".*, bi.name AS name, bi.employ_date AS employ_date",
              "FROM " + std::string(table) + " " + a + " " +
                  (resignations ? dto::ResignedPersonJoin(a) : dto::PersonJoin(a))};
  // The history table and baseinfo both have an id, so the bare name would be ambiguous in the
  // joined query.
  o.idColumn = a + ".id";
  // Names the history table without the person join; a condition on bi cannot run against this
  // clause alone.
  o.ownFrom = "FROM " + std::string(table) + " " + a;
  return o;
}

// A history list: paged, or (`selections` of an export) every filtered row, or the rows of the
// ids, unfiltered. Newest first.
template <typename Row>
std::string HistoryRows(dal::Db& db, const dal::Where& filters, const char* table,
                        const char* alias, std::int64_t pageNum, std::int64_t pageSize,
                        const std::string& selections, bool exportRows, std::vector<Row>* rows,
                        std::int64_t* total) {
  dto::ListOptions o = HistorySource(table, alias);
  std::string order = std::string("ORDER BY ") + alias + ".id DESC";
  // The screen list, an export without selections and an export of "all" take this path. A
  // database error here goes on to the caller as an exception, while the path for ids below
  // returns its text.
  if (!exportRows || selections.empty() || selections == "all") {
    auto page = dto::ListRecords<Row>(db, filters, order, pageNum, pageSize,
                                      exportRows ? selections : "",
                                      exportRows ? dto::ForExport : dto::ForList, o);
    *rows = std::move(page.rows);
    // The exports pass null because they need no total; the path for ids never sets one.
    if (total) *total = page.total;
    return "";
  }
  // Ids: each trimmed item must be a whole number; the filters do not apply.
  std::vector<std::int64_t> ids;
  std::size_t start = 0;
  // The <= lets the empty piece after a trailing comma be seen. For "3," the start moves from 0 to
  // 2, which equals the size, and the empty piece is refused; for "3" it moves to 2, past the size
  // of 1, and the loop ends.
  while (start <= selections.size()) {
    std::size_t end = selections.find(',', start);
    if (end == std::string::npos) end = selections.size();
    std::string piece = selections.substr(start, end - start);
    // In a piece of blanks nothing is found, so this erases it all; the next line then computes
    // npos + 1, which wraps to 0, and stays valid on the empty text.
    piece.erase(0, piece.find_first_not_of(" \t"));
    piece.erase(piece.find_last_not_of(" \t") + 1);
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), v);
    // from_chars stops at the first character it cannot use, so the end must be checked too: "12a"
    // reads 12 but is refused. A number too large for 64 bits sets ec. One bad item refuses the
    // whole export.
    if (piece.empty() || ec != std::errc() || p != piece.data() + piece.size()) return kErrIdFormat;
    ids.push_back(v);
    start = end + 1;
  }
  dal::Params ps;
  std::string in = dal::In(std::string(alias) + ".id", ids, ps);
  dal::Where w;
  // At least one id is present here, since an empty selection took the path above and an empty
  // item was refused.
  w.And(in, std::move(ps));
  try {
    *rows = dto::ListRecords<Row>(db, w, order, 0, 0, "all", dto::ForExport, o).rows;
  } catch (const dal::DbError& e) {
    return e.what();
  }
  return "";
}

// "bid_name" labels of history rows by ascending id.
template <typename Row>
std::vector<std::string> Labels(BaseInfoService& svc, const std::vector<std::int64_t>& ids,
                                bool numberForName) {
  std::vector<std::string> out;
  if (ids.empty()) return out;
  std::vector<Row> rows;
  try {
    dal::Params ps;
    std::string in = dal::In("id", ids, ps);
    rows = dal::Find<Row>(svc.DB, "WHERE " + in + " ORDER BY id", ps);
  } catch (const dal::DbError&) {
    // Labels are informative only: a failed read gives none, and an id without a row is left out,
    // so the result can be shorter than ids and must not be matched to it by position.
    return out;
  }
  std::vector<std::string> bids;
  for (const auto& r : rows) bids.push_back(r.Bid);
  auto names = svc.NamesOf(bids);
  for (const auto& r : rows) {
    // The lookup yields an empty name for a number that NamesOf did not find, so a missing and an
    // unnamed person look alike. For number A1 a transfer then reads "A1_A1" and a resignation
    // "A1_".
    std::string name = names[r.Bid];
    if (name.empty() && numberForName) name = r.Bid;
    out.push_back(r.Bid + "_" + name);
  }
  return out;
}

// Reads the history rows of `ids` inside the transaction, newest first; one id that names no
// row is "record not found".
template <typename Row>
std::optional<std::vector<Row>> RowsToUndo(dal::Tx& tx, const std::vector<std::int64_t>& ids,
                                           std::string* refused) {
  dal::Params ps;
  std::string in = dal::In("id", ids, ps);
  // The lock lasts until the transaction ends, so a second undo of the same rows waits instead of
  // working on them at the same time.
  auto rows = dal::Find<Row>(tx, "WHERE " + in + " ORDER BY id DESC FOR UPDATE", ps);
  // With several ids the missing ones are passed over, even when none is found; the caller's loop
  // then has nothing to do and the undo succeeds.
  if (ids.size() == 1 && rows.empty()) {
    *refused = "record not found";
    return std::nullopt;
  }
  return rows;
}

}  // namespace

std::map<std::string, std::string> BaseInfoService::NamesOf(const std::vector<std::string>& bids) {
  std::map<std::string, std::string> out;
  if (bids.empty()) return out;
  try {
    dal::Params ps;
    std::string in = dal::In("bid", bids, ps);
    // The map keeps the last name written per number, so the order decides between records sharing
    // one: id 9 is read first and id 4 replaces it. Unlike in PersonOf, sflz plays no part.
    auto rs = DB.Query("SELECT bid, name FROM baseinfo WHERE " + in + " ORDER BY id DESC", ps);
    for (const auto& row : rs.rows) {
      if (row[0]) out[*row[0]] = row[1].value_or("");  // the lowest id is read last
    }
  } catch (const dal::DbError&) {
  }
  return out;
}

// ---- transfers ------------------------------------------------------------------------------

void BaseInfoService::TransferInfo(const dto::rsda::TransferRequest& req,
                                   const std::string& operName) {
  dal::Tx tx = DB.Begin();
  RecordTransfer(tx, req, operName);
  tx.Commit();
}

void BaseInfoService::BatchTransferInfo(const std::vector<dto::rsda::TransferRequest>& list,
                                        const std::string& operName) {
  dal::Tx tx = DB.Begin();
  // The items run in list order within one transaction. If two name the same person, the later
  // one's posts remain, and an exception at any item skips the Commit for all.
  for (const auto& item : list) RecordTransfer(tx, item, operName);
  tx.Commit();
}

dto::ListResult<TransferInfoListResponse> BaseInfoService::GetTransferInfoList(
    bool paged, const TransferInfoListRequest& req) {
  dto::ListResult<TransferInfoListResponse> out;
  // The returned text can be ignored because a list that is not an export always gets "". A page
  // size of -1 stands in for the request's when no paging is wanted.
  HistoryRows(DB, TransferWhere(req), "info_transfer", "it", req.PageNum, paged ? req.PageSize : -1,
              "", false, &out.rows, &out.total);
  return out;
}

std::string BaseInfoService::GetTransferExportRows(const TransferInfoListRequest& req,
                                                   std::vector<TransferInfoListResponse>* rows) {
  return HistoryRows(DB, TransferWhere(req), "info_transfer", "it", req.PageNum, req.PageSize,
                     req.Selections, true, rows, nullptr);
}

std::vector<std::string> BaseInfoService::TransferLabels(const std::vector<std::int64_t>& ids) {
  return Labels<InfoTransfer>(*this, ids, true);
}

std::string BaseInfoService::DeleteTransferInfo(const std::vector<std::int64_t>& ids) {
  dal::Tx tx = DB.Begin();
  std::string refused;
  auto rows = RowsToUndo<InfoTransfer>(tx, ids, &refused);
  if (!rows) return refused;
  // Newest first: undoing X->Y and Y->Z together leaves the person at X.
  for (const auto& r : *rows) {
    // The restored posts come from the history row, so they must be written while it is at hand;
    // deletion follows in the same transaction.
    SetPosts(tx, PersonOf(tx, r.Bid), r.OldDepartment, r.OldProfessional, r.OldPosition,
             r.OldJobtitle, r.OldTrade);
    tx.Exec("DELETE FROM info_transfer WHERE id = ?", dal::Args(r.Id));
  }
  tx.Commit();
  return "";
}

// ---- resignations ---------------------------------------------------------------------------

void BaseInfoService::ResignInfo(const dto::rsda::ResignRequest& req, const std::string& operName) {
  dal::Tx tx = DB.Begin();
  RecordResign(tx, req, operName);
  tx.Commit();
}

void BaseInfoService::BatchResignInfo(const std::vector<dto::rsda::ResignRequest>& list,
                                      const std::string& operName) {
  dal::Tx tx = DB.Begin();
  for (const auto& item : list) RecordResign(tx, item, operName);
  tx.Commit();
}

dto::ListResult<ResignInfoListResponse> BaseInfoService::GetResignInfoList(
    bool paged, const ResignInfoListRequest& req) {
  dto::ListResult<ResignInfoListResponse> out;
  HistoryRows(DB, ResignWhere(req), "info_resign", "ir", req.PageNum, paged ? req.PageSize : -1, "",
              false, &out.rows, &out.total);
  return out;
}

std::string BaseInfoService::GetResignExportRows(const ResignInfoListRequest& req,
                                                 std::vector<ResignInfoListResponse>* rows) {
  return HistoryRows(DB, ResignWhere(req), "info_resign", "ir", req.PageNum, req.PageSize,
                     req.Selections, true, rows, nullptr);
}

std::vector<std::string> BaseInfoService::ResignLabels(const std::vector<std::int64_t>& ids) {
  return Labels<InfoResign>(*this, ids, false);
}

std::string BaseInfoService::DeleteResignInfo(const std::vector<std::int64_t>& ids) {
  dal::Tx tx = DB.Begin();
  std::string refused;
  auto rows = RowsToUndo<InfoResign>(tx, ids, &refused);
  if (!rows) return refused;
  // RowsToUndo delivers newest first; here the lowest id goes first, so a refusal names the
  // earliest row that fails.
  std::sort(rows->begin(), rows->end(), [](const auto& a, const auto& b) { return a.Id < b.Id; });
  for (const auto& r : *rows) {
    // One record comes back: the resigned one with the highest id, unless an active record
    // already holds the number.
    std::int64_t resigned = dal::QueryInt(
        tx, "SELECT id FROM baseinfo WHERE bid = ? AND sflz = 1 ORDER BY id DESC LIMIT 1 FOR UPDATE",
        dal::Args(r.Bid));
    // Without a resigned record only the history row goes. If two rows of A1 are undone and one
    // resigned record exists, the first row reactivates it and the second finds 0 here and is just
    // deleted.
    if (resigned > 0) {
      // The count runs in the same transaction, so it also sees a record that an earlier turn of
      // this loop made active.
      if (dal::QueryInt(tx, "SELECT COUNT(*) FROM baseinfo WHERE bid = ? AND sflz = 0",
                        dal::Args(r.Bid)) > 0) {
        // Returns before the Commit, so one number in use refuses the whole call, including the
        // rows already handled.
        return "撤销离职失败！该编号：" + r.Bid + "已被在职人员使用！";
      }
      tx.Exec("UPDATE baseinfo SET sflz = 0 WHERE id = ?", dal::Args(resigned));
    }
    tx.Exec("DELETE FROM info_resign WHERE id = ?", dal::Args(r.Id));
  }
  tx.Commit();
  return "";
}

}  // namespace kv::service::rsda
