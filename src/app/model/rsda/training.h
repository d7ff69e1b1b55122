/*
 * One row type describes a training and maps it to its table through a static tuple of member,
 * column and JSON key. The database generates the row's id, while the training number is supplied
 * as text, so the two identify the same row in different ways.
 */
#pragma once
// A training held by the organisation. It names no person; its training number is the business
// key, unique among the stored rows.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::model::rsda {

struct Training {
  std::int64_t Id = 0;
  std::string TrainingId;  // training number
  std::string TrainingName;
  std::string TrainingLocation;
  std::string TrainingTopic;
  // One text for all attendees, so it cannot be joined to persons by personnel number.
  std::string TrainingAttendees;
  // Despite the names, both ends are Date values and so carry no time of day.
  datetime::Date StartTime;
  datetime::Date EndTime;
  std::string Lecturer;
  std::string TrainingScore;  // free text ("合格")
  std::string TrainingContent;

  static constexpr std::string_view kTable = "training";
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&Training::Id, "id", "id", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&Training::TrainingId, "training_id", "trainingId"},
      dal::Field{&Training::TrainingName, "training_name", "trainingName"},
      dal::Field{&Training::TrainingLocation, "training_location", "trainingLocation"},
      dal::Field{&Training::TrainingTopic, "training_topic", "trainingTopic"},
      dal::Field{&Training::TrainingAttendees, "training_attendees", "trainingAttendees"},
      dal::Field{&Training::StartTime, "start_time", "startTime"},
      dal::Field{&Training::EndTime, "end_time", "endTime"},
      dal::Field{&Training::Lecturer, "lecturer", "lecturer"},
      dal::Field{&Training::TrainingScore, "training_score", "trainingScore"},
      dal::Field{&Training::TrainingContent, "training_content", "trainingContent"});
};

}  // namespace kv::model::rsda
