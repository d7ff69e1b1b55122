#pragma once
// Data clearing: whole table groups (dictionaries, departments, the personnel records with
// everything kept per person, users, roles, notices, the two logs), or the records of chosen
// kinds dated within a range. Each request is one transaction; the files behind the deleted
// rows are removed from the upload folder only after the commit. User 1, role 1 (with its menu
// links) and department 100 are never deleted.
//
//   std::string err = NewDataClearService(dal::DB()).ClearData(req);   // "" on success

#include <string>
#include <vector>

#include "app/dto/database/database.h"
#include "framework/dal/db.h"

namespace kv::service::database {

class DataClearService {
 public:
  explicit DataClearService(dal::Db& db) : DB(db) {}

  // Clears the chosen groups; "" or the failing group's message with the database's text.
  // The sessions of the deleted users end after the commit.
  std::string ClearData(const dto::database::ClearRequest& req);
  // Deletes the chosen kinds' records dated within the range. Both dates must be real
  // calendar dates "yyyy-MM-dd" ("请选择完整的时间范围" otherwise, and nothing is touched).
  std::string ClearDataByDate(const dto::database::ClearByDateRequest& req);

  dal::Db& DB;
};

inline DataClearService NewDataClearService(dal::Db& db) { return DataClearService(db); }

}  // namespace kv::service::database
