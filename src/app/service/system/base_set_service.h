#pragma once
// The system settings row: the read with its defaults and the two log sizes, the save of the
// user settings, and the clearing of the background picture.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/dto/system/setting.h"
#include "app/model/system/baseset.h"
#include "framework/dal/db.h"

namespace kv::service::system {

using dto::system::SaveRequest;

class SystemSettingService {
 public:
  explicit SystemSettingService(dal::Db& db) : DB(db) {}

  // The first row, nothing when the table is empty; a failing read throws dal::DbError.
  std::optional<model::system::BaseSet> FirstRow();

  // The 21 settings (the defaults while the table is empty, not stored) plus logininforCount
  // and operlogCount (0 when a count fails). Throws dal::DbError when the row cannot be read.
  nlohmann::json GetInfo();
  // Writes the 14 user settings into the first row, or inserts the row when there is none; the
  // backup schedule and the last backup time stay as they are. Throws dal::DbError.
  void Save(const SaveRequest& req);
  // Deletes the stored background picture (only inside the upload folder's background
  // subfolder) and empties the setting. No row is an error ("record not found").
  void ClearBackgroundImage();

  dal::Db& DB;
};

// Deletes the file of a stored background path ("/" + upload folder + "background/" + name),
// taken relative to the working folder, only when it resolves to a file inside the background
// subfolder of the upload folder. Reports nothing.
void deleteBgFile(const std::string& storedPath);

inline SystemSettingService NewSystemSettingService() { return SystemSettingService(dal::DB()); }

}  // namespace kv::service::system
