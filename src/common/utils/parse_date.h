#pragma once
// Lenient reading of the dates that people type into imported spreadsheets.

#include <optional>
#include <string_view>

#include "framework/datetime/datetime.h"

namespace kv::utils {

// Reads `text` whole with the first of the accepted layouts that fits (year first with "-", "/"
// or 年月日; month-day-year with "-"; day/month/year with "/"; optionally with a time), in the
// machine's local zone. Failing that, a number strictly between 0 and 100000 is a spreadsheet
// serial day: local midnight of 1899-12-30 plus its whole days. Anything else gives nullopt.
std::optional<datetime::TimePoint> ParseDate(std::string_view text);

}  // namespace kv::utils
