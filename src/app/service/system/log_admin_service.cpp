/*
 * Serves listing, deletion and age-based clean-up of two logs through one template, with a
 * descriptor type supplying each log's table, columns, filters and export texts. A list request
 * goes through the descriptor's Filters and through SortColumn, which reduces the requested sort
 * name to a known column before the SQL is put together. Clean-up runs in steps: the day count is
 * parsed, turned into a cut-off moment, and that moment goes to CleanHistory; an empty optional
 * from either of the first two steps leaves nothing to run.
 */
#include "app/service/system/log_admin_service.h"

#include <algorithm>
#include <cctype>

#include "common/utils/strconv.h"

namespace kv::service::system {

namespace {

// Does not escape the name, so pass descriptor constants or a result of SortColumn, not request
// text.
std::string Quoted(std::string_view column) { return "`" + std::string(column) + "`"; }

}  // namespace

dal::Where LoginLog::Filters(const ListRequest& r) {
  dal::Where w;
  w.Text("ipaddr", r.Ipaddr, true);
  w.Text("user_name", r.UserName, true);
  w.Eq("status", r.Status);
  w.Between(Quoted(kTimeColumn), r.LoginTimeBegin, r.LoginTimeEnd);  // passed as sent
  return w;
}

LoginLog::ExportRow LoginLog::ToExport(const ListRow& r) {
  ExportRow e;
  e.InfoId = r.InfoId;
  e.UserName = r.UserName;
  e.Ipaddr = r.Ipaddr;
  e.LoginLocation = r.LoginLocation;
  e.Os = r.Os;
  e.Browser = r.Browser;
  // A status other than "0" or "1" is exported unchanged, whereas OperLog writes a fixed word for
  // it.
  e.Status = r.Status == "0" ? "成功" : r.Status == "1" ? "失败" : r.Status;
  e.Msg = r.Msg;
  e.LoginTime = r.LoginTime.String();
  return e;
}

dal::Where OperLog::Filters(const ListRequest& r) {
  dal::Where w;
  w.Text("oper_location", r.OperLocation, true);
  w.Text("title", r.Title, true);
  w.Text("oper_name", r.OperName, true);
  w.Eq("business_type", r.BusinessType);
  w.Eq("status", r.Status);
  w.Between(Quoted(kTimeColumn), r.OperTimeBegin, r.OperTimeEnd);
  return w;
}

OperLog::ExportRow OperLog::ToExport(const ListRow& r) {
  // The export's words of the business types 0 to 7; the list page says "其他" for 0.
  static constexpr const char* kTypeWords[] = {"其它", "新增", "修改", "删除",
                                               "授权", "导入", "强退", "清空数据"};
  ExportRow e;
  e.OperId = r.OperId;
  e.Title = r.Title;
  // The range test guards the array index; a type such as 8 or -1 gives an empty cell.
  e.BusinessType = r.BusinessType >= 0 && r.BusinessType <= 7 ? kTypeWords[r.BusinessType] : "";
  e.OperName = r.OperName;
  e.OperIp = r.OperIp;
  e.OperLocation = r.OperLocation;
  e.Status = r.StatusValue == 0 ? "正常" : r.StatusValue == 1 ? "失败" : "未知";
  e.OperTime = r.OperTime.String();
  return e;
}

template <typename D>
dto::ListResult<typename D::ListRow> LogAdminService<D>::GetList(const ListRequest& req,
                                                                 dto::ListPurpose purpose) const {
  const std::string rule = req.OrderRule.empty() ? OrderRuleOf(req.IsAsc) : req.OrderRule;
  // The rule is compared, not pasted in: text other than "ASC" sorts descending and never reaches
  // the SQL.
  const std::string order =
      "ORDER BY " + Quoted(SortColumn(req.OrderByColumn, D::kDefaultOrder, D::kSortable, D::kTimeColumn)) +
      (rule == "ASC" ? " ASC" : " DESC");
  dto::ListOptions o;
  o.idColumn = Quoted(D::kIdColumn);
  o.idSelectionTotalZero = true;
  return dto::ListRecords<ListRow>(DB, D::Filters(req), order, req.PageNum, req.PageSize,
                                   req.Selections, purpose, o);
}

template <typename D>
void LogAdminService<D>::Delete(const std::vector<std::int64_t>& ids) const {
  const std::string table = Quoted(D::Record::kTable);
  // An empty list means the whole log, so a caller whose id list came out empty by mistake must
  // stop before this call.
  if (ids.empty()) {
    DB.Exec("DELETE FROM " + table + " WHERE " + Quoted(D::kIdColumn) + " > ?", dal::Args(0));
    return;
  }
  dal::Params ps;
  std::string in = dal::In(Quoted(D::kIdColumn), ids, ps);
  DB.Exec("DELETE FROM " + table + " WHERE " + in, ps);
}

template <typename D>
void LogAdminService<D>::CleanHistory(const datetime::TimePoint& cutoff) const {
  dal::Tx tx = DB.Begin();
  // The comparison is strict, so a row stamped exactly at the cut-off stays.
  tx.Exec("DELETE FROM " + Quoted(D::Record::kTable) + " WHERE " + Quoted(D::kTimeColumn) + " < ?",
          dal::Args(cutoff.SqlText()));
  tx.Commit();
}

// The member templates are defined in this source file, so a further descriptor needs its own
// instantiation line here to link.
template class LogAdminService<LoginLog>;
template class LogAdminService<OperLog>;

std::string OrderRuleOf(std::string_view isAsc) {
  return isAsc.substr(0, 3) == "asc" ? "ASC" : "DESC";
}

std::string SortColumn(std::string_view requested, std::string_view defaultOrder,
                       const std::array<std::string_view, 2>& sortable, std::string_view fallback) {
  if (requested.empty()) requested = defaultOrder;
  std::string column;
  for (char ch : requested) {
    // Each capital becomes an underscore plus its lower-case letter: "operName" gives "oper_name",
    // while "OperName" gives "_oper_name", which matches nothing and falls back.
    if (ch >= 'A' && ch <= 'Z') column += '_';
    column += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  }
  if (std::find(sortable.begin(), sortable.end(), column) != sortable.end()) return column;
  return std::string(fallback);
}

std::optional<std::int64_t> ParseCleanupDays(const std::string& text) {
  std::vector<std::int64_t> v;
  std::string err;
  if (!utils::StringToIntSlice(text, "", &v, &err) || v.size() != 1 || v.front() <= 0)
    return std::nullopt;
  return v.front();
}

std::optional<datetime::TimePoint> CleanupCutoff(const datetime::TimePoint& now, std::int64_t days) {
  if (days < 0) return std::nullopt;
  datetime::CivilTime t = now.Civil();
  // Whole days from 1000-01-01 to today's date. With now on 1000-01-11 the reach is 10, so 10 days
  // is accepted and 11 is refused. The bound also keeps the later narrowing to int from
  // overflowing.
  const std::int64_t reach =
      datetime::DaysFromCivil(t.year, t.month, t.day) - datetime::DaysFromCivil(1000, 1, 1);
  if (days > reach) return std::nullopt;
  return now.AddDate(0, 0, -static_cast<int>(days));
}

}  // namespace kv::service::system
