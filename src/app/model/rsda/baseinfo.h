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
  std::int64_t Id = 0;
  std::string Bid;  // personnel number; unique among active records (Sflz false) only
  std::string Name;
  std::string Cym;
  std::string Sex;
  std::string Nation;
  datetime::Date BirthDate;
  std::string NativePlace;
  std::string Political;
  std::string PoliticalDate;  // written freely
  std::string Marriage;
  std::string Address;
  std::string Hukou;
  std::string Educational;
  std::string Major;
  std::string School;
  std::string Bysj;
  std::string CodeId;  // identity card number
  std::string Mobile;
  std::string Interest;
  std::string Jiankang;
  datetime::Date JobDate;
  double Gl = 0;  // seniority in years from JobDate
  datetime::Date EmployDate;
  double Bdwgl = 0;  // seniority in years from EmployDate
  bool Hksfgk = false;
  std::string Hkgksj;
  std::string Hkqcsj;
  std::string Trade;
  std::string Department;  // department names below the top department, joined by "/"
  std::string Professional;
  std::string ProfessionalDate;
  std::string Position;
  std::string PositionDate;
  std::string Jobtitle;
  std::string Zzdjqk;
  std::string Ndkhqk;
  std::string Gongzi;
  std::string Grjl;
  std::string Jtcy;
  std::string Xljy;
  std::string Jckh;
  std::string Gzjl;
  std::string Dah;
  std::string Avatar;  // "/upFiles/person/..." or ""
  bool Sflz = false;   // resigned
  std::string CreateBy;
  datetime::Date CreateTime;
  std::string UpdateBy;
  datetime::Date UpdateTime;

  static constexpr std::string_view kTable = "baseinfo";
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&BaseInfo::Id, "id", "id", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&BaseInfo::Bid, "bid", "bid"},
      dal::Field{&BaseInfo::Name, "name", "name"},
      dal::Field{&BaseInfo::Cym, "cym", "cym"},
      dal::Field{&BaseInfo::Sex, "sex", "sex"},
      dal::Field{&BaseInfo::Nation, "nation", "nation"},
      dal::Field{&BaseInfo::BirthDate, "birth_date", "birthDate"},
      dal::Field{&BaseInfo::NativePlace, "native_place", "nativePlace"},
      dal::Field{&BaseInfo::Political, "political", "political"},
      dal::Field{&BaseInfo::PoliticalDate, "political_date", "politicalDate"},
      dal::Field{&BaseInfo::Marriage, "marriage", "marriage"},
      dal::Field{&BaseInfo::Address, "address", "address"},
      dal::Field{&BaseInfo::Hukou, "hukou", "hukou"},
      dal::Field{&BaseInfo::Educational, "educational", "educational"},
      dal::Field{&BaseInfo::Major, "major", "major"},
      dal::Field{&BaseInfo::School, "school", "school"},
      dal::Field{&BaseInfo::Bysj, "bysj", "bysj"},
      dal::Field{&BaseInfo::CodeId, "code_id", "codeId"},
      dal::Field{&BaseInfo::Mobile, "mobile", "mobile"},
      dal::Field{&BaseInfo::Interest, "interest", "interest"},
      dal::Field{&BaseInfo::Jiankang, "jiankang", "jiankang"},
      dal::Field{&BaseInfo::JobDate, "job_date", "jobDate"},
      dal::Field{&BaseInfo::Gl, "gl", "gl"},
      dal::Field{&BaseInfo::EmployDate, "employ_date", "employDate"},
      dal::Field{&BaseInfo::Bdwgl, "bdwgl", "bdwgl"},
      dal::Field{&BaseInfo::Hksfgk, "hksfgk", "hksfgk"},
      dal::Field{&BaseInfo::Hkgksj, "hkgksj", "hkgksj"},
      dal::Field{&BaseInfo::Hkqcsj, "hkqcsj", "hkqcsj"},
      dal::Field{&BaseInfo::Trade, "trade", "trade"},
      dal::Field{&BaseInfo::Department, "department", "department"},
      dal::Field{&BaseInfo::Professional, "professional", "professional"},
      dal::Field{&BaseInfo::ProfessionalDate, "professional_date", "professionalDate"},
      dal::Field{&BaseInfo::Position, "position", "position"},
      dal::Field{&BaseInfo::PositionDate, "position_date", "positionDate"},
      dal::Field{&BaseInfo::Jobtitle, "jobtitle", "jobtitle"},
      dal::Field{&BaseInfo::Zzdjqk, "zzdjqk", "zzdjqk"},
      dal::Field{&BaseInfo::Ndkhqk, "ndkhqk", "ndkhqk"},
      dal::Field{&BaseInfo::Gongzi, "gongzi", "gongzi"},
      dal::Field{&BaseInfo::Grjl, "grjl", "grjl"},
      dal::Field{&BaseInfo::Jtcy, "jtcy", "jtcy"},
      dal::Field{&BaseInfo::Xljy, "xljy", "xljy"},
      dal::Field{&BaseInfo::Jckh, "jckh", "jckh"},
      dal::Field{&BaseInfo::Gzjl, "gzjl", "gzjl"},
      dal::Field{&BaseInfo::Dah, "dah", "dah"},
      dal::Field{&BaseInfo::Avatar, "avatar", "avatar"},
      dal::Field{&BaseInfo::Sflz, "sflz", "sflz", dal::kNoUpdate},  // only resignations
      dal::Field{&BaseInfo::CreateBy, "create_by", "createBy"},
      dal::Field{&BaseInfo::CreateTime, "create_time", "createTime"},
      dal::Field{&BaseInfo::UpdateBy, "update_by", "updateBy"},
      dal::Field{&BaseInfo::UpdateTime, "update_time", "updateTime"});
};

}  // namespace kv::model::rsda
