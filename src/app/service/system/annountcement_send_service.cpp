/*
 * Reads, marks and deletes the notice deliveries of one user. The list joins each delivery to its
 * notice for the text, while the unread count and the two changes work on the delivery table
 * alone. Each statement has the user id among its conditions, and the ids a caller sends only
 * narrow that set further.
 */
#include "app/service/system/annountcement_send_service.h"

#include "framework/dal/where.h"
#include "framework/datetime/datetime.h"

namespace kv::service::system {

namespace {

// Asked by every open front end every 30 seconds: one count over the (user_id, read_flag) index.
constexpr const char* kCountUnread =
    "SELECT COUNT(*) FROM sys_annountcement_send WHERE user_id = ? AND read_flag = '0'";

constexpr const char* kInboxSelect =
    "SELECT s.id, s.annt_id, s.read_flag, a.title, a.msg_content, a.msg_category, a.sender, "
    "a.send_time, a.priority";
// The left join keeps a delivery in the result even if its notice row is gone; the notice columns
// are then NULL.
constexpr const char* kInboxFrom =
    " FROM sys_annountcement_send s LEFT JOIN sys_annountcement a ON s.annt_id = a.id ";

}  // namespace

dto::ListResult<dto::system::AnnouncementSendListResponse>
AnnouncementSendService::GetAnnouncementSendList(
    const dto::system::AnnouncementSendListRequest& req, std::int64_t userId) const {
  using Row = dto::system::AnnouncementSendListResponse;
  dto::ListResult<Row> out;
  dal::Where w;
  // Set before the selection is looked at, and the selected ids are joined to it with And, so an
  // id from another user's inbox matches nothing.
  w.Eq("s.user_id", userId);
  w.Text("a.title", req.Title, true);
  w.Eq("s.read_flag", req.ReadFlag);
  const std::string order = " ORDER BY s.id DESC";
  dto::Selection sel = dto::ParseSelections(req.Selections);
  if (sel.kind == dto::Selection::Page || sel.kind == dto::Selection::All) {
    // Count and page share the same FROM and conditions, so the total fits the filtered rows being
    // paged.
    out.total = dal::QueryInt(DB, std::string("SELECT COUNT(*)") + kInboxFrom + w.Sql(), w.Params());
    out.rows = dto::PageRows<Row>(DB, kInboxSelect + std::string(kInboxFrom) + w.Sql() + order,
                                  w.Params(), req.PageNum, req.PageSize);
    return out;
  }
  // A selection that is neither a page, all nor ids skips this step and reads every delivery
  // matching the filters.
  if (sel.kind == dto::Selection::Ids) {
    dal::Params ps;
    std::string in = dal::In("s.id", sel.ids, ps);
    w.And(in, std::move(ps));
  }
  out.rows = dal::ReadAll<Row>(DB.Query(kInboxSelect + std::string(kInboxFrom) + w.Sql() + order, w.Params()));
  return out;
}

void AnnouncementSendService::UpdateAnnouncementSendReadStatus(const std::vector<std::int64_t>& ids,
                                                               std::int64_t userId,
                                                               const std::string& userName) const {
  const std::string now = datetime::ClockNow().SqlText();
  // The parameters must follow the placeholders: four SET values, then the ids that In appends,
  // then the user id. For ids 7 and 9 of user 5 that is "1", now, userName, now, 7, 9, 5.
  dal::Params ps = dal::Args("1", now, userName, now);
  std::string in = dal::In("id", ids, ps);
  ps.push_back(userId);
  DB.Exec("UPDATE sys_annountcement_send SET read_flag = ?, read_time = ?, update_by = ?, "
          "update_time = ? WHERE " + in + " AND user_id = ?",
          ps);
}

void AnnouncementSendService::DeleteAnnouncementSend(const std::vector<std::int64_t>& ids,
                                                     std::int64_t userId) const {
  // Same order as the statement below: the ids first, the user id last. Ids that belong to someone
  // else are left alone without an error.
  dal::Params ps;
  std::string in = dal::In("id", ids, ps);
  ps.push_back(userId);
  DB.Exec("DELETE FROM sys_annountcement_send WHERE " + in + " AND user_id = ?", ps);
}

std::int64_t AnnouncementSendService::GetUnreadCount(std::int64_t userId) {
  return dal::QueryInt(DB, kCountUnread, dal::Args(userId));
}

}  // namespace kv::service::system
