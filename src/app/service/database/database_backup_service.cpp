/*
 * Makes SQL dumps on request and from a schedule run by a detached thread. On each tick the thread
 * reads the settings row, compares the wall clock with the daily and weekly rules and calls
 * CreateBackup, the same method a manual backup uses. CreateBackup holds the maintenance mutex,
 * dumps into the partial folder, renames the finished file and stores the time, which shouldBackup
 * later reads to prevent a repeat. The schedule's ticker and stop signal are shared under
 * backupMutex, and the replaceable clocks have a lock of their own.
 */
#include "app/service/database/database_backup_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "app/service/database/mysql_client.h"
#include "config/config.h"
#include "framework/dal/bootstrap.h"
#include "platform/unique_fd.h"

namespace kv::service::database {

namespace {

namespace fs = std::filesystem;
using model::system::BaseSet;
using steady = std::chrono::steady_clock;

// Readers and writers of the settings use the same order, so they all meet the same row when the
// table holds several.
constexpr const char* kFirstRow = "ORDER BY id";

// ---- clocks -----------------------------------------------------------------------------------

std::mutex& ClockLock() {
  // A local static is built on first use, so the lock is ready even when called during the
  // start-up of another source file.
  static std::mutex m;
  return m;
}

BackupClock& ClockSlot() {
  static BackupClock c;
  return c;
}

// Fills the gaps when the clock is read, so a test may replace a single function and leave the
// others empty.
BackupClock WithDefaults(BackupClock c) {
  if (!c.now) c.now = [] { return datetime::TimePoint::Now(); };
  if (!c.steadyNow) c.steadyNow = [] { return steady::now(); };
  if (!c.waitUntil) {
    c.waitUntil = [](const StopSignal& stop, steady::time_point t) { return stop.WaitUntil(t); };
  }
  if (!c.sleep) c.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  // autoBackupLoop divides by the period and adds multiples of it, so zero or less must not get
  // through.
  if (c.period <= std::chrono::milliseconds::zero()) c.period = std::chrono::seconds(60);
  return c;
}

// Returns a copy, so the lock is not held while a caller sleeps or waits through it.
BackupClock Clock() {
  std::lock_guard<std::mutex> g(ClockLock());
  return WithDefaults(ClockSlot());
}

// ---- the schedule -----------------------------------------------------------------------------

// The schedule's ticker: ticks at start + k * period on the steady clock.
struct Ticker {
  steady::time_point start;
  BackupClock clock;
};

std::mutex backupMutex;                  // guards the two below
std::shared_ptr<Ticker> backupTicker;    // none while stopped
std::shared_ptr<StopSignal> backupStop;  // none while stopped

// Ends the running schedule; the caller holds backupMutex.
void StopLocked() {
  // The loop holds its own shared pointers, so the signal outlives the resets below and the thread
  // still sees it.
  if (backupStop) backupStop->Raise();
  backupStop.reset();
  backupTicker.reset();
}

// Takes all its state by value because nobody joins the thread. The service copy still refers to
// the same Db, which must outlive the loop.
void autoBackupLoop(DatabaseBackupService svc, std::shared_ptr<Ticker> ticker,
                    std::shared_ptr<StopSignal> stop) {
  const auto period = ticker->clock.period;
  // Starts at 1, so the first check comes one period after the start and not at once.
  for (std::int64_t k = 1;; ++k) {
    // The second test catches a stop raised just after the wait ended on time.
    if (!ticker->clock.waitUntil(*stop, ticker->start + k * period) || stop->Raised()) return;
    svc.checkAndBackup();
    // Ticks that passed during a long check are dropped, the phase stays.
    std::int64_t passed = (ticker->clock.steadyNow() - ticker->start) / period;
    // With a 60-second period, a check begun at tick 1 and ended 200 seconds after the start gives
    // passed = 3; k becomes 3, then 4, and the next tick is at 240 seconds. After a quick check k
    // keeps its value.
    k = std::max(k, passed);
  }
}

// ---- helpers ----------------------------------------------------------------------------------

// "%02d:%02d" of the hour and minute.
std::string ClockText(const datetime::TimePoint& t) {
  datetime::CivilTime c = t.Civil();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d", c.hour, c.minute);
  return buf;
}

// 1 Sunday ... 7 Saturday.
std::string WeekdayNumber(const datetime::TimePoint& t) {
  // The format counts from 0 for Sunday, so Monday's "1" becomes "2", in line with the 1 to 7 that
  // CheckSchedule accepts.
  return std::to_string(std::stoi(t.Format("%w")) + 1);
}

// Demands two digits on each side because checkAndBackup compares texts: "9:05" would not equal
// the "09:05" that ClockText makes.
bool IsClockTime(const std::string& s) {
  auto digit = [&](std::size_t i) { return s[i] >= '0' && s[i] <= '9'; };
  // The length is tested first, so the indexing after it stays inside the string.
  if (s.size() != 5 || s[2] != ':' || !digit(0) || !digit(1) || !digit(3) || !digit(4)) {
    return false;
  }
  int h = (s[0] - '0') * 10 + (s[1] - '0');
  int m = (s[3] - '0') * 10 + (s[4] - '0');
  return h <= 23 && m <= 59;
}

}  // namespace

// ---- StopSignal -------------------------------------------------------------------------------

void StopSignal::Raise() {
  {
    // Set under the lock so that a waiter between its test and its sleep cannot miss the wake-up.
    // The lock is released before the notification.
    std::lock_guard<std::mutex> g(m_);
    raised_ = true;
  }
  cv_.notify_all();
}

bool StopSignal::Raised() const {
  std::lock_guard<std::mutex> g(m_);
  return raised_;
}

bool StopSignal::WaitUntil(steady::time_point deadline) const {
  std::unique_lock<std::mutex> lk(m_);
  // The predicate absorbs spurious wake-ups and makes a wait on an already raised signal return at
  // once.
  return !cv_.wait_until(lk, deadline, [this] { return raised_; });
}

void SetBackupClock(BackupClock clock) {
  std::lock_guard<std::mutex> g(ClockLock());
  ClockSlot() = std::move(clock);
}

// ---- the schedule -----------------------------------------------------------------------------

void DatabaseBackupService::InitAutoBackup() {
  std::lock_guard<std::mutex> g(backupMutex);
  // Ends the previous loop first, so a repeated call does not leave two schedules ticking.
  StopLocked();
  BackupClock clock = Clock();
  // The ticker keeps its own copy of the clock, which is why a later SetBackupClock does not
  // change this run.
  backupTicker = std::make_shared<Ticker>(Ticker{clock.steadyNow(), clock});
  backupStop = std::make_shared<StopSignal>();
  try {
    // Detached, so the stop signal is the only way to end it.
    std::thread(autoBackupLoop, *this, backupTicker, backupStop).detach();
  } catch (const std::system_error&) {
    // Without a thread there is no schedule until the next save; start-up goes on.
    StopLocked();
  }
}

void DatabaseBackupService::StopAutoBackup() {
  std::lock_guard<std::mutex> g(backupMutex);
  StopLocked();
}

bool DatabaseBackupService::shouldBackup(const datetime::TimePoint& last,
                                         const datetime::TimePoint& now) {
  if (last.IsZero()) return true;
  // A last backup at 09:30:00 blocks until 09:31:00. One later than now gives a negative
  // difference and blocks as well.
  return now.UnixMilli() - last.UnixMilli() >= 60 * 1000;
}

void DatabaseBackupService::checkAndBackup() {
  BaseSet set;
  try {
    // Read again on each tick, so saved changes count without a restart of the schedule.
    set = GetBaseSetParameters();
  } catch (const std::exception&) {
    // Gives up this tick only; the loop tries again at the next one.
    return;
  }
  // Taken once, so both rules judge the same minute and weekday.
  datetime::TimePoint now = Clock().now();
  std::string clockText = ClockText(now);
  // The text matches for the whole minute, so a later check within it relies on shouldBackup to
  // hold back another dump.
  if (set.IsAutoBackEveryDay && !set.TimeOfEveryDayBackup.empty() &&
      set.TimeOfEveryDayBackup == clockText && shouldBackup(set.LastBackDate, now)) {
    (void)CreateBackup();
  }
  if (set.IsAutoBackEveryWeek && !set.WeekOfEveryWeekBackup.empty() &&
      !set.TimeOfEveryWeekBackup.empty() && set.WeekOfEveryWeekBackup == WeekdayNumber(now) &&
      set.TimeOfEveryWeekBackup == clockText && shouldBackup(set.LastBackDate, now)) {
    (void)CreateBackup();
  }
}

// A rule that is switched off is not checked, so its leftover values do not block a save.
std::string CheckSchedule(const dto::database::SaveAutoBackupRequest& req) {
  if (req.IsBackupEveryday && !IsClockTime(req.Value1)) {
    return "每日备份时间格式不正确，应为 00:00 至 23:59";
  }
  if (req.IsBackupEveryWeek) {
    if (!IsClockTime(req.Value2)) return "每周备份时间格式不正确，应为 00:00 至 23:59";
    const std::string& d = req.WeekSelect;
    if (d.size() != 1 || d[0] < '1' || d[0] > '7') return "每周备份的星期不正确，应为 1 至 7";
  }
  return "";
}

// ---- the settings row -------------------------------------------------------------------------

BaseSet DatabaseBackupService::GetBaseSetParameters() {
  return dal::First<BaseSet>(DB, kFirstRow).value_or(BaseSet{});
}

void DatabaseBackupService::SaveAutoBackupParameters(bool everyDay, bool everyWeek,
                                                     const std::string& dayTime,
                                                     const std::string& weekDay,
                                                     const std::string& weekTime) {
  // The row is read first to learn whether to insert or update, and so that an update has its key.
  std::optional<BaseSet> first = dal::First<BaseSet>(DB, kFirstRow);
  BaseSet row = first.value_or(BaseSet{});
  row.IsAutoBackEveryDay = everyDay;
  row.IsAutoBackEveryWeek = everyWeek;
  row.TimeOfEveryDayBackup = dayTime;
  row.WeekOfEveryWeekBackup = weekDay;
  row.TimeOfEveryWeekBackup = weekTime;
  if (!first) {
    dal::Insert(DB, row);
    return;
  }
  // Names just the schedule columns, so a last backup time stored meanwhile by a running dump is
  // not overwritten with the older one read above.
  dal::Update(DB, row,
              {"is_auto_back_every_day", "is_auto_back_every_week", "time_of_every_day_backup",
               "time_of_every_week_backup", "week_of_every_week_backup"});
}

void DatabaseBackupService::UpdateLastBackupDateTime(const datetime::TimePoint& t) {
  std::optional<BaseSet> first = dal::First<BaseSet>(DB, kFirstRow);
  BaseSet row = first.value_or(BaseSet{});
  row.LastBackDate = t;
  if (!first) {
    dal::Insert(DB, row);
    return;
  }
  // Limited to one column for the same reason: a schedule saved during the dump must survive.
  dal::Update(DB, row, {"last_back_date"});
}

// ---- the files --------------------------------------------------------------------------------

std::vector<dto::database::BackupFileItem> DatabaseBackupService::GetBackupFiles() {
  struct Entry {
    std::string name;
    fs::file_time_type time;
  };
  std::vector<Entry> files;
  std::error_code ec;
  fs::directory_iterator it(kBackupDir, ec);
  if (ec == std::errc::no_such_file_or_directory) return {};
  if (ec) throw fs::filesystem_error("open " + std::string(kBackupDir), ec);
  // A failed increment may leave the end iterator and finish the loop by itself, so ec is tested
  // again afterwards.
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& e = *it;
    if (e.is_directory()) continue;
    files.push_back({e.path().filename().string(), e.last_write_time()});  // throws
  }
  if (ec) throw fs::filesystem_error("read " + std::string(kBackupDir), ec);
  std::sort(files.begin(), files.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  // Being stable, this keeps the name order from the first sort for files with equal times, so the
  // listing does not vary between calls.
  std::stable_sort(files.begin(), files.end(),
                   [](const Entry& a, const Entry& b) { return a.time > b.time; });
  std::vector<dto::database::BackupFileItem> out;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The id is just the position in this listing, "0" for the newest, and shifts when a file is
    // added or removed.
    out.push_back({std::to_string(i), files[i].name});
  }
  return out;
}

BackupResult DatabaseBackupService::CreateBackup() {
  BackupClock clock = Clock();
  std::error_code ec;
  fs::create_directories(kBackupDir, ec);
  if (ec) return {"", "创建备份目录失败：mkdir " + std::string(kBackupDir) + ": " + ec.message()};

  // Held to the end of the method, so choosing the name, dumping and renaming form one step that
  // no other backup or restore can enter. It is not recursive: a caller must not hold it already.
  std::lock_guard<std::mutex> serial(MaintenanceMutex());
  // The name carries the start time; while a dump of that second exists, the next second's.
  std::string name;
  for (;;) {
    datetime::TimePoint start = clock.now();
    name = start.Format("%Y-%m-%d_%H%M%S") + ".sql";
    if (!fs::exists(fs::path(kBackupDir) / name, ec)) break;
    // Sleeps for the rest of the second: at 09:30:15.250 that is 750 ms, after which the name for
    // 09:30:16 is tried.
    clock.sleep(std::chrono::milliseconds(1000 - start.Nanos() / 1000000));
  }

  dal::ClientPath dump = dal::FindMysqlClientPath("mysqldump");
  if (!dump.ok()) return {"", "定位 mysqldump 失败：" + dump.error};

  // The result is not tested here, because a missing folder makes the open below fail with its own
  // message.
  fs::create_directories(kPartialDir, ec);
  std::string partial = (fs::path(kPartialDir) / name).string();
  // The dump holds every password hash: readable by the server's account only, whatever the
  // umask or the mode of a file of that name left behind.
  platform::UniqueFd out(
      open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!out) return {"", "创建备份文件失败：" + FileErrorText("open", partial, errno)};
  if (fchmod(out.Get(), 0600) != 0) {
    return {"", "创建备份文件失败：" + FileErrorText("chmod", partial, errno)};
  }

  std::string err = RunMysqlClient(config::Data.mysql, dump.path, {}, -1, out.Get());
  // Flushed before the rename, so the final name does not appear for data that is not yet on disk.
  if (err.empty() && fsync(out.Get()) != 0) err = FileErrorText("fsync", partial, errno);
  out.Reset();  // the fsync above reported what a lost write would
  if (err.empty()) {
    std::string final = (fs::path(kBackupDir) / name).string();
    // Source and target lie under the same backup folder, so the finished dump appears in one step
    // and a listing does not meet a half-written one.
    if (std::rename(partial.c_str(), final.c_str()) != 0) {
      err = FileErrorText("rename", partial, errno);
    }
  }
  if (!err.empty()) {
    // A failed removal goes into ec and is dropped, so the caller gets the first error.
    fs::remove(partial, ec);
    return {"", "执行备份命令失败：" + err};
  }

  try {
    // Stores the time the dump ended: one begun at 02:00:00 that takes 90 seconds is recorded as
    // 02:01:30.
    UpdateLastBackupDateTime(clock.now());
  } catch (const std::exception& e) {
    // The dump stays in the folder although fileName comes back empty; the message tells the
    // caller that only the time was not saved.
    return {"", std::string("备份成功，但更新备份时间失败：") + e.what()};
  }
  return {name, ""};
}

}  // namespace kv::service::database
