#pragma once
// Database backups: SQL dumps written by the private MySQL installation's dump client into
// upFiles/backup, listed newest first, and the automatic schedule (a daily and a weekly rule in
// the settings row) checked by one background task every 60 seconds.
//
//   auto svc = NewDatabaseBackupService(dal::DB());
//   svc.InitAutoBackup();                     // start-up; returns at once
//   BackupResult r = svc.CreateBackup();      // r.error == "" -> r.fileName
//   "2025-03-07_093015.sql"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/dto/database/database.h"
#include "app/model/system/baseset.h"
#include "framework/dal/db.h"
#include "framework/datetime/datetime.h"

namespace kv::service::database {

// A one-shot signal; once raised it stays raised.
class StopSignal {
 public:
  void Raise();
  bool Raised() const;
  // Waits until `deadline` or until the signal is raised; false when it was raised.
  bool WaitUntil(std::chrono::steady_clock::time_point deadline) const;

 private:
  mutable std::mutex m_;
  mutable std::condition_variable cv_;
  bool raised_ = false;
};

// The clocks and waits of backups and the schedule. An empty member takes the machine's own.
struct BackupClock {
  std::function<datetime::TimePoint()> now;  // local wall time: file names, rules, last backup
  std::function<std::chrono::steady_clock::time_point()> steadyNow;  // the schedule's ticks
  // Waits for a tick; false when the stop signal was raised (default: stop.WaitUntil).
  std::function<bool(const StopSignal& stop, std::chrono::steady_clock::time_point deadline)>
      waitUntil;
  // Sleeps while a backup waits for a free file name.
  std::function<void(std::chrono::milliseconds)> sleep;
  std::chrono::milliseconds period{60000};  // between two checks of the schedule
};

// Replaces the clocks (for tests); a running schedule keeps the ones it started with.
void SetBackupClock(BackupClock clock);

// The backup folder, relative to the working folder.
inline constexpr const char* kBackupDir = "upFiles/backup";
// A dump is written here (a sub-folder of the backup folder, which the list skips) and moved
// to its name only once the client has ended with status 0; what a killed run left here is
// removed at the next start.
inline constexpr const char* kPartialDir = "upFiles/backup/.partial";

struct BackupResult {
  std::string fileName;  // without folder
  std::string error;     // "" on success
};

class DatabaseBackupService {
 public:
  explicit DatabaseBackupService(dal::Db& db) : DB(db) {}

  // (Re)starts the schedule with a fresh 60-second phase; returns at once.
  void InitAutoBackup();
  // Stops the schedule; a check that is running ends by itself.
  void StopAutoBackup();

  // One check of the daily and the weekly rule at the clock's now; failures are dropped.
  void checkAndBackup();
  // The 60-second guard: true when `last` is zero or at least 60 seconds before `now`.
  static bool shouldBackup(const datetime::TimePoint& last, const datetime::TimePoint& now);

  // The first settings row, or a record of zeros when the table has none. Throws dal::DbError.
  model::system::BaseSet GetBaseSetParameters();
  // Writes the five schedule columns of the first row (inserting a row when there is none).
  // Throws dal::DbError.
  void SaveAutoBackupParameters(bool everyDay, bool everyWeek, const std::string& dayTime,
                                const std::string& weekDay, const std::string& weekTime);
  // Writes last_back_date of the first row (inserting a row when there is none). Throws.
  void UpdateLastBackupDateTime(const datetime::TimePoint& t);
  // The backup folder's files, newest first (a missing folder: none). Throws
  // std::filesystem::filesystem_error when the folder or a file cannot be read.
  std::vector<dto::database::BackupFileItem> GetBackupFiles();
  // Makes one backup now; serialised with every other backup and restore.
  BackupResult CreateBackup();

  dal::Db& DB;
};

inline DatabaseBackupService NewDatabaseBackupService(dal::Db& db) {
  return DatabaseBackupService(db);
}

// The refusal of a schedule whose switched-on rule has a malformed time or weekday, or "".
std::string CheckSchedule(const dto::database::SaveAutoBackupRequest& req);

}  // namespace kv::service::database
