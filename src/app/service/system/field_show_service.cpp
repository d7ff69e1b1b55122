/*
 * Reads the column display settings and changes them, each change in one transaction that commits
 * as its last step. An edit or restore of a single row first reads it under a row lock, because
 * its stored values decide what is written. Titles spread to rows of other tables by field name,
 * and a restore prefers the master table's old_name as the default. Moving a column adds opposite
 * steps to the index_id of two neighbours instead of writing new positions.
 */
#include "app/service/system/field_show_service.h"

#include <cmath>
#include <limits>

#include "app/model/system/fieldshow.h"

namespace kv::service::system {

namespace {

// Ends after the table name so that each read can append its own condition and order.
constexpr const char* kSelect =
    "SELECT id, t_name, field_name, f_name, is_show, f_width, index_id, align, is_modify, old_name "
    "FROM fieldshow";
// Titles change only where the row allows it: imports find their columns by these titles.
constexpr const char* kUpdateRow =
    "UPDATE fieldshow SET is_show = ?, align = ?, f_width = ?, index_id = ? WHERE id = ?";
// The is_modify test sits in the statement itself, so a fixed title stays even when the caller has
// not checked it, as in RestoreCustomFieldById.
constexpr const char* kRetitleRow =
    "UPDATE fieldshow SET f_name = ? WHERE id = ? AND is_modify = 1";
constexpr const char* kRetitleNamesakes =
    "UPDATE fieldshow SET f_name = ? WHERE field_name = ? AND id <> ? AND is_modify = 1";
// FOR UPDATE holds the row until the transaction ends, so is_modify cannot change between the
// check and the writes that depend on it.
constexpr const char* kLockRow =
    "SELECT id, t_name, field_name, f_name, is_show, f_width, index_id, align, is_modify, old_name "
    "FROM fieldshow WHERE id = ? ORDER BY id DESC LIMIT 1 FOR UPDATE";
// The lowest id decides if the master table carries a field name twice.
constexpr const char* kMasterDefault =
    "SELECT old_name FROM fieldshow WHERE t_name = ? AND field_name = ? ORDER BY id LIMIT 1";
constexpr const char* kRestoreMaster =
    "UPDATE fieldshow SET f_name = old_name WHERE t_name = ? AND is_modify = 1";
// Rows with a fixed title are included, since a namesake in another table may be changeable even
// where the master row is not.
constexpr const char* kMasterFields = "SELECT field_name FROM fieldshow WHERE t_name = ?";
// A master table with two rows of one field name makes the sub-select fail, and with it the
// whole restore.
constexpr const char* kRestoreNamesakesHead =
    "UPDATE fieldshow f SET f.f_name = (SELECT b.old_name FROM fieldshow b "
    "WHERE b.t_name = ? AND b.field_name = f.field_name) "
    "WHERE f.t_name <> ? AND f.is_modify = 1 AND ";
// The table name must match along with the id, so an id paired with another table's name moves
// nothing.
constexpr const char* kMoveColumn =
    "UPDATE fieldshow SET index_id = index_id + ? WHERE t_name = ? AND id = ?";

constexpr const char* kColumnFormatError = "列数据格式错误：缺少 id 或 tName";

// A JSON number as an integer, any fraction cut off; nothing for numbers beyond the range.
std::optional<std::int64_t> WholeNumber(const nlohmann::json& v) {
  if (v.is_number_integer()) {
    // Compared before the conversion, because an unsigned value above 9223372036854775807 would
    // turn negative as a signed one.
    if (v.is_number_unsigned() &&
        v.get<std::uint64_t>() >
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return v.get<std::int64_t>();
  }
  if (v.is_number_float()) {
    double d = std::trunc(v.get<double>());
    // The limits lie just inside the signed 64-bit range, about 9.223e18 either way, since casting
    // a double from outside it is undefined. A value of 12.9 arrives here as 12.
    if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18) return std::nullopt;
    return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

}  // namespace

std::vector<FieldShowStruct> FieldShowService::GetFieldShowList(const std::string& tName) {
  if (tName.empty()) {
    // Without a table name the rows of different tables come interleaved, as index_id is the sole
    // sort key.
    return dal::ReadAll<FieldShowStruct>(DB.Query(std::string(kSelect) + " ORDER BY index_id"));
  }
  return dal::ReadAll<FieldShowStruct>(
      DB.Query(std::string(kSelect) + " WHERE t_name = ? ORDER BY index_id", dal::Args(tName)));
}

FieldShowStruct FieldShowService::GetCustomFiledById(std::int64_t id) {
  auto rows = dal::ReadAll<FieldShowStruct>(
      DB.Query(std::string(kSelect) + " WHERE id = ? ORDER BY id DESC LIMIT 1", dal::Args(id)));
  if (!rows.empty()) return rows.front();
  return {};
}

std::string FieldShowService::UpdateCustomFiled(const FieldShowStruct& body) {
  dal::Tx tx = DB.Begin();
  auto stored = dal::ReadAll<FieldShowStruct>(tx.Query(kLockRow, dal::Args(body.Id)));
  // A fixed title is refused as a whole: answering success for a change that did not happen
  // would leave the user believing it did.
  if (!stored.empty() && !stored.front().IsModify && !body.NewName.empty() &&
      body.NewName != stored.front().FName) {
    return "字段[" + stored.front().FName + "]的显示名称不允许修改";
  }
  // Runs whatever IsModify says, so a column with a fixed title can still be hidden, resized or
  // moved, provided the request brings no different title.
  tx.Exec(kUpdateRow, dal::Args(body.IsShow, body.Align, body.FWidth, body.IndexId, body.Id));
  // A row whose title is fixed passes no title on to its namesakes either.
  bool retitle = !body.NewName.empty() && (stored.empty() || stored.front().IsModify);
  if (retitle) {
    tx.Exec(kRetitleRow, dal::Args(body.NewName, body.Id));
    // Namesakes are found by the field name in the request; when it is empty, the title goes to
    // the one row alone.
    if (!body.FieldName.empty()) {
      tx.Exec(kRetitleNamesakes, dal::Args(body.NewName, body.FieldName, body.Id));
    }
  }
  tx.Commit();
  return "";
}

void FieldShowService::RestoreCustomField(std::int64_t id) {
  // Zero and negative ids both ask for the restore of the master table and its namesakes.
  if (id > 0) {
    RestoreCustomFieldById(id);
  } else {
    RestoreBaseinfoFieldNames();
  }
}

void FieldShowService::RestoreCustomFieldById(std::int64_t id) {
  dal::Tx tx = DB.Begin();
  auto rows = dal::ReadAll<FieldShowStruct>(tx.Query(kLockRow, dal::Args(id)));
  if (rows.empty()) throw dal::DbError(0, "record not found");
  const FieldShowStruct& row = rows.front();
  std::string title = row.OldName;
  // Outside the master table the master's default comes first: own old_name "A" and master
  // old_name "B" give "B". The row's own value stays when the master lacks the field or has an
  // empty default.
  if (row.TName != model::system::kFieldShowMasterTable) {
    auto master = dal::Pluck(tx, kMasterDefault,
                             dal::Args(model::system::kFieldShowMasterTable, row.FieldName));
    if (!master.empty() && !master.front().empty()) title = master.front();
  }
  // For a row whose title is fixed this matches nothing, and the restore still ends without an
  // error.
  tx.Exec(kRetitleRow, dal::Args(title, id));
  tx.Commit();
}

void FieldShowService::RestoreBaseinfoFieldNames() {
  const std::string master = model::system::kFieldShowMasterTable;
  dal::Tx tx = DB.Begin();
  tx.Exec(kRestoreMaster, dal::Args(master));
  std::vector<std::string> fields = dal::Pluck(tx, kMasterFields, dal::Args(master));
  if (!fields.empty()) {
    // Parameter order follows the statement: the sub-select and the t_name test each take the
    // master name before the field names of the IN condition.
    dal::Params params = dal::Args(master, master);
    std::string in = dal::In("f.field_name", fields, params);
    tx.Exec(std::string(kRestoreNamesakesHead) + in, params);
  }
  tx.Commit();
}

std::string FieldShowService::updateFieldIndex(dal::Executor& tx, std::int64_t change,
                                               const nlohmann::json& column) {
  auto idIt = column.find("id");
  auto tableIt = column.find("tName");
  if (idIt == column.end() || tableIt == column.end() || !tableIt->is_string()) {
    return kColumnFormatError;
  }
  std::optional<std::int64_t> id = WholeNumber(*idIt);
  // A text id such as "7" is refused here, since WholeNumber accepts JSON numbers alone.
  if (!id) return kColumnFormatError;
  tx.Exec(kMoveColumn, dal::Args(change, tableIt->get<std::string>(), *id));
  return "";
}

std::string FieldShowService::UpdateFieldIndex(const nlohmann::json& body) {
  // A missing key and a value that is not an object both give null, so one test per direction
  // covers both.
  auto object = [&](const char* key) -> const nlohmann::json* {
    auto it = body.find(key);
    return it != body.end() && it->is_object() ? &*it : nullptr;
  };
  if (!body.is_object()) return "缺少 upType 参数";
  auto typeIt = body.find("upType");
  if (typeIt == body.end() || !typeIt->is_string()) return "缺少 upType 参数";
  const std::string upType = typeIt->get<std::string>();

  const nlohmann::json* current = object("currentColumn");
  const nlohmann::json* neighbour = nullptr;
  std::int64_t step = 0;
  if (upType == "up") {
    neighbour = object("previousColumn");
    if (!current || !neighbour) return "参数格式错误：缺少 currentColumn 或 previousColumn";
    step = -1;
  } else if (upType == "down") {
    neighbour = object("nextColumn");
    if (!current || !neighbour) return "参数格式错误：缺少 currentColumn 或 nextColumn";
    step = 1;
  } else {
    return "无效的 upType 值: " + upType;
  }

  // The opposite steps swap two positions that differ by one: moving up from 5 past a neighbour at
  // 4 gives 4 and 5.
  dal::Tx tx = DB.Begin();
  if (std::string err = updateFieldIndex(tx, step, *current); !err.empty()) return err;
  // Both moves share the transaction, so a malformed neighbour returns before the commit although
  // the first update has already run.
  if (std::string err = updateFieldIndex(tx, -step, *neighbour); !err.empty()) return err;
  tx.Commit();
  return "";
}

}  // namespace kv::service::system
