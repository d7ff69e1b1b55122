#pragma once
// The employee master record. Every per-person record names its person by the personnel
// number bid; the dictionary fields and department hold display texts, not ids, which the
// dictionary and department renames rewrite in place.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::model::rsda {

struct BaseInfo {
  // The columns and JSON keys keep the short pinyin names that the front end, the column
  // settings and stored exports know ("cym", "bysj", ...); the members say what they hold.
  // Texts marked "written freely" are what the user typed, a date or not ("2000.8").
  std::int64_t Id = 0;
  std::string Bid;  // personnel number; unique among active records (Resigned false) only
  std::string Name;
  std::string FormerName;  // cym: a name used before
  std::string Sex;
  std::string Nation;  // ethnic group (dictionary)
  datetime::Date BirthDate;
  std::string NativePlace;
  std::string Political;      // political status (dictionary)
  std::string PoliticalDate;  // date of joining the party, written freely
  std::string Marriage;
  std::string Address;
  std::string HukouPlace;   // hukou: where the household registration is kept
  std::string Educational;  // education level (dictionary)
  std::string Major;
  std::string School;
  std::string GraduationDate;  // bysj, written freely
  std::string CodeId;          // identity card number
  std::string Mobile;
  std::string Interest;
  std::string Health;               // jiankang: state of health
  datetime::Date JobDate;           // first day of working life
  double ServiceYears = 0;          // gl: seniority in years from JobDate
  datetime::Date EmployDate;        // first day with this employer
  double CompanyServiceYears = 0;   // bdwgl: seniority in years from EmployDate
  bool HukouAttached = false;       // hksfgk: the hukou is lodged with a collective
  std::string HukouAttachedDate;    // hkgksj, written freely
  std::string HukouMovedOutDate;    // hkqcsj, written freely
  std::string Trade;                // kind of work (dictionary)
  std::string Department;           // department names below the top department, joined by "/"
  std::string Professional;         // professional title (dictionary)
  std::string ProfessionalDate;     // when the title was granted, written freely
  std::string Position;             // office held (dictionary)
  std::string PositionDate;         // when the office was taken, written freely
  std::string Jobtitle;             // post (dictionary)
  std::string ProbationAndGrading;  // zzdjqk: end of probation and the grade given
  std::string AnnualReviews;        // ndkhqk: results of the yearly appraisals
  std::string Salary;               // gongzi: pay, as text
  std::string Resume;               // grjl
  std::string FamilyMembers;        // jtcy
  std::string EducationHistory;     // xljy: schools and degrees
  std::string RewardsAndPenalties;  // jckh
  std::string WorkHistory;          // gzjl
  std::string ArchiveNumber;        // dah: number of the paper file
  std::string Avatar;               // "/upFiles/person/..." or ""
  bool Resigned = false;            // sflz
  std::string CreateBy;
  datetime::Date CreateTime;
  std::string UpdateBy;
  datetime::Date UpdateTime;

  static constexpr std::string_view kTable = "baseinfo";
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&BaseInfo::Id, "id", "id", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&BaseInfo::Bid, "bid", "bid"},
      dal::Field{&BaseInfo::Name, "name", "name"},
      dal::Field{&BaseInfo::FormerName, "cym", "cym"},
      dal::Field{&BaseInfo::Sex, "sex", "sex"},
      dal::Field{&BaseInfo::Nation, "nation", "nation"},
      dal::Field{&BaseInfo::BirthDate, "birth_date", "birthDate"},
      dal::Field{&BaseInfo::NativePlace, "native_place", "nativePlace"},
      dal::Field{&BaseInfo::Political, "political", "political"},
      dal::Field{&BaseInfo::PoliticalDate, "political_date", "politicalDate"},
      dal::Field{&BaseInfo::Marriage, "marriage", "marriage"},
      dal::Field{&BaseInfo::Address, "address", "address"},
      dal::Field{&BaseInfo::HukouPlace, "hukou", "hukou"},
      dal::Field{&BaseInfo::Educational, "educational", "educational"},
      dal::Field{&BaseInfo::Major, "major", "major"},
      dal::Field{&BaseInfo::School, "school", "school"},
      dal::Field{&BaseInfo::GraduationDate, "bysj", "bysj"},
      dal::Field{&BaseInfo::CodeId, "code_id", "codeId"},
      dal::Field{&BaseInfo::Mobile, "mobile", "mobile"},
      dal::Field{&BaseInfo::Interest, "interest", "interest"},
      dal::Field{&BaseInfo::Health, "jiankang", "jiankang"},
      dal::Field{&BaseInfo::JobDate, "job_date", "jobDate"},
      dal::Field{&BaseInfo::ServiceYears, "gl", "gl"},
      dal::Field{&BaseInfo::EmployDate, "employ_date", "employDate"},
      dal::Field{&BaseInfo::CompanyServiceYears, "bdwgl", "bdwgl"},
      dal::Field{&BaseInfo::HukouAttached, "hksfgk", "hksfgk"},
      dal::Field{&BaseInfo::HukouAttachedDate, "hkgksj", "hkgksj"},
      dal::Field{&BaseInfo::HukouMovedOutDate, "hkqcsj", "hkqcsj"},
      dal::Field{&BaseInfo::Trade, "trade", "trade"},
      dal::Field{&BaseInfo::Department, "department", "department"},
      dal::Field{&BaseInfo::Professional, "professional", "professional"},
      dal::Field{&BaseInfo::ProfessionalDate, "professional_date", "professionalDate"},
      dal::Field{&BaseInfo::Position, "position", "position"},
      dal::Field{&BaseInfo::PositionDate, "position_date", "positionDate"},
      dal::Field{&BaseInfo::Jobtitle, "jobtitle", "jobtitle"},
      dal::Field{&BaseInfo::ProbationAndGrading, "zzdjqk", "zzdjqk"},
      dal::Field{&BaseInfo::AnnualReviews, "ndkhqk", "ndkhqk"},
      dal::Field{&BaseInfo::Salary, "gongzi", "gongzi"},
      dal::Field{&BaseInfo::Resume, "grjl", "grjl"},
      dal::Field{&BaseInfo::FamilyMembers, "jtcy", "jtcy"},
      dal::Field{&BaseInfo::EducationHistory, "xljy", "xljy"},
      dal::Field{&BaseInfo::RewardsAndPenalties, "jckh", "jckh"},
      dal::Field{&BaseInfo::WorkHistory, "gzjl", "gzjl"},
      dal::Field{&BaseInfo::ArchiveNumber, "dah", "dah"},
      dal::Field{&BaseInfo::Avatar, "avatar", "avatar"},
      dal::Field{&BaseInfo::Resigned, "sflz", "sflz", dal::kNoUpdate},  // only resignations
      dal::Field{&BaseInfo::CreateBy, "create_by", "createBy"},
      dal::Field{&BaseInfo::CreateTime, "create_time", "createTime"},
      dal::Field{&BaseInfo::UpdateBy, "update_by", "updateBy"},
      dal::Field{&BaseInfo::UpdateTime, "update_time", "updateTime"});
};

}  // namespace kv::model::rsda
