/*
 * Runs two Python scripts for the tests, one writing the fixture workbooks once and one turning a
 * workbook into JSON, and reports their failures as test failures.
 */
#include "excel/excel_fixtures.h"

#include <gtest/gtest.h>

namespace kv::excel::test {

const std::string& FixtureDir() {
  static const std::string dir = [] {
    std::string d = kvtest::ScratchRoot() + "/fixtures";
    kvtest::ScriptRun run = kvtest::RunPython("tests/excel/make_fixtures.py", {d});
    if (run.status != 0) {
      ADD_FAILURE() << "fixture generation failed: make_fixtures.py " << d << "\n" << run.output;
    }
    return d;
  }();
  return dir;
}

std::string Fixture(const std::string& name) { return FixtureDir() + "/" + name; }

nlohmann::json OpenpyxlDump(const std::string& xlsxPath) {
  std::string out = kvtest::RunPython("tests/excel/dump_xlsx.py", {xlsxPath}).output;
  // With exceptions turned off, unreadable output comes back as a discarded value that can be
  // reported together with its text.
  auto j = nlohmann::json::parse(out, nullptr, false);
  if (j.is_discarded()) {
    ADD_FAILURE() << "openpyxl could not read " << xlsxPath << ": " << out.substr(0, 500);
    return nlohmann::json::object();
  }
  return j;
}

}  // namespace kv::excel::test
