/*
 * Gives one work injury its different shapes: the body that is saved, the row that is listed, the
 * filter that selects rows and the columns an import must have. The saved and listed shapes
 * inherit the model record, so its fields are declared once and only the kFields tables differ.
 * Filter and import shapes stand apart from the model and hold their values as text, dates
 * included.
 */
#pragma once
// Request and reply records of the work injuries.

#include <string>
#include <tuple>
#include <vector>

#include "app/dto/rsda/record_kind.h"
#include "app/model/rsda/occupation_injury.h"
#include "common/upload/temp_files.h"
#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::dto::rsda {

using model::rsda::OccupationInjury;

// The record under its JSON keys alone; both the create and the update body build on it.
struct SaveOccupationInjury : OccupationInjury {
  static constexpr auto kFields = dal::JsonOnly(OccupationInjury::kFields);
};

struct CreateOccupationInjuryRequest : SaveOccupationInjury {
  std::vector<upload::FileListItem> FileList;
  // Starts from the JSON-only table, not from the model's, so no entry of the body names a column.
  // The pictures have an empty column too, as they are no field of the injury record itself.
  static constexpr auto kFields = std::tuple_cat(
      SaveOccupationInjury::kFields,
      std::make_tuple(dal::Field{&CreateOccupationInjuryRequest::FileList, "", "fileList"}));
};
using UpdateOccupationInjuryRequest = CreateOccupationInjuryRequest;

// The injury with three values of its person. They have column names because they come out of the
// query together with the record, and that query must yield `name`, `employ_date` and
// `department`.
struct OccupationInjuryListResponse : OccupationInjury {
  std::string Name;
  datetime::Date EmployDate;
  std::string Department;
  using R = OccupationInjuryListResponse;
  static constexpr auto kFields = std::tuple_cat(
      OccupationInjury::kFields,
      std::make_tuple(dal::Field{&R::Name, "name", "name"},
                      dal::Field{&R::EmployDate, "employ_date", "employDate"},
                      dal::Field{&R::Department, "department", "department"}));
};

struct OccupationInjuryListRequest : RecordKindFilter {
  std::string Bid, Name, Department, InjuryPlace, AccidentSummary, InjuryLocation,
      InjurySeverity, HospitalAttended, Diagnosis, InjuryNumber, InjuryFilingStatus,
      RecoveryStatus, Remarks;
  // Five date ranges, each a Begin and End pair of texts. The employment date belongs to the
  // person and the other four to the injury, so filtering on it needs the joined person.
  std::string EmployDateBegin, EmployDateEnd, InjuryDateBegin, InjuryDateEnd, StartDateBegin,
      StartDateEnd, EndDateBegin, EndDateEnd, ReturnDateBegin, ReturnDateEnd;

  using R = OccupationInjuryListRequest;
  // The macro expands to several entries separated by commas, so it works only inside an argument
  // list such as this one. It takes the record's own name because it forms member pointers from
  // it.
  static constexpr auto kFields = std::make_tuple(
      KV_KIND_FILTER_FIELDS(OccupationInjuryListRequest), dal::Field{&R::Bid, "", "bid"},
      dal::Field{&R::Name, "", "name"}, dal::Field{&R::Department, "", "department"},
      dal::Field{&R::InjuryPlace, "", "injuryPlace"},
      dal::Field{&R::AccidentSummary, "", "accidentSummary"},
      dal::Field{&R::InjuryLocation, "", "injuryLocation"},
      dal::Field{&R::InjurySeverity, "", "injurySeverity"},
      dal::Field{&R::HospitalAttended, "", "hospitalAttended"},
      dal::Field{&R::Diagnosis, "", "diagnosis"},
      dal::Field{&R::InjuryNumber, "", "injuryNumber"},
      dal::Field{&R::InjuryFilingStatus, "", "injuryFilingStatus"},
      dal::Field{&R::RecoveryStatus, "", "recoveryStatus"}, dal::Field{&R::Remarks, "", "remarks"},
      dal::Field{&R::EmployDateBegin, "", "employDateBegin"},
      dal::Field{&R::EmployDateEnd, "", "employDateEnd"},
      dal::Field{&R::InjuryDateBegin, "", "injuryDateBegin"},
      dal::Field{&R::InjuryDateEnd, "", "injuryDateEnd"},
      dal::Field{&R::StartDateBegin, "", "startDateBegin"},
      dal::Field{&R::StartDateEnd, "", "startDateEnd"},
      dal::Field{&R::EndDateBegin, "", "endDateBegin"}, dal::Field{&R::EndDateEnd, "", "endDateEnd"},
      dal::Field{&R::ReturnDateBegin, "", "returnDateBegin"},
      dal::Field{&R::ReturnDateEnd, "", "returnDateEnd"});
};

// The columns an import cannot do without, found by their fixed titles and listed in the order
// they are checked. The members are plain text, so a cell can be held here before it is known to
// be a valid date.
struct OccupationInjuryImportRequired {
  std::string Bid, InjuryDate, InjuryPlace, AccidentSummary;
  using R = OccupationInjuryImportRequired;
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&R::Bid, "", "bid", 0, "编号"},
                      dal::Field{&R::InjuryDate, "", "injuryDate", 0, "受伤时间"},
                      dal::Field{&R::InjuryPlace, "", "injuryPlace", 0, "受伤地点"},
                      dal::Field{&R::AccidentSummary, "", "accidentSummary", 0, "事故简述"});
};

}  // namespace kv::dto::rsda
