/*
 * Implements one service template for ten code dictionaries, where the type D supplies the table,
 * the text column, the title and, if the dictionary has one, the personnel column that follows its
 * renames. Personnel records store the text rather than the entry's id, which is why Update
 * carries a rename into them by matching the old text. Import checks the whole sheet first, using
 * GetByName for texts already stored, and hands the rows to BatchCreate only when no error was
 * found.
 */
#include "app/service/baseset/dictionary_service.h"

#include <exception>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "app/model/rsda/baseinfo.h"
#include "common/excel/importer.h"
#include "framework/dal/where.h"

namespace kv::service::baseset {

namespace {

// An empty kBaseInfoColumn marks a dictionary without a personnel column; Update then compiles
// without the cascade.
template <typename D>
constexpr bool CascadesIntoBaseInfo() {
  return !std::string_view(D::kBaseInfoColumn).empty();
}

// Compares the name with the columns of the BaseInfo fields at compile time, so a mistyped column
// stops the build instead of failing in a rename.
constexpr bool IsBaseInfoColumn(std::string_view column) {
  return std::apply([&](const auto&... f) { return ((f.column == column) || ...); },
                    model::rsda::BaseInfo::kFields);
}

// A column name cannot be bound as a parameter, so it goes into the SQL text, quoted.
template <typename D>
std::string TextColumn() {
  return std::string("`") + D::kKey + "`";
}

}  // namespace

template <typename D>
dto::ListResult<typename DictionaryService<D>::Entry> DictionaryService<D>::GetList(
    const ListRequest& param, dto::ListPurpose purpose) const {
  dal::Where w;
  w.Text(TextColumn<D>(), param.Text, true);
  return dto::ListRecords<Entry>(DB, w, "ORDER BY `id`", param.PageNum, param.PageSize,
                                 param.Selections, purpose);
}

template <typename D>
typename DictionaryService<D>::Entry DictionaryService<D>::GetByName(const std::string& name) const {
  auto e = dal::First<Entry>(DB, "WHERE " + TextColumn<D>() + " = ? ORDER BY `id` DESC",
                             dal::Params{name});
  return e ? *e : Entry{};
}

template <typename D>
typename DictionaryService<D>::Entry DictionaryService<D>::GetById(std::int64_t id) const {
  auto e = dal::FindById<Entry>(DB, id);
  return e ? *e : Entry{};
}

template <typename D>
void DictionaryService<D>::Create(const Entry& param) const {
  dal::Tx tx = DB.Begin();
  // The id of param is dropped: 0 leaves the choice to the database.
  dal::Insert(tx, Entry{0, param.Text});
  tx.Commit();
}

template <typename D>
void DictionaryService<D>::Update(const Entry& param) const {
  static const std::string kLockEntry =
      dal::SelectSql<Entry>() + " WHERE `id` = ? LIMIT 1 FOR UPDATE";
  static const std::string kRename =
      "UPDATE `" + std::string(D::kTable) + "` SET " + TextColumn<D>() + " = ? WHERE `id` = ?";

  dal::Tx tx = DB.Begin();
  // Locked, so that two renames of one entry cascade one after the other rather than both
  // from the same old text.
  auto found = dal::ReadAll<Entry>(tx.Query(kLockEntry, dal::Params{param.Id}));
  if (found.empty()) throw dal::DbError(0, kErrRecordNotFound);
  // Kept before the rename overwrites it, since the cascade searches by this text.
  const std::string oldText = found.front().Text;
  tx.Exec(kRename, dal::Params{param.Text, param.Id});
  if constexpr (CascadesIntoBaseInfo<D>()) {
    static_assert(IsBaseInfoColumn(D::kBaseInfoColumn), "a rename cascades into a baseinfo column");
    static const std::string kCascade = "UPDATE `" + std::string(model::rsda::BaseInfo::kTable) +
                                        "` SET `" + D::kBaseInfoColumn + "` = ? WHERE `" +
                                        D::kBaseInfoColumn + "` = ?";
    // An entry whose text is empty would otherwise claim every record with the field unset.
    if (!oldText.empty()) tx.Exec(kCascade, dal::Params{param.Text, oldText});
  }
  tx.Commit();
}

template <typename D>
void DictionaryService<D>::Delete(const std::vector<std::int64_t>& ids) const {
  dal::Params ps;
  // In also fills ps with the ids, so it has to run before Exec reads them.
  std::string in = dal::In("`id`", ids, ps);
  dal::Tx tx = DB.Begin();
  tx.Exec("DELETE FROM `" + std::string(D::kTable) + "` WHERE " + in, ps);
  tx.Commit();
}

template <typename D>
std::int64_t DictionaryService<D>::BatchCreate(const std::vector<Entry>& items) const {
  std::vector<Entry> rows;
  rows.reserve(items.size());
  for (const Entry& item : items) rows.push_back(Entry{0, item.Text});
  return excel::InsertAll(DB, rows);
}

namespace {

constexpr const char* kErrEmptyHeader = "读取的Excel表头为空！请检查。";
constexpr const char* kErrWrongHeader =
    "Excel表头不正确，期望第一列的表头名称为 %s，而实际为 %s，请修改成期望的名称。";
constexpr const char* kErrNoRows = "导入的Excel数据不能为空！请检查。";
constexpr const char* kErrRows = "导入失败，共 %d 条数据错误，错误如下：<br/>%s";
constexpr const char* kErrRowItem = "%d、错误：%s";
constexpr const char* kErrBatch = "导入失败：%s";

}  // namespace

template <typename D>
std::string DictionaryService<D>::Import(const excel::Sheet& sheet, std::int64_t* stored) const {
  using Row = dto::baseset::DictionaryImportRow<D>;
  const std::string& a1 = sheet.Cell(1, 0);
  if (excel::IsBlank(a1)) return kErrEmptyHeader;
  if (a1 != D::kTitle) return excel::ImportMessage(kErrWrongHeader, D::kTitle, a1);

  // A1 holds the title exactly, so the first exact match is column A.
  excel::ImportColumns<Row> columns(sheet.Row(1), excel::HeaderMatch{false, false});
  const std::string blankRow = std::string("第 %d 行的 ") + D::kTitle + " 列数据为空！";
  const std::string existing = std::string("第 %d 行的") + D::kTitle + " %s 已存在";
  const std::string repeated =
      std::string("第 %d 行的") + D::kTitle + " %s 与第 %d 行重复！";
  excel::ImportErrors errors;
  std::unordered_map<std::string, int> accepted;  // text -> the row that brought it
  std::vector<Entry> entries;
  std::size_t rows = 0;
  excel::ForEachImportRow(sheet, columns, true, [&](const auto& item) {
    ++rows;
    const std::string& text = item.record.Text;
    // The order matters: blank texts and repeats of an accepted one cost no database lookup. If
    // rows 2 and 5 both bring an unstored X, row 2 is accepted and row 5 is reported as repeating
    // it; if X is stored, neither enters accepted and both are reported as existing.
    if (excel::IsBlank(text)) {
      errors.Add(blankRow, item.number);
    } else if (auto earlier = accepted.find(text); earlier != accepted.end()) {
      errors.Add(repeated, item.number, text, earlier->second);
    } else if (GetByName(text).Id > 0) {
      errors.Add(existing, item.number, text);
    } else {
      accepted.emplace(text, item.number);
      entries.push_back({0, text});
    }
  });
  if (rows == 0) return kErrNoRows;
  // One bad row refuses the whole sheet, and the collected errors are returned together.
  if (!errors.Empty()) return errors.Text(kErrRows, kErrRowItem);
  try {
    *stored = BatchCreate(entries);
  } catch (const std::exception& e) {
    // A failed insert becomes a message here, unlike in the other writing methods, which let the
    // exception out; *stored is left untouched.
    return excel::ImportMessage(kErrBatch, std::string_view(e.what()));
  }
  return "";
}

// The member definitions live in this source file, so a new dictionary needs its own line here or
// its users fail to link.
template class DictionaryService<model::baseset::Educational>;
template class DictionaryService<model::baseset::Jobtitle>;
template class DictionaryService<model::baseset::Major>;
template class DictionaryService<model::baseset::Marriage>;
template class DictionaryService<model::baseset::Nation>;
template class DictionaryService<model::baseset::Political>;
template class DictionaryService<model::baseset::Position>;
template class DictionaryService<model::baseset::Professional>;
template class DictionaryService<model::baseset::Resignation>;
template class DictionaryService<model::baseset::Trade>;

}  // namespace kv::service::baseset
