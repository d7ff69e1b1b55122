#pragma once
// Request and reply records of the personnel master record.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/dto/page_request.h"
#include "app/model/rsda/baseinfo.h"
#include "framework/dal/record.h"

namespace kv::dto::rsda {

using model::rsda::BaseInfo;

// The list row, the detail record and the result of both lookups: the record as it stands.
using BaseInfoListResponse = model::rsda::BaseInfo;

// The create body: every field by JSON key (id and sflz are read and ignored).
struct SaveBaseInfo : model::rsda::BaseInfo {
  static constexpr auto kFields = dal::JsonOnly(BaseInfo::kFields);
};
using CreateBaseInfoRequest = SaveBaseInfo;

// The update body: the record named by `id`, with the number the client loaded it under.
// `oldBID` is bound and not trusted: the number check compares with the stored number.
struct UpdateBaseInfoRequest : model::rsda::BaseInfo {
  std::string OldBID;
  static constexpr auto kFields = std::tuple_cat(
      dal::JsonOnly(BaseInfo::kFields),
      std::make_tuple(dal::Field{&UpdateBaseInfoRequest::OldBID, "", "oldBID"}));
};

// The list filter (query keys, form fields or a JSON body). The members are named as in the
// record, under the record's JSON keys; HukouAttached is the text "是" or "否" here.
struct BaseInfoListRequest {
  std::int64_t PageNum = 0;
  std::int64_t PageSize = 0;
  std::string Selections;
  std::string Bid, Name, FormerName, Sex, Nation, NativePlace, Political, PoliticalDate, Marriage,
      CodeId, Educational, School, GraduationDate, Major, Mobile, Interest, Address, ArchiveNumber,
      Department, Professional, Position, Trade, HukouAttached, HukouAttachedDate,
      HukouMovedOutDate, HukouPlace, Health, ProbationAndGrading, AnnualReviews, ProfessionalDate,
      PositionDate, Jobtitle, Salary, Resume, FamilyMembers, EducationHistory, RewardsAndPenalties,
      WorkHistory;
  bool Resigned = false;
  std::string BirthDateBegin, BirthDateEnd, JobDateBegin, JobDateEnd, EmployDateBegin,
      EmployDateEnd;
  std::optional<double> ServiceYearsBegin, ServiceYearsEnd, CompanyServiceYearsBegin,
      CompanyServiceYearsEnd;
  std::string SearchMode;
  bool IsTemplate = false;

  using R = BaseInfoListRequest;
  static constexpr auto kFields = std::make_tuple(
      KV_PAGE_FIELDS(R), dal::Field{&R::Bid, "", "bid"}, dal::Field{&R::Name, "", "name"},
      dal::Field{&R::FormerName, "", "cym"}, dal::Field{&R::Sex, "", "sex"},
      dal::Field{&R::Nation, "", "nation"}, dal::Field{&R::NativePlace, "", "nativePlace"},
      dal::Field{&R::Political, "", "political"},
      dal::Field{&R::PoliticalDate, "", "politicalDate"}, dal::Field{&R::Marriage, "", "marriage"},
      dal::Field{&R::CodeId, "", "codeId"}, dal::Field{&R::Educational, "", "educational"},
      dal::Field{&R::School, "", "school"}, dal::Field{&R::GraduationDate, "", "bysj"},
      dal::Field{&R::Major, "", "major"}, dal::Field{&R::Mobile, "", "mobile"},
      dal::Field{&R::Interest, "", "interest"}, dal::Field{&R::Address, "", "address"},
      dal::Field{&R::ArchiveNumber, "", "dah"}, dal::Field{&R::Department, "", "department"},
      dal::Field{&R::Professional, "", "professional"}, dal::Field{&R::Position, "", "position"},
      dal::Field{&R::Trade, "", "trade"}, dal::Field{&R::HukouAttached, "", "hksfgk"},
      dal::Field{&R::HukouAttachedDate, "", "hkgksj"},
      dal::Field{&R::HukouMovedOutDate, "", "hkqcsj"}, dal::Field{&R::HukouPlace, "", "hukou"},
      dal::Field{&R::Health, "", "jiankang"}, dal::Field{&R::ProbationAndGrading, "", "zzdjqk"},
      dal::Field{&R::AnnualReviews, "", "ndkhqk"},
      dal::Field{&R::ProfessionalDate, "", "professionalDate"},
      dal::Field{&R::PositionDate, "", "positionDate"}, dal::Field{&R::Jobtitle, "", "jobtitle"},
      dal::Field{&R::Salary, "", "gongzi"}, dal::Field{&R::Resume, "", "grjl"},
      dal::Field{&R::FamilyMembers, "", "jtcy"}, dal::Field{&R::EducationHistory, "", "xljy"},
      dal::Field{&R::RewardsAndPenalties, "", "jckh"}, dal::Field{&R::WorkHistory, "", "gzjl"},
      dal::Field{&R::Resigned, "", "sflz"}, dal::Field{&R::BirthDateBegin, "", "birthDateBegin"},
      dal::Field{&R::BirthDateEnd, "", "birthDateEnd"},
      dal::Field{&R::JobDateBegin, "", "jobDateBegin"},
      dal::Field{&R::JobDateEnd, "", "jobDateEnd"},
      dal::Field{&R::EmployDateBegin, "", "employDateBegin"},
      dal::Field{&R::EmployDateEnd, "", "employDateEnd"},
      dal::Field{&R::ServiceYearsBegin, "", "glBegin"},
      dal::Field{&R::ServiceYearsEnd, "", "glEnd"},
      dal::Field{&R::CompanyServiceYearsBegin, "", "bdwglBegin"},
      dal::Field{&R::CompanyServiceYearsEnd, "", "bdwglEnd"},
      dal::Field{&R::SearchMode, "", "seachModle"}, dal::Field{&R::IsTemplate, "", "isTemplate"});
};

// The photo clear body.
struct EmptyAvatarRequest {
  std::string BId;
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&EmptyAvatarRequest::BId, "", "bId", dal::kBindRequired});
};

// The batch field update body; of each record only id, bid and name are used.
struct BatchUpdateBaseInfoRequest {
  std::vector<SaveBaseInfo> Data;
  std::string Field;
  std::string Value;
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&BatchUpdateBaseInfoRequest::Data, "", "data"},
                      dal::Field{&BatchUpdateBaseInfoRequest::Field, "", "field"},
                      dal::Field{&BatchUpdateBaseInfoRequest::Value, "", "value"});
};

}  // namespace kv::dto::rsda
