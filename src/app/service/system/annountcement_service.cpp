/*
 * Manages notices from draft through release to revocation, together with the deliveries that put
 * them into user inboxes. Creation stores a draft, release resolves the receivers and inserts one
 * unread delivery for each, and revoking or deleting a notice removes its deliveries again. Notice
 * and deliveries change in one transaction, so neither is stored without the other. The remaining
 * functions turn loosely typed JSON into ids and stored codes into display labels.
 */
#include "app/service/system/annountcement_service.h"

#include <cmath>
#include <mutex>

#include "app/service/first_row.h"
#include "framework/dal/where.h"
#include "framework/datetime/datetime.h"

namespace kv::service::system {

namespace {

namespace ms = model::system;
using dto::system::AnnouncementDetailResponse;
using dto::system::AnnouncementListResponse;

constexpr const char* kNotFound = "record not found";
constexpr const char* kTitleTaken = "新增通告消息的标题：%s 失败，该标题已经存在！";

// Rows of one multi-row insert of deliveries, well below the placeholder limit of a statement.
constexpr std::size_t kDeliveriesPerInsert = 10000;

// One display text for a code within a column. Both are needed for a lookup, since codes repeat:
// "1" is a category as well as a send status.
struct Label {
  std::string_view column, code, label;
};
constexpr Label kLabels[] = {
    {"msg_category", "1", "通知公告"}, {"msg_category", "2", "系统消息"},
    {"priority", "H", "高"},           {"priority", "M", "中"},
    {"priority", "L", "低"},           {"send_status", "0", "未发布"},
    {"send_status", "1", "已发布"},    {"send_status", "2", "已撤销"},
    {"msg_type", "ALL", "全体用户"},   {"msg_type", "USER", "指定用户"},
};

// Serialises creation's title check with its insert.
std::mutex& CreateMutex() {
  static std::mutex m;
  return m;
}

// Returns "" for a text of blanks only, which Receivers relies on to skip empty entries.
std::string Trim(std::string_view s) {
  const char* blanks = " \t\r\n\v\f";
  auto a = s.find_first_not_of(blanks);
  if (a == std::string_view::npos) return "";
  auto b = s.find_last_not_of(blanks);
  return std::string(s.substr(a, b - a + 1));
}

// A JSON number as an id, its fraction cut off; nullopt outside the id range.
std::optional<std::int64_t> NumberId(const nlohmann::json& v) {
  if (v.is_number_integer()) {
    // An unsigned JSON number can exceed the signed range; without this test the conversion below
    // would turn it into a different, negative id.
    if (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
      return std::nullopt;
    return v.get<std::int64_t>();
  }
  double d = std::trunc(v.get<double>());
  // The bounds lie just inside the 64-bit limits of about 9.22e18, because casting a double beyond
  // them is undefined. 3.9 becomes 3 and -3.9 becomes -3.
  if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) return std::nullopt;
  return static_cast<std::int64_t>(d);
}

// The receivers of a release: every account for "ALL", the named ones for "USER" (a name with
// no account skipped, a name listed twice delivered twice), none for anything else.
std::vector<std::int64_t> Receivers(dal::Executor& tx, const ms::SysAnnouncement& n) {
  std::vector<std::int64_t> ids;
  if (n.MsgType == ms::NoticeTargetAll) {
    for (const auto& v : dal::Pluck(tx, "SELECT user_id FROM sys_user")) ids.push_back(std::stoll(v));
  } else if (n.MsgType == ms::NoticeTargetUser) {
    std::size_t start = 0;
    const std::string& names = n.UserIds;
    // For "a, b" the pieces are 0 to 1 and 2 to 4, giving "a" and "b" after trimming; start is
    // then 5, past the size of 4, and the loop ends. An empty text makes one pass that yields no
    // name.
    while (start <= names.size()) {
      std::size_t end = names.find(',', start);
      if (end == std::string::npos) end = names.size();
      std::string name = Trim(std::string_view(names).substr(start, end - start));
      // Moved on before the empty-name test, since `continue` would otherwise repeat the same
      // piece forever.
      start = end + 1;
      if (name.empty()) continue;
      auto found = dal::Pluck(
          tx, "SELECT user_id FROM sys_user WHERE user_name = ? ORDER BY user_id LIMIT 1",
          dal::Args(name));
      if (!found.empty()) ids.push_back(std::stoll(found.front()));
    }
  }
  return ids;
}

void InsertDeliveries(dal::Executor& tx, std::int64_t anntId, const std::vector<std::int64_t>& users,
                      const std::string& releaser, const std::string& now) {
  // 25000 users become inserts of 10000, 10000 and 5000 rows. An empty list runs no statement, so
  // a notice without receivers is still released.
  for (std::size_t from = 0; from < users.size(); from += kDeliveriesPerInsert) {
    std::size_t to = std::min(users.size(), from + kDeliveriesPerInsert);
    std::string sql =
        "INSERT INTO sys_annountcement_send (annt_id, user_id, read_flag, create_by, create_time) "
        "VALUES ";
    dal::Params ps;
    for (std::size_t i = from; i < to; ++i) {
      // The unread flag is a literal, so each row takes four parameters: a full batch uses 40000,
      // under MySQL's limit of 65535. The pushes below must keep the column order.
      sql += i == from ? "(?, ?, '0', ?, ?)" : ", (?, ?, '0', ?, ?)";
      ps.push_back(anntId);
      ps.push_back(users[i]);
      ps.push_back(releaser);
      ps.push_back(now);
    }
    tx.Exec(sql, ps);
  }
}

}  // namespace

dto::ListResult<AnnouncementListResponse> AnnouncementService::GetAnnouncementList(
    const dto::system::AnnouncementListRequest& req, dto::ListPurpose purpose) const {
  dal::Where w;
  w.Text("title", req.Title, true);
  w.Eq("msg_category", req.MsgCategory);
  w.Text("sender", req.Sender, true);
  w.Eq("send_status", req.SendStatus);
  w.Eq("priority", req.Priority);
  w.Between("send_time", req.SendTimeBegin, req.SendTimeEnd);
  dto::ListOptions o;
  o.idColumn = "`id`";
  o.idSelectionTotalZero = true;
  return dto::ListRecords<AnnouncementListResponse>(DB, w, "ORDER BY `id` DESC", req.PageNum,
                                                    req.PageSize, req.Selections, purpose, o);
}

AnnouncementListResponse AnnouncementService::GetAnnouncementByTitle(
    const std::string& title) const {
  static const std::string sql =
      dal::SelectSql<AnnouncementListResponse>() + " WHERE title = ? ORDER BY id DESC LIMIT 1";
  return FirstRowOrEmpty<AnnouncementListResponse>(DB, sql, dal::Args(title));
}

AnnouncementDetailResponse AnnouncementService::GetAnnouncementByAnntId(std::int64_t id) const {
  static const std::string sql = dal::SelectSql<AnnouncementDetailResponse>() + " WHERE id = ?";
  return FirstRowOrEmpty<AnnouncementDetailResponse>(DB, sql, dal::Args(id));
}

const rules::Table<dto::system::SaveAnnouncement>& AnnouncementRules() {
  using R = dto::system::SaveAnnouncement;
  static const rules::Table<R> t{rules::For<R>::Required(&R::Title, "标题")};
  return t;
}

std::string AnnouncementService::CreateAnnouncement(
    const dto::system::SaveAnnouncement& save) const {
  // Held until the function returns, hence past the commit. Releasing it after the title check
  // would let two concurrent calls both find the title free and insert it twice.
  std::lock_guard lock(CreateMutex());
  if (GetAnnouncementByTitle(save.Title).Id > 0) {
    // Replaces the two characters of the placeholder with the title, so the template must keep its
    // "%s".
    std::string msg = kTitleTaken;
    msg.replace(msg.find("%s"), 2, save.Title);
    return msg;
  }
  ms::SysAnnouncement row = save;
  // Fields that the server decides are reset whatever the request carried: a new notice starts as
  // a draft with no sender, send time or cancel time.
  row.Id = 0;
  row.Sender.clear();
  row.SendStatus = ms::NoticeDraft;
  row.SendTime = {};
  row.CancelTime = {};
  row.UpdateBy.clear();
  row.UpdateTime = {};
  row.CreateTime = datetime::Datetime(datetime::ClockNow());
  dal::Tx tx = DB.Begin();
  dal::Insert(tx, row);
  tx.Commit();
  return "";
}

void AnnouncementService::UpdateAnnouncement(const dto::system::SaveAnnouncement& save) const {
  ms::SysAnnouncement row = save;
  // The sender is among the updated columns, so this clears the stored one too;
  // ReleaseAnnouncement writes it anew.
  row.Sender.clear();
  row.UpdateTime = datetime::Datetime(datetime::ClockNow());
  dal::Tx tx = DB.Begin();
  // Only these columns are written. The send status and the send and cancel times are left out, so
  // an edit cannot release or revoke a notice. Inbox entries read their text from this row, so
  // they show the edit at once.
  dal::Update(tx, row,
              {"title", "msg_content", "sender", "priority", "msg_type", "msg_category", "update_by",
               "user_ids", "update_time"});
  tx.Commit();
}

void AnnouncementService::DeleteAnnouncement(const std::vector<std::int64_t>& ids) const {
  dal::Params ps;
  std::string in = dal::In("id", ids, ps);
  // The same ids are bound twice because each statement needs its own column name and parameter
  // list.
  dal::Params sendPs;
  std::string sendIn = dal::In("annt_id", ids, sendPs);
  dal::Tx tx = DB.Begin();
  tx.Exec("DELETE FROM sys_annountcement WHERE " + in, ps);
  tx.Exec("DELETE FROM sys_annountcement_send WHERE " + sendIn, sendPs);
  tx.Commit();
}

// Releases all the ids or none. An unknown id ends the call with kNotFound, and notices handled
// earlier in the loop are undone with it: for 1, 2 and a missing 99, notices 1 and 2 stay drafts.
std::string AnnouncementService::ReleaseAnnouncement(const std::vector<std::int64_t>& ids,
                                                     const std::string& releaser) const {
  // The row lock lasts until the transaction ends. A second release of the same notice waits for
  // it, then reads the new status and skips, so the deliveries are not inserted twice.
  static const std::string lockNotice =
      dal::SelectSql<ms::SysAnnouncement>() + " WHERE id = ? FOR UPDATE";
  dal::Tx tx = DB.Begin();
  for (std::int64_t id : ids) {
    auto rs = tx.Query(lockNotice, dal::Args(id));
    if (rs.empty()) return kNotFound;  // rolled back as the transaction goes out of scope
    ms::SysAnnouncement notice;
    dal::ReadRow(rs, 0, notice);
    // Released and revoked notices are passed over without an error. This also covers an id listed
    // twice, whose second pass already reads the status written by the first.
    if (notice.SendStatus != ms::NoticeDraft) continue;
    const std::string now = datetime::ClockNow().SqlText();
    tx.Exec("UPDATE sys_annountcement SET send_status = ?, send_time = ?, sender = ?, update_time = ? "
            "WHERE id = ?",
            dal::Args(ms::NoticeReleased, now, releaser, now, id));
    // The receivers come from the notice as read under the lock, and the deliveries get the same
    // time as the release.
    InsertDeliveries(tx, id, Receivers(tx, notice), releaser, now);
  }
  tx.Commit();
  return "";
}

// The notice row stays, marked as revoked, while its deliveries go, so it vanishes from the
// inboxes. It cannot be released again as it is, because ReleaseAnnouncement takes drafts only.
void AnnouncementService::CancelAnnouncement(std::int64_t id, const std::string& updater) const {
  const std::string now = datetime::ClockNow().SqlText();
  dal::Tx tx = DB.Begin();
  tx.Exec("UPDATE sys_annountcement SET send_status = ?, cancel_time = ?, update_by = ?, "
          "update_time = ? WHERE id = ?",
          dal::Args(ms::NoticeRevoked, now, updater, now, id));
  tx.Exec("DELETE FROM sys_annountcement_send WHERE annt_id = ?", dal::Args(id));
  tx.Commit();
}

// Accepts a single number, a selection text or an array mixing numbers and numeric strings.
// Entries that cannot be read are dropped without an error: [1, "2", "x", 3.7] gives 1, 2 and 3.
// Null, booleans and objects give an empty list.
std::vector<std::int64_t> ParseIdsFromInterface(const nlohmann::json& value) {
  std::vector<std::int64_t> ids;
  if (value.is_number()) {
    if (auto id = NumberId(value)) ids.push_back(*id);
  } else if (value.is_string()) {
    ids = dto::ParseSelections(value.get<std::string>()).ids;
  } else if (value.is_array()) {
    for (const auto& e : value) {
      if (e.is_number()) {
        if (auto id = NumberId(e)) ids.push_back(*id);
      } else if (e.is_string()) {
        bool ok = false;
        // `ok` tells a failed parse from a real id, which the returned number alone could not.
        std::int64_t id = dal::ParseInt(e.get<std::string>(), ok);
        if (ok) ids.push_back(id);
      }
    }
  }
  return ids;
}

std::string NoticeLabel(std::string_view column, const std::string& code) {
  for (const auto& l : kLabels)
    if (l.column == column && l.code == code) return std::string(l.label);
  // Only the category has a word for an unlisted code; other columns, including ones not in the
  // table, give an empty text.
  return column == "msg_category" ? "未知" : "";
}

}  // namespace kv::service::system
