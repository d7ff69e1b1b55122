#pragma once
// Fixture workbooks and an independent look into written workbooks, both through openpyxl.

#include <nlohmann/json.hpp>
#include <string>

#include "support/files.h"

namespace kv::excel::test {

// The folder holding the fixtures of make_fixtures.py, written once per test run.
const std::string& FixtureDir();
std::string Fixture(const std::string& name);

// A folder of its own for one test's files, removed at exit.
using kvtest::ScratchDir;

// openpyxl's view of the first sheet of a workbook: sheet name, cells, widths, row heights,
// merges and the style of every written cell (see dump_xlsx.py). Fails the test on error.
nlohmann::json OpenpyxlDump(const std::string& xlsxPath);

// Reads and writes whole files.
using kvtest::ReadFile;
using kvtest::WriteFile;

}  // namespace kv::excel::test
