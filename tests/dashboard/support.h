#pragma once
// The dashboard suites: one server, tables emptied before each case, a fixed "now", fixture
// rows written as SQL, and reminder workbooks read back through openpyxl.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/dal/db.h"
#include "framework/datetime/datetime.h"
#include "support/api_support.h"
#include "support/files.h"

namespace dashtest {

using nlohmann::json;

// The tables the dashboard reads, emptied before each case (the top department stays).
inline void ClearTables() {
  kv::dal::DB().ExecScript(
      "DELETE FROM baseinfo; DELETE FROM department_set WHERE dept_id <> 100; "
      "DELETE FROM nation_set; DELETE FROM major_set; DELETE FROM educational_set; "
      "DELETE FROM contracts; DELETE FROM certificate; DELETE FROM certificate_review; "
      "DELETE FROM leave_manage; DELETE FROM training;");
}

inline void Sql(const std::string& sql) { kv::dal::DB().ExecScript(sql); }

// The four stored windows: birthday, labor, review, leave.
inline void Windows(int birthday, int labor, int review, int leave) {
  Sql("UPDATE baseset SET birthday_reminder_days = " + std::to_string(birthday) +
      ", labor_reminder_days = " + std::to_string(labor) +
      ", review_reminder_days = " + std::to_string(review) +
      ", leave_reminder_days = " + std::to_string(leave));
}

class DashboardTest : public kvtest::ServerTest {
 protected:
  void SetUp() override {
    ClearTables();
    Windows(7, 30, 30, 7);
    api_ = As(1, "admin");
  }
  void TearDown() override { kv::datetime::SetClock(std::nullopt); }

  // Fixes "now" at 10:00 local time of that day.
  static void Today(int y, int m, int d) {
    kv::datetime::SetClock(kv::datetime::TimePoint::Local(y, m, d, 10, 0).value());
  }
  json Get(const std::string& path) const { return api_.Get(path); }

  kvtest::Api api_;
};

// A reminder workbook as openpyxl reads it (see reminder_book.py).
inline json ReadBook(const std::string& bytes) {
  std::string path = kvtest::ScratchFile("reminders.xlsx");
  kvtest::WriteFile(path, bytes);
  kvtest::ScriptRun run = kvtest::RunPython("tests/dashboard/reminder_book.py", {path});
  if (run.status != 0) throw std::runtime_error("reminder_book.py failed");
  return json::parse(run.output);
}

}  // namespace dashtest
