// The personnel import and the sample rows of its template.

#include <map>
#include <optional>
#include <set>

#include "app/service/rsda/baseinfo_service.h"
#include "app/service/system/column_display.h"
#include "common/excel/importer.h"
#include "common/utils/parse_date.h"

namespace kv::service::rsda {

namespace {

using model::rsda::BaseInfo;

datetime::Date Day(int y, int m, int d) { return datetime::Date(*datetime::TimePoint::Local(y, m, d)); }

// The text fields an import never fills from a cell.
bool NotImported(std::string_view key) {
  return key == "avatar" || key == "createBy" || key == "updateBy";
}

// The active numbers among `bids`, in one query per few thousand.
std::set<std::string> ActiveNumbers(dal::Db& db, const std::vector<std::string>& bids) {
  std::set<std::string> out;
  constexpr std::size_t kChunk = 5000;
  for (std::size_t i = 0; i < bids.size(); i += kChunk) {
    std::vector<std::string> part(bids.begin() + static_cast<std::ptrdiff_t>(i),
                                  bids.begin() + static_cast<std::ptrdiff_t>(std::min(bids.size(), i + kChunk)));
    dal::Params ps;
    std::string in = dal::In("bid", part, ps);
    for (auto& b : dal::Pluck(db, "SELECT DISTINCT bid FROM baseinfo WHERE sflz = 0 AND " + in, ps)) {
      out.insert(std::move(b));
    }
  }
  return out;
}

}  // namespace

std::vector<BaseInfo> BaseInfoService::TemplateRows() {
  BaseInfo a;
  a.Bid = "001";
  a.Name = "张三丰";
  a.FormerName = "张君宝";
  a.Sex = "男";
  a.Nation = "汉";
  a.BirthDate = Day(1980, 4, 27);
  a.NativePlace = "湖北省十堰市";
  a.Political = "中共党员";
  a.PoliticalDate = "1999.12";
  a.Marriage = "已婚";
  a.Address = "武汉市洪山区";
  a.HukouPlace = "湖北省武汉市";
  a.Educational = "大学";
  a.Major = "工商管理";
  a.School = "武当大学";
  a.GraduationDate = "2000.8";
  a.CodeId = "420300198004270011";
  a.Mobile = "13800000001";
  a.Interest = "阅读";
  a.Health = "健康";
  a.JobDate = Day(2000, 8, 1);
  a.ServiceYears = 26;
  a.EmployDate = Day(2011, 4, 1);
  a.CompanyServiceYears = 15;
  a.HukouAttached = true;
  a.HukouAttachedDate = "2020-01-01";
  a.Trade = "正式工";
  a.Department = "技术部";
  a.Professional = "工程师";
  a.ProfessionalDate = "2005.6";
  a.Position = "经理";
  a.PositionDate = "2010.1";
  a.Jobtitle = "软件开发工程师";
  a.ProbationAndGrading = "2015年经过选举转正";
  a.AnnualReviews = "2020年优秀";
  a.Resume = "2000年毕业于武当大学，同年参加工作。";
  a.FamilyMembers = "妻子：李秋水；儿子：张无忌";
  a.EducationHistory = "武当大学 工商管理 本科";
  a.RewardsAndPenalties = "2010年获优秀员工称号";
  a.WorkHistory = "2000-2010 技术员；2010-至今 经理";
  a.ArchiveNumber = "DA001";
  BaseInfo b;
  b.Bid = "002";
  b.Name = "李四光";
  return {a, b};
}

namespace {

// One personnel import, in its steps: the header, the numbers already taken, each row's checks
// and record, the storage. Every row is checked before anything is stored.
class PersonnelImport {
 public:
  PersonnelImport(dal::Db& db, const std::string& operName)
      : db_(db), operName_(operName), today_(datetime::ClockToday()) {}

  // The fixed titles 编号 and 姓名 and the field key of every other column; "" or the refusal.
  std::string ReadHeader(const excel::Sheet& sheet) {
    const excel::SheetRow* header = sheet.Row(1);
    if (!header) return "Excel文件为空！";  // data rows without a header row
    bidCol_ = excel::ColumnTitled(*header, "编号");
    if (bidCol_ < 0) return "Excel表头中未找到“编号”这一列！";
    nameCol_ = excel::ColumnTitled(*header, "姓名");
    if (nameCol_ < 0) return "Excel表头中未找到“姓名”这一列！";
    map_ = system::LoadImportColumns("baseinfo");
    keys_ = map_.HeaderFields(*header);
    return "";
  }

  // The numbers of the sheet that an active person holds, asked once for all rows.
  void ReadTakenNumbers(const excel::Sheet& sheet) {
    std::vector<std::string> numbers;
    for (const auto& row : sheet.rows) {
      if (row.number > 1) numbers.push_back(Trimmed(row, bidCol_));
    }
    active_ = ActiveNumbers(db_, numbers);
  }

  // Checks a data row: the number and name, a number already taken, the form of the values,
  // a number an earlier row brought; the first failure is the row's message, else its record
  // is kept.
  void CheckRow(const excel::SheetRow& row) {
    std::string bid = Trimmed(row, bidCol_);
    std::string name = Trimmed(row, nameCol_);
    const auto& rowRules = BaseInfoRules();
    auto fixed = [&](std::string_view key) -> std::optional<std::string> {
      if (key == "bid") return bid;
      if (key == "name") return name;
      return std::nullopt;
    };
    if (auto fault = rowRules.FirstFault(db_, fixed, rules::kPresence)) {
      return errors_.Add(fault->AtRow(row.number));
    }
    if (active_.count(bid)) return errors_.Add("第 %d 行的编号 %s 已存在！", row.number, bid);
    std::map<std::string, std::string> values = system::ValuesByField(row, keys_);
    auto cell = [&](std::string_view key) -> std::optional<std::string> {
      auto it = values.find(std::string(key));
      if (it == values.end()) return std::nullopt;
      return it->second;
    };
    // A column without a title of its own is named by the rule.
    auto title = [&](std::string_view key) {
      std::string t = map_.TitleOf(key);
      return t == key ? std::string() : t;
    };
    if (auto fault = rowRules.FirstFault(db_, cell, rules::kForm, title)) {
      return errors_.Add(fault->AtRow(row.number));
    }
    if (auto it = acceptedAt_.find(bid); it != acceptedAt_.end()) {
      return errors_.Add("第 %d 行的编号 %s 与第 %d 行重复！", row.number, bid, it->second);
    }
    acceptedAt_.emplace(bid, row.number);
    records_.push_back(RecordOf(std::move(bid), std::move(name), values));
  }

  // The refusal of the rows' messages or of no row to store, else the storage's; "" once stored.
  std::string Store(BaseInfoService& service, std::int64_t* stored) {
    return excel::StoreCheckedRows<dal::DbError>(errors_, records_, stored, [&] {
      return service.BatchCreateBaseInfo(std::move(records_));
    });
  }

 private:
  static std::string Trimmed(const excel::SheetRow& r, int col) {
    return std::string(excel::TrimSpace(r.Cell(static_cast<std::size_t>(col))));
  }

  // The record of a checked row: its text values by key, the dates that read, the truth value
  // 户口是否挂靠 ("是"), the two seniorities as of today and the creator.
  BaseInfo RecordOf(std::string bid, std::string name,
                    const std::map<std::string, std::string>& values) const {
    auto value = [&](const std::string& key) {
      auto it = values.find(key);
      return it == values.end() ? std::string() : it->second;
    };
    BaseInfo rec;
    for (auto [key, member] : {std::pair{"birthDate", &BaseInfo::BirthDate},
                               std::pair{"jobDate", &BaseInfo::JobDate},
                               std::pair{"employDate", &BaseInfo::EmployDate}}) {
      const std::string v = value(key);
      if (auto d = v.empty() ? std::nullopt : utils::ParseDate(v)) rec.*member = datetime::Date(*d);
    }
    dal::ForEachField<BaseInfo>([&](const auto& f) {
      using M = typename std::remove_cvref_t<decltype(f)>::Member;
      if constexpr (std::is_same_v<M, std::string>) {
        if (NotImported(f.json)) return;
        auto it = values.find(std::string(f.json));
        if (it != values.end()) rec.*(f.member) = it->second;
      }
    });
    rec.Bid = std::move(bid);
    rec.Name = std::move(name);
    rec.HukouAttached = value("hksfgk") == "是";
    rec.ServiceYears = FullYears(rec.JobDate, today_);
    rec.CompanyServiceYears = FullYears(rec.EmployDate, today_);
    rec.CreateBy = operName_;
    rec.CreateTime = datetime::Date(today_);
    return rec;
  }

  dal::Db& db_;
  const std::string& operName_;
  const datetime::TimePoint today_;
  int bidCol_ = -1, nameCol_ = -1;
  system::ImportColumnMap map_;
  std::vector<std::string> keys_;        // field key per sheet column
  std::set<std::string> active_;         // numbers an active person holds
  excel::ImportErrors errors_;
  std::map<std::string, int> acceptedAt_;  // number -> its row
  std::vector<BaseInfo> records_;
};

}  // namespace

std::string BaseInfoService::ImportBaseInfo(const excel::Sheet& sheet, const std::string& operName,
                                            std::int64_t* stored) {
  PersonnelImport run(DB, operName);
  if (std::string refused = run.ReadHeader(sheet); !refused.empty()) return refused;
  run.ReadTakenNumbers(sheet);
  for (const auto& row : sheet.rows) {
    if (row.number > 1 && !excel::IsBlankRow(row)) run.CheckRow(row);
  }
  return run.Store(*this, stored);
}

}  // namespace kv::service::rsda
