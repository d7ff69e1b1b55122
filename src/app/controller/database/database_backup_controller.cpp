/*
 * Serves the backup page: reads the settings row, lists backup files, makes a backup by hand and
 * stores the schedule. Every handler asks for a service on the shared handle, and most answers go
 * out through one reply helper. Saving the schedule is the one path with a fixed order: check,
 * store, stop, start again.
 */
#include "app/controller/database/database_backup_controller.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/controller/handler_support.h"
#include "app/dto/database/database.h"
#include "app/service/database/database_backup_service.h"
#include "framework/dal/db.h"
#include "framework/response/response.h"

namespace kv::controller::database {

namespace {

using nlohmann::json;
using service::database::DatabaseBackupService;
using service::database::NewDatabaseBackupService;

// The replies {code, msg, data} of the backup page.
void Reply(web::Context& c, int code, const std::string& msg, json data) {
  // Starts from the success reply even for errors. SetCode then puts in the given code, so a
  // failure keeps the same {code, msg, data} shape.
  response::NewSuccess().SetCode(code).SetMsg(msg).SetData("data", std::move(data)).Json(c);
}

// Reads the settings row into `set`; a failed read is answered with its text, data null.
bool ReadSettings(web::Context& c, model::system::BaseSet& set) {
  try {
    set = NewDatabaseBackupService(dal::DB()).GetBaseSetParameters();
    return true;
  } catch (const std::exception& e) {
    Reply(c, response::CodeError, e.what(), nullptr);
    return false;
  }
}

}  // namespace

void DatabaseBackupController::GetLastBackupDateTime(web::Context& c) {
  json last = nullptr;
  try {
    model::system::BaseSet set = NewDatabaseBackupService(dal::DB()).GetBaseSetParameters();
    // A date never set and a failed read both leave `last` null, and the reply is a success in
    // either case.
    if (!set.LastBackDate.IsZero()) last = set.LastBackDate.SqlText();
  } catch (const std::exception&) {
  }
  Reply(c, response::CodeSuccess, "success", {{"lastBackDate", last}});
}

void DatabaseBackupController::GetBackupFiles(web::Context& c) {
  std::vector<dto::database::BackupFileItem> files;
  try {
    files = NewDatabaseBackupService(dal::DB()).GetBackupFiles();
  } catch (const std::exception&) {
    return Fail(c, "获取备份文件列表失败");
  }
  Reply(c, response::CodeSuccess, "success", files);
}

void DatabaseBackupController::GetAutoBackupParameters(web::Context& c) {
  model::system::BaseSet set;
  if (!ReadSettings(c, set)) return;
  dto::database::AutoBackupParameters p;
  // Copies just the five schedule fields, where GetBaseSet answers the whole row.
  p.IsAutoBackEveryDay = set.IsAutoBackEveryDay;
  p.IsAutoBackEveryWeek = set.IsAutoBackEveryWeek;
  p.TimeOfEveryDayBackup = set.TimeOfEveryDayBackup;
  p.TimeOfEveryWeekBackup = set.TimeOfEveryWeekBackup;
  p.WeekOfEveryWeekBackup = set.WeekOfEveryWeekBackup;
  Reply(c, response::CodeSuccess, "success", p);
}

void DatabaseBackupController::GetBaseSet(web::Context& c) {
  model::system::BaseSet set;
  if (ReadSettings(c, set)) Reply(c, response::CodeSuccess, "success", set);
}

void DatabaseBackupController::StartBackup(web::Context& c) {
  service::database::BackupResult r = NewDatabaseBackupService(dal::DB()).CreateBackup();
  // The file name is read only once the error text is known to be empty.
  if (!r.error.empty()) return Fail(c, r.error);
  Reply(c, response::CodeSuccess, "数据库备份成功", {{"fileName", r.fileName}});
}

void DatabaseBackupController::SaveAutoBackupParameters(web::Context& c) {
  dto::database::SaveAutoBackupRequest req;
  if (!BindInto(c, req)) return;
  // Checked before anything is written, so a refused schedule leaves the stored row and the
  // running schedule as they were.
  if (std::string refusal = service::database::CheckSchedule(req); !refusal.empty()) {
    return Fail(c, refusal);
  }
  DatabaseBackupService svc = NewDatabaseBackupService(dal::DB());
  try {
    svc.SaveAutoBackupParameters(req.IsBackupEveryday, req.IsBackupEveryWeek, req.Value1,
                                 req.WeekSelect, req.Value2);
  } catch (const std::exception& e) {
    return Fail(c, e.what());
  }
  // Reached only after the save went through, since a throw has returned above. The old schedule
  // is stopped before the new one starts, so that the two do not run side by side.
  svc.StopAutoBackup();
  svc.InitAutoBackup();
  response::NewSuccess().SetMsg("成功").Json(c);
}

}  // namespace kv::controller::database
