#pragma once
// Request and reply records of certificates, their pictures and reviews.

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "app/dto/page_request.h"
#include "app/model/rsda/certificate.h"
#include "common/upload/temp_files.h"
#include "framework/dal/record.h"

namespace kv::dto::rsda {

using model::rsda::Certificate;

// The certificate fields of a body, by JSON key (`id` names the record to update).
struct SaveCertificate : model::rsda::Certificate {
  static constexpr auto kFields = dal::JsonOnly(Certificate::kFields);
};

// The list row and the detail: the stored record and its holder's name.
struct CertificateListResponse : model::rsda::Certificate {
  std::string Name;
  using L = CertificateListResponse;
  static constexpr auto kFields = std::tuple_cat(
      dal::Pick(Certificate::kFields, &Certificate::Id, &Certificate::Bid, &Certificate::CName,
                &Certificate::CNumber, &Certificate::CType, &Certificate::CLssuingDepart,
                &Certificate::StartDate, &Certificate::EndDate, &Certificate::CurrentStatus,
                &Certificate::Remarks),
      std::make_tuple(dal::Field{&L::Name, "name", "name"}));
};

// A review row of a request: a negative id asks for a new row, a positive one names a stored
// row, 0 nothing. The three dates bind as calendar dates (empty or null: none).
struct CertificateReview : model::rsda::CertificateReview {
  static constexpr auto kFields = dal::JsonOnly(model::rsda::CertificateReview::kFields);
};

// The create and update bodies: the certificate, the pictures uploaded beforehand and review rows.
struct CreateCertificateRequest : model::rsda::Certificate {
  std::vector<upload::FileListItem> FileList;
  std::vector<CertificateReview> CertificateReviews;
  using R = CreateCertificateRequest;
  static constexpr auto kFields = std::tuple_cat(
      dal::JsonOnly(Certificate::kFields),
      std::make_tuple(dal::Field{&R::FileList, "", "fileList"},
                      dal::Field{&R::CertificateReviews, "", "certificateReviews"}));
};
using UpdateCertificateRequest = CreateCertificateRequest;

// The list and export filter (query keys, form fields or a JSON body).
struct CertificateListRequest {
  std::int64_t PageNum = 0;
  std::int64_t PageSize = 0;
  std::string Selections;
  std::string Bid, Name, CName, CNumber, CType, CLssuingDepart, CurrentStatus, Remarks;
  std::string StartDateBegin, StartDateEnd, EndDateBegin, EndDateEnd, PlannedDateBegin,
      PlannedDateEnd, ReviewDateBegin, ReviewDateEnd;
  std::string SearchMode;
  bool IsTemplate = false;

  using R = CertificateListRequest;
  static constexpr auto kFields = std::make_tuple(
      KV_PAGE_FIELDS(R), dal::Field{&R::Bid, "", "bid"}, dal::Field{&R::Name, "", "name"},
      dal::Field{&R::CName, "", "cName"}, dal::Field{&R::CNumber, "", "cNumber"},
      dal::Field{&R::CType, "", "cType"}, dal::Field{&R::CLssuingDepart, "", "cLssuingDepart"},
      dal::Field{&R::CurrentStatus, "", "currentStatus"}, dal::Field{&R::Remarks, "", "remarks"},
      dal::Field{&R::StartDateBegin, "", "startDateBegin"},
      dal::Field{&R::StartDateEnd, "", "startDateEnd"},
      dal::Field{&R::EndDateBegin, "", "endDateBegin"}, dal::Field{&R::EndDateEnd, "", "endDateEnd"},
      dal::Field{&R::PlannedDateBegin, "", "plannedDateBegin"},
      dal::Field{&R::PlannedDateEnd, "", "plannedDateEnd"},
      dal::Field{&R::ReviewDateBegin, "", "reviewDateBegin"},
      dal::Field{&R::ReviewDateEnd, "", "reviewDateEnd"},
      dal::Field{&R::SearchMode, "", "seachModle"}, dal::Field{&R::IsTemplate, "", "isTemplate"});
};

}  // namespace kv::dto::rsda
