#pragma once
// Training records: the record kind without a person, whose training number is its business
// key. Create, update and import refuse a number that another stored row carries; the unique
// key on training_id backs the checks against concurrent writers.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/dto/rsda/training.h"
#include "app/service/rsda/record_kind.h"
#include "app/service/system/column_display.h"

namespace kv::service::rsda {

struct TrainingKind : StandardKind {
  using Record = model::rsda::Training;
  using Wire = dto::rsda::SaveTraining;
  using CreateBody = dto::rsda::CreateTrainingRequest;
  using UpdateBody = dto::rsda::UpdateTrainingRequest;
  using ListRow = dto::rsda::TrainingListResponse;
  using Filter = dto::rsda::TrainingListRequest;
  using ImportRequired = dto::rsda::TrainingImportRequired;

  static constexpr const char* kKey = "training";
  static constexpr const char* kCapitalised = "Training";
  static constexpr const char* kFieldShowTable = "training";
  static constexpr bool kPerPerson = false;

  static constexpr TextFilter<Filter> kTextFilters[] = {
      {&Filter::TrainingId, "training_id"},
      {&Filter::TrainingName, "training_name"},
      {&Filter::TrainingLocation, "training_location"},
      {&Filter::TrainingTopic, "training_topic"},
      {&Filter::TrainingAttendees, "training_attendees"},
      {&Filter::Lecturer, "lecturer"},
      {&Filter::TrainingScore, "training_score"},
      {&Filter::TrainingContent, "training_content"},
  };
  static constexpr DateRangeFilter<Filter> kDateRanges[] = {
      {&Filter::StartTimeBegin, &Filter::StartTimeEnd, "start_time"},
      {&Filter::EndTimeBegin, &Filter::EndTimeEnd, "end_time"},
  };
  static constexpr std::string_view kUpdateColumns[] = {
      "training_id",        "training_name", "training_location", "training_topic",
      "training_attendees", "start_time",    "end_time",          "lecturer",
      "training_score",     "training_content"};
  static const rules::Table<Wire>& Rules();

  static system::ColumnWidths Widths() {
    return {{"trainingName", 30}, {"trainingTopic", 30}, {"trainingAttendees", 20},
            {"trainingContent", 50}};
  }
  static std::vector<std::string> RedFields() { return {"trainingId", "trainingName"}; }
  static std::vector<ListRow> TemplateRows();

  static std::string CreateTitle(const Wire& w, const std::string&) {
    return "新增培训记录[" + w.TrainingName + "]";
  }
  static std::string UpdateTitle(const Wire& w, const std::string&) {
    return "修改培训记录[" + w.TrainingName + "]";
  }
  static constexpr const char* kDeleteTitle = "删除培训记录%s";
  static constexpr const char* kImportTitle = "批量导入培训记录，共 %d 条";
  static std::string DeleteLabel(const ListRow& r) { return "[" + r.TrainingName + "]"; }

  static std::string CreateCheck(dal::Db& db, const Wire& w);
  static std::string UpdateCheck(dal::Db& db, const UpdateBody& body);
  static std::string DbRefusal(const dal::DbError& e, const Wire& w, KindWrite write, int row);

  // Numbers of the workbook's earlier rows, with their row numbers.
  struct ImportContext {
    std::unordered_map<std::string, int> seen;
  };
  static std::string ImportRowCheck(dal::Db& db, const ImportRequired& cells, int row,
                                    ImportContext& context);
};

// The row carrying that training number (the highest id of several); the zero row when none or
// when the read fails.
dto::rsda::TrainingListResponse GetTrainingByTrainingId(dal::Db& db, const std::string& trainingId);

}  // namespace kv::service::rsda
