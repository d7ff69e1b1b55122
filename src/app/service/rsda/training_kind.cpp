/*
 * Keeps training numbers unique and words the refusals when one is taken. CreateCheck, UpdateCheck
 * and ImportRowCheck look for the number before a write, and DbRefusal gives the same messages
 * when the database reports the duplicate instead. The rest supplies the sample rows of the
 * template and the field rules.
 */
#include "app/service/rsda/training_kind.h"

#include "app/service/first_row.h"
#include "common/excel/importer.h"

namespace kv::service::rsda {

namespace {

// MySQL's error number for a duplicate value in a unique key.
constexpr unsigned kErDupEntry = 1062;

std::string CreateRefusal(const std::string& number) {
  return "新增培训信息失败！该培训编号：" + number + "已经存在！";
}
std::string UpdateRefusal(const std::string& number) {
  return "修改的培训编号：" + number + " 重复，该编号已经存在！";
}
constexpr const char* kImportTaken = "第 %d 行的培训编号 %s 已存在！";

// The result of Local is dereferenced at once, so pass only dates that exist; the callers use
// fixed ones.
datetime::Date Day(int y, int m, int d) { return datetime::Date(*datetime::TimePoint::Local(y, m, d)); }

}  // namespace

dto::rsda::TrainingListResponse GetTrainingByTrainingId(dal::Db& db, const std::string& trainingId) {
  return service::FirstRowOrEmpty<dto::rsda::TrainingListResponse>(
      db, dal::SelectSql<model::rsda::Training>() + " WHERE training_id = ? ORDER BY id DESC LIMIT 1",
      dal::Args(trainingId));
}

// The first sample fills the text and date fields; the second carries just the two fields that
// Rules requires, showing that the others may stay blank.
std::vector<TrainingKind::ListRow> TrainingKind::TemplateRows() {
  ListRow full;
  full.TrainingId = "001";
  full.TrainingName = "AI学习培训";
  full.TrainingLocation = "北京";
  full.TrainingTopic = "AI赋能，创造未来";
  full.TrainingAttendees = "全体人员";
  full.StartTime = Day(2026, 4, 27);
  full.EndTime = Day(2026, 4, 30);
  full.Lecturer = "王老师";
  full.TrainingScore = "合格";
  full.TrainingContent = "学习人工智能的基础知识，以及在日常工作中的应用方法";
  ListRow brief;
  brief.TrainingId = "002";
  brief.TrainingName = "入党培训";
  return {full, brief};
}

std::string TrainingKind::CreateCheck(dal::Db& db, const Wire& w) {
  // An id above 0 means a stored row was found. A failed read also yields the zero row and passes
  // here, which leaves the duplicate to the unique key and DbRefusal.
  if (GetTrainingByTrainingId(db, w.TrainingId).Id > 0) return CreateRefusal(w.TrainingId);
  return "";
}

// The number may stay the row's own; any other row carrying it refuses the update, whatever
// `oldTrainingId` says.
std::string TrainingKind::UpdateCheck(dal::Db& db, const UpdateBody& body) {
  // Excluding the row's own id lets a record be saved with its number unchanged.
  auto other = service::FirstRowOrEmpty<ListRow>(
      db,
      dal::SelectSql<model::rsda::Training>() +
          " WHERE training_id = ? AND id <> ? ORDER BY id DESC LIMIT 1",
      dal::Args(body.TrainingId, body.Id));
  if (other.Id > 0) return UpdateRefusal(body.TrainingId);
  return "";
}

// Returns "" for errors other than a duplicate key, meaning there is no special wording for them.
// `row` matters only to the import message.
std::string TrainingKind::DbRefusal(const dal::DbError& e, const Wire& w, KindWrite write,
                                    int row) {
  if (e.code != kErDupEntry) return "";
  switch (write) {
    case KindWrite::Create:
      return CreateRefusal(w.TrainingId);
    case KindWrite::Update:
      return UpdateRefusal(w.TrainingId);
    case KindWrite::Import:
      return excel::ImportMessage(kImportTaken, row, w.TrainingId);
  }
  return "";
}

std::string TrainingKind::ImportRowCheck(dal::Db& db, const ImportRequired& cells, int row,
                                         ImportContext& context) {
  // The rows accepted so far are asked first, which saves the query when the workbook repeats a
  // number. If rows 2 and 5 both carry "001", row 2 passes and row 5 is refused with its own row
  // number.
  if (context.seen.count(cells.TrainingId) > 0 || GetTrainingByTrainingId(db, cells.TrainingId).Id > 0) {
    return excel::ImportMessage(kImportTaken, row, cells.TrainingId);
  }
  // Reached only by accepted rows, so a refused number is not recorded here.
  context.seen.emplace(cells.TrainingId, row);
  return "";
}

const rules::Table<TrainingKind::Wire>& TrainingKind::Rules() {
  using T = rules::For<Wire>;
  static const rules::Table<Wire> t{
      T::Required(&Wire::TrainingId, "培训编号"), T::Required(&Wire::TrainingName, "培训名称"),
      T::Date(&Wire::StartTime, "开始时间"), T::Date(&Wire::EndTime, "结束时间")};
  return t;
}

}  // namespace kv::service::rsda
