/*
 * Serves one settings row, the one with the lowest id, which the read, the save and the picture
 * clearing all find through FirstRow. A read falls back to defaults held in memory, while a save
 * turns those defaults into a stored row when the table is empty. Saving notes which columns were
 * sent and updates just those, so fields absent from a request keep their stored values. Clearing
 * the picture deals with the file first and then empties the column, with the path checks kept in
 * deleteBgFile.
 */
#include "app/service/system/base_set_service.h"

#include <filesystem>
#include <span>
#include <string_view>
#include <system_error>
#include <vector>

#include "config/config.h"

namespace kv::service::system {

namespace {

namespace fs = std::filesystem;
using model::system::BaseSet;

constexpr const char* kCountLogininfor = "SELECT COUNT(*) FROM sys_logininfor";
constexpr const char* kCountOperlog = "SELECT COUNT(*) FROM sys_oper_log";
constexpr const char* kClearPicture = "UPDATE baseset SET background_picurl = '' WHERE id = ?";

// A failed count becomes 0, so an unreadable log table costs GetInfo one number and not the whole
// settings answer.
std::int64_t CountOrZero(dal::Db& db, const char* sql) {
  try {
    return dal::QueryInt(db, sql);
  } catch (const dal::DbError&) {
    return 0;
  }
}

// True when `p` is `dir` itself or lies below it; both absolute and normalised.
bool Inside(const fs::path& p, const fs::path& dir) {
  // Whole path components are compared, not text: with dir /a/up/background, the path
  // /a/up/background2/x fails at the last name although its text begins the same.
  auto d = dir.begin(), e = p.begin();
  for (; d != dir.end(); ++d, ++e) {
    if (d->empty()) continue;  // the trailing "" of a folder written with a final separator
    if (e == p.end() || *d != *e) return false;
  }
  return true;
}

}  // namespace

std::optional<BaseSet> SystemSettingService::FirstRow() {
  return dal::First<BaseSet>(DB, "ORDER BY id");
}

nlohmann::json SystemSettingService::GetInfo() {
  BaseSet row = FirstRow().value_or(model::system::DefaultBaseSet());
  nlohmann::json info = row;
  info["logininforCount"] = CountOrZero(DB, kCountLogininfor);
  info["operlogCount"] = CountOrZero(DB, kCountOperlog);
  return info;
}

void SystemSettingService::Save(const SaveRequest& req) {
  std::optional<BaseSet> first = FirstRow();
  // Without a row the values shown so far were the defaults; a new row starts from them, with
  // the backup schedule off.
  BaseSet row = first.value_or(model::system::DefaultBaseSet());
  std::vector<std::string_view> columns;
  // An unsent field leaves both the row and the column list untouched; a sent one enters both,
  // even when its value equals the stored one.
  auto take = [&](const auto& sent, auto& stored, const char* column) {
    if (!sent) return;
    stored = *sent;
    columns.push_back(column);
  };
  take(req.Isadd, row.Isadd, "isadd");
  take(req.IdLength, row.IdLength, "id_length");
  take(req.LeftWidth, row.LeftWidth, "left_width");
  take(req.BirthdayReminderDays, row.BirthdayReminderDays, "birthday_reminder_days");
  take(req.LaborReminderDays, row.LaborReminderDays, "labor_reminder_days");
  take(req.ReviewReminderDays, row.ReviewReminderDays, "review_reminder_days");
  take(req.LeaveReminderDays, row.LeaveReminderDays, "leave_reminder_days");
  take(req.IsNickName, row.IsNickName, "is_nick_name");
  take(req.IsPic, row.IsPic, "isPic");
  take(req.BackgroundPicurl, row.BackgroundPicurl, "background_picurl");
  take(req.IsReminderLoginfo, row.IsReminderLoginfo, "is_reminder_loginfo");
  take(req.LoginfoNumber, row.LoginfoNumber, "loginfo_number");
  take(req.IsReminderOperinfo, row.IsReminderOperinfo, "is_reminder_operinfo");
  take(req.OperNumber, row.OperNumber, "oper_number");
  if (!first) {
    // The insert takes the whole row, so unsent fields are stored with their defaults and the
    // column list plays no part.
    row.Id = 0;
    dal::Insert(DB, row);
    return;
  }
  if (!columns.empty()) dal::Update(DB, row, std::span<const std::string_view>(columns));
}

void SystemSettingService::ClearBackgroundImage() {
  std::optional<BaseSet> row = FirstRow();
  if (!row) throw dal::DbError(0, "record not found");
  // deleteBgFile reports no failure, so the column is emptied even when the file was missing or
  // refused.
  if (!row->BackgroundPicurl.empty()) deleteBgFile(row->BackgroundPicurl);
  DB.Exec(kClearPicture, dal::Args(row->Id));
}

void deleteBgFile(const std::string& storedPath) {
  if (storedPath.find_first_not_of(" \t\r\n\v\f") == std::string::npos) return;
  std::error_code ec;
  fs::path work = fs::current_path(ec);
  if (ec) return;
  // One leading slash is dropped because joining an absolute path would replace the working
  // folder: "/up/background/a.png" becomes "up/background/a.png" below it.
  std::string rel = storedPath.front() == '/' ? storedPath.substr(1) : storedPath;
  // Symbolic links are resolved on both sides, so a link cannot lead the deletion elsewhere.
  fs::path target = fs::weakly_canonical(work / rel, ec);
  if (ec) return;
  fs::path folder = fs::weakly_canonical(work / config::Data.kvsoft.upFilesPath / "background", ec);
  if (ec) return;
  fs::path root = fs::weakly_canonical(work, ec);
  if (ec) return;
  // The folder itself is excluded because Inside accepts equality. The root test refuses the
  // target when the configured upload path leads out of the working folder.
  if (target == folder || !Inside(target, folder) || !Inside(target, root)) return;
  if (!fs::is_regular_file(fs::symlink_status(target, ec))) return;
  fs::remove(target, ec);
}

}  // namespace kv::service::system
