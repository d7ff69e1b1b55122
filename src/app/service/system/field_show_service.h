#pragma once
// Column display settings: the reads that every list, export and import makes, and the edits
// of the settings page (titles, restoring default titles, moving a column).
//
//   auto columns = service::system::NewFieldShowService().GetFieldShowList("contracts");

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/dto/system/custom.h"
#include "framework/dal/db.h"

namespace kv::service::system {

using dto::system::FieldShowStruct;

class FieldShowService {
 public:
  explicit FieldShowService(dal::Db& db) : DB(db) {}

  // The rows of one record table (every table when `tName` is empty), by index_id, hidden ones
  // included; [] when there are none or the read fails.
  std::vector<FieldShowStruct> GetFieldShowList(const std::string& tName);
  // The row with that id, or a record of zeros.
  FieldShowStruct GetCustomFiledById(std::int64_t id);

  // The changes run in one transaction each and let a dal::DbError through.

  // Writes visibility, alignment, width and place of the row `body.Id`, and the title
  // `body.NewName` when it is not empty, also into every namesake column (same field name) of
  // every table. A new title for a column whose title is fixed is refused with a text naming
  // the column, and nothing is written; "" otherwise.
  std::string UpdateCustomFiled(const FieldShowStruct& body);
  // Restores the default title of one row (id > 0) or of every "baseinfo" row and its namesakes.
  void RestoreCustomField(std::int64_t id);
  void RestoreCustomFieldById(std::int64_t id);
  void RestoreBaseinfoFieldNames();
  // Moves a column one place up or down past its neighbour. Returns the refusal text of a
  // malformed body ("" on success).
  std::string UpdateFieldIndex(const nlohmann::json& body);

  // Adds `change` to index_id of the row that `column` names by its JSON number `id` and its
  // text `tName`; on the caller's transaction. Returns the format error text, "" otherwise.
  static std::string updateFieldIndex(dal::Executor& tx, std::int64_t change,
                                      const nlohmann::json& column);

  dal::Db& DB;
};

inline FieldShowService NewFieldShowService() { return FieldShowService(dal::DB()); }

}  // namespace kv::service::system
