#pragma once
// A work injury of a person, its injury date with the time of day, and its pictures.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::model::rsda {

struct OccupationInjury {
  std::int64_t Id = 0;
  std::string Bid;
  datetime::Datetime InjuryDate;
  std::string InjuryPlace;
  std::string AccidentSummary;
  std::string InjuryLocation;  // the injured part of the body
  std::string InjurySeverity;
  std::string HospitalAttended;
  std::string Diagnosis;
  datetime::Date StartDate;  // work stoppage on full pay, first and last day
  datetime::Date EndDate;
  std::string InjuryNumber;  // number of the determination certificate
  std::string InjuryFilingStatus;
  std::string RecoveryStatus;
  datetime::Date ReturnDate;
  std::string Remarks;

  using R = OccupationInjury;
  static constexpr std::string_view kTable = "occupation_injury";
  // The wire form's key order.
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&R::Id, "id", "id", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&R::Bid, "bid", "bid"}, dal::Field{&R::InjuryDate, "injury_date", "injuryDate"},
      dal::Field{&R::InjuryPlace, "injury_place", "injuryPlace"},
      dal::Field{&R::InjuryLocation, "injury_location", "injuryLocation"},
      dal::Field{&R::AccidentSummary, "accident_summary", "accidentSummary"},
      dal::Field{&R::InjurySeverity, "injury_severity", "injurySeverity"},
      dal::Field{&R::HospitalAttended, "hospital_attended", "hospitalAttended"},
      dal::Field{&R::Diagnosis, "diagnosis", "diagnosis"},
      dal::Field{&R::StartDate, "start_date", "startDate"},
      dal::Field{&R::EndDate, "end_date", "endDate"},
      dal::Field{&R::InjuryNumber, "injury_number", "injuryNumber"},
      dal::Field{&R::InjuryFilingStatus, "injury_filing_status", "injuryFilingStatus"},
      dal::Field{&R::RecoveryStatus, "recovery_status", "recoveryStatus"},
      dal::Field{&R::ReturnDate, "return_date", "returnDate"},
      dal::Field{&R::Remarks, "remarks", "remarks"});
};

// A picture of a work injury; sent under its field names.
struct InjuryPicture {
  std::int64_t ID = 0;
  std::int64_t InjuryID = 0;
  std::string Bid;     // the stored record's personnel number
  std::string PicUrl;  // "/upFiles/injury/<name>"

  static constexpr std::string_view kTable = "injury_picture";
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&InjuryPicture::ID, "id", "ID", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&InjuryPicture::InjuryID, "injury_id", "InjuryID"},
      dal::Field{&InjuryPicture::Bid, "bid", "Bid"},
      dal::Field{&InjuryPicture::PicUrl, "pic_url", "PicUrl"});
};

}  // namespace kv::model::rsda
