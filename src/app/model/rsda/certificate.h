#pragma once
// Certificates a person holds, with their pictures and review rows. A certificate names its
// holder by personnel number; pictures carry the certificate id and the holder's number,
// reviews only the certificate id. A certificate owns both: its deletion removes them.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::model::rsda {

// The status texts that the status refresh computes; create, update and import store the text
// they are given.
namespace CertificateStatus {
inline constexpr std::string_view Valid = "有效";          // ends more than 15 days ahead
inline constexpr std::string_view Expiring = "即将到期";   // ends within the next 15 days
inline constexpr std::string_view Expired = "已过期";      // has ended
inline constexpr std::string_view AwaitingReview = "待复审";  // newest review has no review date
inline constexpr std::string_view None = "";               // no end date, no pending review
}  // namespace CertificateStatus

struct Certificate {
  std::int64_t Id = 0;
  std::string Bid;
  std::string CName;
  std::string CNumber;
  std::string CType;
  std::string CIssuingDepart;
  datetime::Date StartDate;
  datetime::Date EndDate;
  std::string CurrentStatus;
  std::string Remarks;

  static constexpr std::string_view kTable = "certificate";
  using C = Certificate;
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&C::Id, "id", "id", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&C::Bid, "bid", "bid"},
      dal::Field{&C::CName, "c_name", "cName"},
      dal::Field{&C::CNumber, "c_number", "cNumber"},
      dal::Field{&C::CType, "c_type", "cType"},
      dal::Field{&C::CIssuingDepart, "c_lssuing_depart", "cLssuingDepart"},
      dal::Field{&C::StartDate, "start_date", "startDate"},
      dal::Field{&C::EndDate, "end_date", "endDate"},
      dal::Field{&C::CurrentStatus, "current_status", "currentStatus"},
      dal::Field{&C::Remarks, "remarks", "remarks"});
};

// A picture file of a certificate, sent under its field names.
struct CertificatePicture {
  std::int64_t ID = 0;
  std::int64_t CertificateID = 0;
  std::string Bid;
  std::string PicUrl;  // "/upFiles/certificate/<name>"

  static constexpr std::string_view kTable = "certificate_picture";
  using P = CertificatePicture;
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&P::ID, "id", "ID", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&P::CertificateID, "certificate_id", "CertificateID"},
      dal::Field{&P::Bid, "bid", "Bid"},
      dal::Field{&P::PicUrl, "pic_url", "PicUrl"});
};

// A review of a certificate: pending while ReviewDate is empty; a review date with a new end
// date extends the certificate.
struct CertificateReview {
  std::int64_t Id = 0;
  std::int64_t CId = 0;
  datetime::Date PlannedReviewDate;
  datetime::Date ReviewDate;
  datetime::Date NewEndDate;
  std::string Result;
  std::string Remarks;

  static constexpr std::string_view kTable = "certificate_review";
  using R = CertificateReview;
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&R::Id, "id", "id", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&R::CId, "c_id", "cId"},
      dal::Field{&R::PlannedReviewDate, "planned_review_date", "plannedReviewDate"},
      dal::Field{&R::ReviewDate, "review_date", "reviewDate"},
      dal::Field{&R::NewEndDate, "new_end_date", "newEndDate"},
      dal::Field{&R::Result, "result", "result"},
      dal::Field{&R::Remarks, "remarks", "remarks"});
};

}  // namespace kv::model::rsda
