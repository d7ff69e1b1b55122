/*
 * Describes work injuries to the generic record service by way of two structs of compile-time
 * settings and static hooks. InjuryPictures ties picture rows to their injury, and
 * OccupationInjuryKind inherits from WithPictures built on it, adding the filters, editable
 * columns, sheet layout and log titles. RecordKindService takes the kind as its template argument,
 * so no object of either struct holds data. The column names are plain strings that the compiler
 * cannot check against the table.
 */
#pragma once
// Work injuries: the record kind with pictures whose injury date keeps its time of day. Its
// injury-date range ends at the end of the range's last day; failing picture moves write their
// console lines.

#include <string>
#include <string_view>
#include <vector>

#include "app/dto/rsda/occupation_injury.h"
#include "app/service/rsda/record_kind_service.h"
#include "app/service/rsda/record_pictures.h"
#include "app/service/system/column_display.h"

namespace kv::service::rsda {

// Links a picture to its injury twice, as a member pointer and as a column name; both must go on
// naming the same field.
struct InjuryPictures {
  using Picture = model::rsda::InjuryPicture;
  using Owner = model::rsda::OccupationInjury;
  static constexpr auto kRecordId = &Picture::InjuryID;
  static constexpr const char* kRecordColumn = "injury_id";
  static constexpr const char* kFolder = "injury";
  static constexpr const char* kListParam = "injuryId";  // the path parameter of the list
  static constexpr bool kConsoleLines = true;
};

// Where a constant or hook is not declared here, the one inherited from WithPictures applies.
struct OccupationInjuryKind : WithPictures<InjuryPictures> {
  using Record = model::rsda::OccupationInjury;
  using Wire = dto::rsda::SaveOccupationInjury;
  using CreateBody = dto::rsda::CreateOccupationInjuryRequest;
  using UpdateBody = dto::rsda::UpdateOccupationInjuryRequest;
  using ListRow = dto::rsda::OccupationInjuryListResponse;
  using Filter = dto::rsda::OccupationInjuryListRequest;
  using ImportRequired = dto::rsda::OccupationInjuryImportRequired;

  static constexpr const char* kKey = "occupationInjury";
  static constexpr const char* kCapitalised = "OccupationInjury";
  static constexpr const char* kFieldShowTable = "occupationInjury";
  // Starts with a comma because it continues a select list. The `bi` columns come from the
  // person's record, which the name, department and employment-date filters also use.
  static constexpr const char* kPersonSelect = ", bi.name, bi.employ_date, bi.department";

  using F = Filter;
  static constexpr TextFilter<Filter> kTextFilters[] = {
      {&F::Bid, "occupation_injury.bid"},
      {&F::Name, "bi.name"},
      {&F::Department, "bi.department"},
      {&F::InjuryPlace, "occupation_injury.injury_place"},
      {&F::AccidentSummary, "occupation_injury.accident_summary"},
      {&F::InjuryLocation, "occupation_injury.injury_location"},
      {&F::InjurySeverity, "occupation_injury.injury_severity"},
      {&F::HospitalAttended, "occupation_injury.hospital_attended"},
      {&F::Diagnosis, "occupation_injury.diagnosis"},
      {&F::InjuryNumber, "occupation_injury.injury_number"},
      {&F::InjuryFilingStatus, "occupation_injury.injury_filing_status"},
      {&F::RecoveryStatus, "occupation_injury.recovery_status"},
      {&F::Remarks, "occupation_injury.remarks"},
  };
  // The injury-date range is the kind's own (KindFilters): it ends at the end of its day.
  static constexpr DateRangeFilter<Filter> kDateRanges[] = {
      {&F::EmployDateBegin, &F::EmployDateEnd, "bi.employ_date"},
      {&F::StartDateBegin, &F::StartDateEnd, "occupation_injury.start_date"},
      {&F::EndDateBegin, &F::EndDateEnd, "occupation_injury.end_date"},
      {&F::ReturnDateBegin, &F::ReturnDateEnd, "occupation_injury.return_date"},
  };
  // `bid` is absent, so an edit cannot move an injury to another person. A new editable column has
  // to be added here as well, or updates will leave it unwritten.
  static constexpr std::string_view kUpdateColumns[] = {
      "injury_date",    "injury_place",      "accident_summary",     "injury_location",
      "injury_severity", "hospital_attended", "diagnosis",           "start_date",
      "end_date",       "injury_number",     "injury_filing_status", "recovery_status",
      "return_date",    "remarks"};
  static const rules::Table<Wire>& Rules();

  // Adds the injury-date range, which kDateRanges leaves out because its plain end day would miss
  // injuries later on that day.
  static void KindFilters(const Filter& f, dal::Where& w);

  static system::ColumnWidths Widths() {
    return {{"startDate", 18},        {"endDate", 18},    {"injuryNumber", 18},
            {"hospitalAttended", 22}, {"department", 22}, {"injuryDate", 22},
            {"accidentSummary", 30},  {"remarks", 30}};
  }
  // These are the four fields that Rules() requires; keep the two in step, so that the sheet marks
  // what the import demands.
  static std::vector<std::string> RedFields() {
    return {"bid", "injuryDate", "injuryPlace", "accidentSummary"};
  }
  static std::vector<ListRow> TemplateRows();

  static std::string CreateTitle(const Wire& w, const std::string& person);
  static std::string UpdateTitle(const Wire& w, const std::string& person) {
    return "修改[" + w.Bid + "_" + person + "]的工伤情况记录";
  }
  // Takes text (%s) for the records' labels, whereas the import title below takes a number (%d);
  // the placeholders must match what is passed in.
  static constexpr const char* kDeleteTitle = "删除%s的工伤情况记录";
  static constexpr const char* kImportTitle = "批量导入工伤情况记录，共 %d 条";
};

using OccupationInjuryService = RecordKindService<OccupationInjuryKind>;

}  // namespace kv::service::rsda
