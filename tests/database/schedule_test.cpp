// The automatic backup schedule with injected clocks: which minutes and weekdays the rules
// match, the 60-second guard, two rules in one check, the steady phase of the ticks (also after
// a save), a prompt stop, and one real run with a shortened period.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/service/database/database_backup_service.h"
#include "database_support.h"
#include "framework/dal/db.h"

namespace {

using kv::datetime::TimePoint;
using kv::service::database::BackupClock;
using kv::service::database::DatabaseBackupService;
using kv::service::database::SetBackupClock;
using kv::service::database::StopSignal;
using nlohmann::json;
using steady = std::chrono::steady_clock;
using std::chrono::seconds;

TimePoint At(int d, int h, int mi, int s = 0) { return *TimePoint::Local(2025, 3, d, h, mi, s); }

// A wall clock that stands still until a backup sleeps for a free file name.
struct FakeWall {
  std::mutex m;
  TimePoint t;
  TimePoint Now() {
    std::lock_guard<std::mutex> g(m);
    return t;
  }
  void Set(TimePoint v) {
    std::lock_guard<std::mutex> g(m);
    t = v;
  }
  void Sleep(std::chrono::milliseconds d) {
    std::lock_guard<std::mutex> g(m);
    t = TimePoint::FromUnix((t.UnixMilli() + d.count()) / 1000);
  }
};

class Schedule : public kvtest::ServerTest {
 protected:
  void SetUp() override {
    dbtest::UseFakeClient("mysqldump", "echo '-- dump'\n");
    dbtest::EmptyBackupDir();
    kvtest::Env::Get().Sql(
        "UPDATE baseset SET last_back_date = NULL, is_auto_back_every_day = 0, "
        "is_auto_back_every_week = 0");
    SetBackupClock(WallClock());
  }
  // The fake wall clock; a loop that outlives the test keeps it alive.
  BackupClock WallClock() const {
    BackupClock c;
    c.now = [w = wall_] { return w->Now(); };
    c.sleep = [w = wall_](std::chrono::milliseconds d) { w->Sleep(d); };
    return c;
  }
  void TearDown() override {
    Service().StopAutoBackup();
    SetBackupClock({});
  }
  static DatabaseBackupService Service() { return DatabaseBackupService(kv::dal::DB()); }
  static void Rules(bool day, const std::string& dayTime, bool week, const std::string& weekDay,
                    const std::string& weekTime, const std::string& last = "NULL") {
    kvtest::Env::Get().Sql(
        "UPDATE baseset SET is_auto_back_every_day = " + std::to_string(day) +
        ", time_of_every_day_backup = '" + dayTime +
        "', is_auto_back_every_week = " + std::to_string(week) + ", week_of_every_week_backup = '" +
        weekDay + "', time_of_every_week_backup = '" + weekTime + "', last_back_date = " + last);
  }

  std::shared_ptr<FakeWall> wall_ = std::make_shared<FakeWall>();
};

TEST_F(Schedule, RulesMatchTheirMinuteAndWeekdayOnly) {
  struct Case {
    const char* what;
    bool day;
    const char* dayTime;
    bool week;
    const char* weekDay;
    const char* weekTime;
    TimePoint now;
    std::size_t backups;
  };
  const Case cases[] = {
      {"daily at its minute", true, "08:30", false, "", "", At(10, 8, 30, 59), 1},
      {"daily a minute early", true, "08:30", false, "", "", At(10, 8, 29, 59), 0},
      {"daily switched off", false, "08:30", false, "", "", At(10, 8, 30), 0},
      {"daily without leading zero", true, "8:30", false, "", "", At(10, 8, 30), 0},
      {"daily 24:00 at midnight", true, "24:00", false, "", "", At(11, 0, 0), 0},
      {"daily 00:00 at midnight", true, "00:00", false, "", "", At(11, 0, 0), 1},
      {"daily empty", true, "", false, "", "", At(10, 0, 0), 0},
      {"weekly 1 on Sunday", false, "", true, "1", "22:05", At(9, 22, 5), 1},
      {"weekly 1 on Monday", false, "", true, "1", "22:05", At(10, 22, 5), 0},
      {"weekly 7 on Saturday", false, "", true, "7", "22:05", At(8, 22, 5), 1},
      {"weekly 7 on Sunday", false, "", true, "7", "22:05", At(9, 22, 5), 0},
      {"weekly 2 on Monday", false, "", true, "2", "22:05", At(10, 22, 5), 1},
      {"weekly switched off", false, "", false, "2", "22:05", At(10, 22, 5), 0},
      {"weekly at another minute", false, "", true, "2", "22:05", At(10, 22, 6), 0},
      {"both rules in one minute", true, "22:05", true, "2", "22:05", At(10, 22, 5), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dbtest::EmptyBackupDir();
    Rules(c.day, c.dayTime, c.week, c.weekDay, c.weekTime);
    wall_->Set(c.now);
    Service().checkAndBackup();
    EXPECT_EQ(dbtest::BackupFileNames().size(), c.backups);
  }
  // Weekday numbers outside 1..7 and an empty one never match, whatever the day.
  for (const char* day : {"0", "8", ""}) {
    for (int d = 8; d <= 14; ++d) {
      SCOPED_TRACE(std::string(day) + " on 2025-03-" + std::to_string(d));
      dbtest::EmptyBackupDir();
      Rules(false, "", true, day, "22:05");
      wall_->Set(At(d, 22, 5));
      Service().checkAndBackup();
      EXPECT_EQ(dbtest::BackupFileNames().size(), 0u);
    }
  }
}

TEST_F(Schedule, TwoRulesInOneCheckGiveTwoFilesOneSecondApart) {
  Rules(true, "22:05", true, "2", "22:05");
  wall_->Set(At(10, 22, 5, 7));
  Service().checkAndBackup();
  EXPECT_EQ(dbtest::BackupFileNames(),
            (std::vector<std::string>{"2025-03-10_220507.sql", "2025-03-10_220508.sql"}));
}

TEST_F(Schedule, TheGuardKeepsBackupsAMinuteApart) {
  struct Case {
    const char* last;
    std::size_t backups;
  };
  const Case cases[] = {
      {"NULL", 1},
      {"'2025-03-10 08:29:40'", 0},  // 30 s before
      {"'2025-03-10 08:29:11'", 0},  // 59 s before
      {"'2025-03-10 08:29:10'", 1},  // 60 s before
      {"'2025-03-10 08:20:00'", 1},
      {"'2025-03-10 08:31:00'", 0},  // a backup time ahead of the clock
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    dbtest::EmptyBackupDir();
    Rules(true, "08:30", false, "", "", c.last);
    wall_->Set(At(10, 8, 30, 10));
    Service().checkAndBackup();
    EXPECT_EQ(dbtest::BackupFileNames().size(), c.backups);
  }
  EXPECT_TRUE(DatabaseBackupService::shouldBackup(TimePoint(), At(10, 8, 30)));
}

// The loop's waits, recorded: each wait moves the steady clock to the value the test scripted
// for it and returns at once, until the script runs out; then it waits for the stop signal.
struct ScriptedTicks {
  std::mutex m;
  std::condition_variable cv;
  steady::time_point base = steady::time_point() + std::chrono::hours(1000);
  steady::time_point now = base;
  std::vector<steady::duration> wakeAt;  // offsets from base, one per wait
  std::vector<steady::duration> asked;   // the deadlines asked for, as offsets from base
  int ended = 0;                         // waits that returned because of the stop signal

  static BackupClock Clock(std::shared_ptr<ScriptedTicks> self) {
    BackupClock c;
    c.steadyNow = [self] {
      std::lock_guard<std::mutex> g(self->m);
      return self->now;
    };
    c.waitUntil = [self](const StopSignal& stop, steady::time_point deadline) {
      {
        std::lock_guard<std::mutex> g(self->m);
        self->asked.push_back(deadline - self->base);
        self->cv.notify_all();
        if (self->asked.size() <= self->wakeAt.size()) {
          self->now = self->base + self->wakeAt[self->asked.size() - 1];
          return true;
        }
      }
      while (stop.WaitUntil(steady::now() + std::chrono::milliseconds(20))) {
      }
      std::lock_guard<std::mutex> g(self->m);
      ++self->ended;
      self->cv.notify_all();
      return false;
    };
    return c;
  }
  bool WaitFor(std::size_t deadlines, int endedWaits = 0) {
    std::unique_lock<std::mutex> lk(m);
    return cv.wait_for(lk, seconds(10),
                       [&] { return asked.size() >= deadlines && ended >= endedWaits; });
  }
};

TEST_F(Schedule, TicksKeepTheirPhaseAndASaveStartsAFreshOne) {
  auto shared = std::make_shared<ScriptedTicks>();
  ScriptedTicks& ticks = *shared;
  // Wakes late by 130 s, then 5 s: the next deadlines stay on the 60-second grid.
  ticks.wakeAt = {seconds(190), seconds(245)};
  SetBackupClock(ScriptedTicks::Clock(shared));
  Service().InitAutoBackup();
  ASSERT_TRUE(ticks.WaitFor(3));
  {
    std::lock_guard<std::mutex> g(ticks.m);
    EXPECT_EQ(ticks.asked,
              (std::vector<steady::duration>{seconds(60), seconds(240), seconds(300)}));
    ticks.now = ticks.base + seconds(1000);
  }

  // A refused save leaves the running schedule alone; a good one restarts it from now.
  auto admin = As(1, "admin");
  json bad = admin.Post("/api/database/backup/saveAutoBackupParameters",
                        {{"isBackupEveryday", true}, {"value1", "25:00"}});
  EXPECT_EQ(bad["code"], 500);
  json ok = admin.Post("/api/database/backup/saveAutoBackupParameters",
                       {{"isBackupEveryday", true}, {"value1", "03:00"}});
  ASSERT_EQ(ok["code"], 200);
  ASSERT_TRUE(ticks.WaitFor(4, 1));
  {
    std::lock_guard<std::mutex> g(ticks.m);
    EXPECT_EQ(ticks.asked.size(), 4u);
    EXPECT_EQ(ticks.asked.back(), seconds(1060));
    EXPECT_EQ(ticks.ended, 1);  // the first loop ended
  }
  Service().StopAutoBackup();
  EXPECT_TRUE(ticks.WaitFor(4, 2));
}

TEST_F(Schedule, StopEndsAWaitingLoopPromptly) {
  std::mutex m;
  std::condition_variable cv;
  std::optional<bool> result;
  BackupClock c;
  c.waitUntil = [&](const StopSignal& stop, steady::time_point deadline) {
    bool r = stop.WaitUntil(deadline);
    std::lock_guard<std::mutex> g(m);
    result = r;
    cv.notify_all();
    return r;
  };
  SetBackupClock(c);
  Service().InitAutoBackup();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  auto stopped = steady::now();
  Service().StopAutoBackup();
  std::unique_lock<std::mutex> lk(m);
  ASSERT_TRUE(cv.wait_for(lk, seconds(5), [&] { return result.has_value(); }));
  EXPECT_FALSE(*result);
  EXPECT_LT(steady::now() - stopped, seconds(2));  // the period is 60 s
}

TEST_F(Schedule, ARealRunWithAShortPeriodBacksUpOnceInItsMinute) {
  BackupClock c = WallClock();
  c.period = std::chrono::milliseconds(50);
  SetBackupClock(c);
  wall_->Set(At(10, 8, 30, 10));
  Rules(true, "08:30", false, "", "");
  Service().InitAutoBackup();
  for (int i = 0; i < 500 && dbtest::BackupFileNames().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // More ticks pass; the guard keeps further ones out.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  Service().StopAutoBackup();
  EXPECT_EQ(dbtest::BackupFileNames(), std::vector<std::string>{"2025-03-10_083010.sql"});
  EXPECT_EQ(kvtest::Text("SELECT last_back_date FROM baseset"), "2025-03-10 08:30:10");
}

}  // namespace
