#include "app/service/rsda/baseinfo_service.h"

#include "app/service/first_row.h"

namespace kv::service::rsda {

namespace {

using Req = BaseInfoListRequest;

// The text filters in the order their conditions are added: column and request member.
struct TextFilter {
  const char* column;
  std::string Req::*member;
};
const TextFilter kTextFilters[] = {
    {"bid", &Req::Bid},
    {"name", &Req::Name},
    {"cym", &Req::Cym},
    {"sex", &Req::Sex},
    {"nation", &Req::Nation},
    {"native_place", &Req::NativePlace},
    {"political", &Req::Political},
    {"political_date", &Req::PoliticalDate},
    {"marriage", &Req::Marriage},
    {"code_id", &Req::CodeId},
    {"educational", &Req::Educational},
    {"school", &Req::School},
    {"bysj", &Req::Bysj},
    {"major", &Req::Major},
    {"mobile", &Req::Mobile},
    {"interest", &Req::Interest},
    {"address", &Req::Address},
    {"dah", &Req::Dah},
    {"department", &Req::Department},
    {"professional", &Req::Professional},
    {"position", &Req::Position},
    {"trade", &Req::Trade},
    {"jobtitle", &Req::Jobtitle},
    {"hkgksj", &Req::Hkgksj},
    {"hkqcsj", &Req::Hkqcsj},
    {"hukou", &Req::Hukou},
    {"jiankang", &Req::Jiankang},
    {"zzdjqk", &Req::Zzdjqk},
    {"ndkhqk", &Req::Ndkhqk},
    {"professional_date", &Req::ProfessionalDate},
    {"position_date", &Req::PositionDate},
    {"gongzi", &Req::Gongzi},
    {"grjl", &Req::Grjl},
    {"jtcy", &Req::Jtcy},
    {"xljy", &Req::Xljy},
    {"jckh", &Req::Jckh},
    {"gzjl", &Req::Gzjl},
};

// column BETWEEN begin AND end, only when both ends are given.
void DateRange(dal::Where& w, const char* column, const std::string& begin, const std::string& end) {
  if (begin.empty() || end.empty()) return;
  w.And(std::string(column) + " BETWEEN ? AND ?", dal::Args(begin, end));
}

// Either bound alone, both, or none.
void NumberRange(dal::Where& w, const char* column, const std::optional<double>& begin,
                 const std::optional<double>& end) {
  std::string c(column);
  if (begin && end) {
    w.And(c + " BETWEEN ? AND ?", dal::Args(*begin, *end));
  } else if (begin) {
    w.And(c + " >= ?", dal::Args(*begin));
  } else if (end) {
    w.And(c + " <= ?", dal::Args(*end));
  }
}

}  // namespace

dal::Where BaseInfoService::BuildQuery(const BaseInfoListRequest& req) {
  dal::Where w;
  bool substring = req.SeachModle == "1";
  for (const auto& f : kTextFilters) w.Text(f.column, req.*f.member, substring);
  w.And("sflz = ?", dal::Args(req.Sflz));
  if (req.Hksfgk == "是") {
    w.And("hksfgk = ?", dal::Args(true));
  } else if (req.Hksfgk == "否") {
    w.And("hksfgk = ?", dal::Args(false));
  }
  DateRange(w, "birth_date", req.BirthDateBegin, req.BirthDateEnd);
  DateRange(w, "job_date", req.JobDateBegin, req.JobDateEnd);
  DateRange(w, "employ_date", req.EmployDateBegin, req.EmployDateEnd);
  NumberRange(w, "gl", req.GlBegin, req.GlEnd);
  NumberRange(w, "bdwgl", req.BdwglBegin, req.BdwglEnd);
  return w;
}

dto::ListResult<BaseInfoListResponse> BaseInfoService::GetBaeInfoList(const BaseInfoListRequest& req,
                                                                      bool paged) {
  try {
    return dto::ListRecords<BaseInfoListResponse>(DB, BuildQuery(req), "ORDER BY id", req.PageNum,
                                                  req.PageSize, req.Selections,
                                                  paged ? dto::ForList : dto::ForExport);
  } catch (const dal::DbError&) {
    return {};
  }
}

BaseInfoListResponse BaseInfoService::GetBaseInfoByBid(const std::string& bid) {
  return FirstRowOrEmpty<BaseInfoListResponse>(
      DB,
      "SELECT " + dal::Meta<BaseInfoListResponse>::ColumnList() +
          " FROM baseinfo WHERE bid = ? AND sflz = 0 ORDER BY id DESC LIMIT 1",
      dal::Args(bid));
}

BaseInfoListResponse BaseInfoService::GetBaseInfoById(std::int64_t id) {
  return FirstRowOrEmpty<BaseInfoListResponse>(
      DB, "SELECT " + dal::Meta<BaseInfoListResponse>::ColumnList() + " FROM baseinfo WHERE id = ?",
      dal::Args(id));
}

}  // namespace kv::service::rsda
