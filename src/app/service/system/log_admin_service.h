#pragma once
// Administration of the two logs, the login log and the operation log: one frame (ordering,
// filters, selections, deletion, clean-up by age, export rows) over a descriptor per log that
// names its table, id and time columns, sortable columns, filters and texts.
//
//   LogAdminService<LoginLog> svc(dal::DB());
//   req.OrderRule = OrderRuleOf(req.IsAsc);
//   auto page = svc.GetList(req, dto::ForList);       // rows + total
//   svc.Delete({3, 4});                                // throws dal::DbError
//   if (auto cutoff = CleanupCutoff(datetime::ClockNow(), days)) svc.CleanHistory(*cutoff);

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/dto/list_frame.h"
#include "app/dto/system/log_admin.h"
#include "framework/dal/db.h"
#include "framework/dal/where.h"
#include "framework/datetime/datetime.h"

namespace kv::service::system {

struct LoginLog {
  using Record = model::system::SysLogininfor;
  using ListRequest = dto::system::LogininforListRequest;
  using ListRow = dto::system::LogininforListResponse;
  using ExportRow = dto::system::LogininforExportResponse;
  static constexpr std::string_view kIdColumn = "info_id";
  static constexpr std::string_view kTimeColumn = "login_time";
  static constexpr std::string_view kDefaultOrder = "loginTime";
  static constexpr std::array<std::string_view, 2> kSortable = {"user_name", "login_time"};
  static constexpr const char* kIdsParam = "infoIds";
  static constexpr const char* kCleanTitle = "清理登录日志[保留%d天内]";
  static constexpr const char* kExportKind = "login";

  static dal::Where Filters(const ListRequest& r);
  static ExportRow ToExport(const ListRow& r);
};

struct OperLog {
  using Record = model::system::SysOperLog;
  using ListRequest = dto::system::OperLogListRequest;
  using ListRow = dto::system::OperLogListResponse;
  using ExportRow = dto::system::OperLogExportResponse;
  static constexpr std::string_view kIdColumn = "oper_id";
  static constexpr std::string_view kTimeColumn = "oper_time";
  static constexpr std::string_view kDefaultOrder = "operTime";
  static constexpr std::array<std::string_view, 2> kSortable = {"oper_name", "oper_time"};
  static constexpr const char* kIdsParam = "operIds";
  static constexpr const char* kCleanTitle = "清理操作日志[保留%d天内]";
  static constexpr const char* kExportKind = "oper";

  static dal::Where Filters(const ListRequest& r);
  static ExportRow ToExport(const ListRow& r);
};

template <typename D>
class LogAdminService {
 public:
  using ListRequest = typename D::ListRequest;
  using ListRow = typename D::ListRow;

  explicit LogAdminService(dal::Db& db) : DB(db) {}

  // The filtered rows by the request's order (OrderRule filled) and selection: a list answers
  // its page with the count, an id selection (or a text naming no id) its rows unpaged with
  // total 0; an export the current page, every row ("all") or the selected ones. Read errors
  // give what was read: nothing.
  dto::ListResult<ListRow> GetList(const ListRequest& req, dto::ListPurpose purpose) const;

  // Deletes the rows with these ids; an empty list deletes every row. Throws dal::DbError.
  void Delete(const std::vector<std::int64_t>& ids) const;

  // In one transaction, deletes the rows older than the cut-off. Throws dal::DbError.
  void CleanHistory(const datetime::TimePoint& cutoff) const;

  dal::Db& DB;
};

// "ASC" when isAsc begins with "asc", else "DESC".
std::string OrderRuleOf(std::string_view isAsc);

// The column a list sorts by: the requested camel-case name turned into a column name
// ("loginTime" -> "login_time"), kept only when it is one of `sortable`; an empty request
// names `defaultOrder`; anything else sorts by `fallback`.
std::string SortColumn(std::string_view requested, std::string_view defaultOrder,
                       const std::array<std::string_view, 2>& sortable, std::string_view fallback);

// The `days` of a clean-up: a whole 64-bit number (optional sign, digits only); nullopt when it
// is missing, unreadable, 0 or negative.
std::optional<std::int64_t> ParseCleanupDays(const std::string& text);

// Local `now` minus `days` calendar days at the same clock time; nullopt when that falls before
// 1000-01-01 00:00:00, the earliest moment the logs can hold (such a clean-up deletes nothing).
std::optional<datetime::TimePoint> CleanupCutoff(const datetime::TimePoint& now, std::int64_t days);

}  // namespace kv::service::system
