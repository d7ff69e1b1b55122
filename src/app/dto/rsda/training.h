#pragma once
// Request and reply records of the training records.

#include <string>
#include <tuple>

#include "app/dto/rsda/record_kind.h"
#include "app/model/rsda/training.h"
#include "framework/dal/record.h"

namespace kv::dto::rsda {

using model::rsda::Training;

// The wire form: the record under its JSON keys.
struct SaveTraining : Training {
  static constexpr auto kFields = dal::JsonOnly(Training::kFields);
};
using CreateTrainingRequest = SaveTraining;

// `oldTrainingId` is read and has no effect: the number check excludes the row itself.
struct UpdateTrainingRequest : SaveTraining {
  std::string OldTrainingId;
  static constexpr auto kFields = std::tuple_cat(
      SaveTraining::kFields,
      std::make_tuple(dal::Field{&UpdateTrainingRequest::OldTrainingId, "", "oldTrainingId"}));
};

// The list, detail and export row: the stored record itself.
using TrainingListResponse = Training;

struct TrainingListRequest : RecordKindFilter {
  std::string TrainingId;
  std::string TrainingName;
  std::string TrainingLocation;
  std::string TrainingTopic;
  std::string TrainingAttendees;
  std::string Lecturer;
  std::string TrainingScore;
  std::string TrainingContent;
  std::string StartTimeBegin, StartTimeEnd;
  std::string EndTimeBegin, EndTimeEnd;

  static constexpr auto kFields = std::make_tuple(
      KV_KIND_FILTER_FIELDS(TrainingListRequest),
      dal::Field{&TrainingListRequest::TrainingId, "", "trainingId"},
      dal::Field{&TrainingListRequest::TrainingName, "", "trainingName"},
      dal::Field{&TrainingListRequest::TrainingLocation, "", "trainingLocation"},
      dal::Field{&TrainingListRequest::TrainingTopic, "", "trainingTopic"},
      dal::Field{&TrainingListRequest::TrainingAttendees, "", "trainingAttendees"},
      dal::Field{&TrainingListRequest::Lecturer, "", "lecturer"},
      dal::Field{&TrainingListRequest::TrainingScore, "", "trainingScore"},
      dal::Field{&TrainingListRequest::TrainingContent, "", "trainingContent"},
      dal::Field{&TrainingListRequest::StartTimeBegin, "", "startTimeBegin"},
      dal::Field{&TrainingListRequest::StartTimeEnd, "", "startTimeEnd"},
      dal::Field{&TrainingListRequest::EndTimeBegin, "", "endTimeBegin"},
      dal::Field{&TrainingListRequest::EndTimeEnd, "", "endTimeEnd"});
};

// The required columns of an import, by their fixed titles, in the order they are checked.
struct TrainingImportRequired {
  std::string TrainingId;
  std::string TrainingName;
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&TrainingImportRequired::TrainingId, "", "trainingId", 0, "培训编号"},
      dal::Field{&TrainingImportRequired::TrainingName, "", "trainingName", 0, "培训名称"});
};

}  // namespace kv::dto::rsda
