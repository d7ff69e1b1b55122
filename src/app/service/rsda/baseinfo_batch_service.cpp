// Seniority recomputation and the batch field update of the personnel master record.

#include <string_view>

#include "app/service/rsda/baseinfo_service.h"

namespace kv::service::rsda {

namespace {

using model::rsda::BaseInfo;

// The columns the recomputation reads and writes.
struct Seniority : BaseInfo {
  // Hides the base's kFields, so code that goes by Seniority::kFields sees just these five
  // members.
  static constexpr auto kFields =
      dal::Pick(BaseInfo::kFields, &BaseInfo::Id, &BaseInfo::JobDate, &BaseInfo::ServiceYears,
                &BaseInfo::EmployDate, &BaseInfo::CompanyServiceYears);
};

// The fields a batch update may set: request key, column and the words of the log title.
struct BatchField {
  std::string_view field, column, words;
};
// The column name put into the UPDATE comes from this table, never from the request, because a
// name cannot be bound as a parameter. Key and column may differ, as with nativePlace and
// native_place.
constexpr BatchField kBatchFields[] = {
    {"hukou", "hukou", " 的户口所在地为："},
    {"trade", "trade", " 的工种为："},
    {"hksfgk", "hksfgk", " 的户口是否挂靠为："},
    {"nation", "nation", " 的民族类型为："},
    {"hkgksj", "hkgksj", " 的户口挂靠时间为："},
    {"hkqcsj", "hkqcsj", " 的户口迁出时间为："},
    {"marriage", "marriage", " 的婚姻状况为："},
    {"position", "position", " 的职务为："},
    {"interest", "interest", " 的兴趣爱好为："},
    {"jiankang", "jiankang", " 的健康状况为："},
    {"jobtitle", "jobtitle", " 的岗位为："},
    {"political", "political", " 的政治面貌为："},
    {"department", "department", " 的部门为："},
    {"educational", "educational", " 的文化程度为："},
    {"nativePlace", "native_place", " 的籍贯为："},
    {"professional", "professional", " 的职称为："},
};

}  // namespace

// Subtracts the calendar years and takes one off while this year's anniversary is still ahead:
// from 2000-06-15 to 2025-06-14 gives 25 - 1 = 24, a day later 25. An unset date or one in the
// future gives 0.
int FullYears(const datetime::TimePoint& date, const datetime::TimePoint& today) {
  if (date.IsZero()) return 0;
  datetime::CivilTime d = date.Civil();
  if (d.year == 0) return 0;
  datetime::CivilTime t = today.Civil();
  int years = t.year - d.year;
  if (t.month < d.month || (t.month == d.month && t.day < d.day)) --years;
  return years < 0 ? 0 : years;
}

void BaseInfoService::BatchUpdateServiceYears() {
  std::vector<Seniority> rows = dal::Find<Seniority>(DB);
  // Taken once, so that all rows are counted to the same day even if the run passes midnight.
  datetime::TimePoint today = datetime::ClockToday();
  dal::Tx tx = DB.Begin();
  for (Seniority& r : rows) {
    bool changed = false;
    // An unset date keeps the stored years; FullYears would turn them into 0.
    if (!r.EmployDate.IsZero()) {
      double years = FullYears(r.EmployDate, today);
      changed |= years != r.CompanyServiceYears;
      r.CompanyServiceYears = years;
    }
    if (!r.JobDate.IsZero()) {
      double years = FullYears(r.JobDate, today);
      changed |= years != r.ServiceYears;
      r.ServiceYears = years;
    }
    // Rows whose numbers are unchanged cause no write.
    if (changed) dal::Update(tx, r, {"gl", "bdwgl"});
  }
  tx.Commit();
}

// An unknown field returns before title is touched. If no row has a usable id, nothing is updated,
// yet title is still set and the result is "".
std::string BaseInfoService::BatchUpdateBaseInfo(const dto::rsda::BatchUpdateBaseInfoRequest& req,
                                                 const std::string& operName, std::string* title) {
  const BatchField* f = nullptr;
  for (const auto& b : kBatchFields) {
    if (b.field == req.Field) f = &b;
  }
  if (!f) return "不支持的字段: " + req.Field;

  std::vector<std::int64_t> ids;
  std::string labels;
  for (const auto& r : req.Data) {
    // Skipped rows are missing from the title as well, so it names just the records the UPDATE
    // addresses.
    if (r.Id <= 0) continue;
    ids.push_back(r.Id);
    if (!labels.empty()) labels += ", ";
    labels += "[" + r.Bid + "_" + r.Name + "]";
  }
  bool flag = req.Value == "是" || req.Value == "true";
  // This field is bound as a truth value: "是" and "true" count as true, anything else as false,
  // and the title shows 是 or 否 accordingly.
  dal::Param value = f->field == "hksfgk" ? dal::ToParam(flag) : dal::ToParam(req.Value);
  if (!ids.empty()) {
    // The order follows the ? marks of the statement: these three stand before the ids of the
    // WHERE, so they must be in the list before dal::In gets it.
    dal::Params ps = {value, dal::ToParam(operName),
                      dal::ToParam(datetime::Date(datetime::ClockToday()))};
    std::string in = dal::In("id", ids, ps);
    dal::Tx tx = DB.Begin();
    tx.Exec("UPDATE baseinfo SET `" + std::string(f->column) +
                "` = ?, update_by = ?, update_time = ? WHERE " + in,
            ps);
    tx.Commit();
  }
  *title = "批量修改：" + labels + std::string(f->words) +
           (f->field == "hksfgk" ? std::string(flag ? "是" : "否") : req.Value);
  return "";
}

}  // namespace kv::service::rsda
