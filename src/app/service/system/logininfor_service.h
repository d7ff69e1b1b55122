#pragma once
// The login log's writer. The list, export and clean-up of the log are administration.

#include <cstddef>
#include <string>

#include "app/dto/system/logininfor.h"
#include "framework/dal/db.h"
#include "framework/datetime/datetime.h"

namespace kv::service::system {

class LogininforService {
 public:
  LogininforService() = default;
  explicit LogininforService(dal::Executor& db) : DB(&db) {}

  // Hands one login or logout to the background writer and returns at once with no error.
  // The row goes through the shared database handle; a failed insert is dropped.
  std::string CreateSysLogininfor(const std::string& userName, const std::string& ipaddr,
                                  const std::string& loginLocation, const std::string& browser,
                                  const std::string& os, const std::string& status,
                                  const std::string& msg, const datetime::Datetime& loginTime);

  dal::Executor* DB = nullptr;  // not used by the writer
};

// Entries waiting for the writer; when this many wait, further ones are dropped rather than
// letting a flood of logins grow memory without bound.
inline constexpr std::size_t kLogininforQueueLimit = 10000;

// Texts cut to the column widths of the log, on UTF-8 character boundaries, with invalid
// UTF-8 replaced, so that an odd or overlong value still leaves its row.
dto::system::SaveLogininforRequest FitLogininforColumns(dto::system::SaveLogininforRequest r);

}  // namespace kv::service::system
