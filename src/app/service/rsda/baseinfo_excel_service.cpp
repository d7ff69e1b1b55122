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

// The column of the header whose trimmed title is `title`, the last one when several are; -1.
int ColumnTitled(const excel::SheetRow& header, std::string_view title) {
  int found = -1;
  for (std::size_t c = 0; c < header.cells.size(); ++c) {
    if (excel::TrimSpace(header.cells[c]) == title) found = static_cast<int>(c);
  }
  return found;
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

std::string BaseInfoService::ImportBaseInfo(const excel::Sheet& sheet, const std::string& operName,
                                            std::int64_t* stored) {
  const excel::SheetRow* header = sheet.Row(1);
  if (sheet.LastRowNumber() == 0 || !header) return "Excel文件为空！";
  if (sheet.LastRowNumber() == 1) return "Excel文件只有表头，没有数据！";
  int bidCol = ColumnTitled(*header, "编号");
  if (bidCol < 0) return "Excel表头中未找到“编号”这一列！";
  int nameCol = ColumnTitled(*header, "姓名");
  if (nameCol < 0) return "Excel表头中未找到“姓名”这一列！";

  system::ImportColumnMap map = system::LoadImportColumns("baseinfo");
  std::vector<std::string> keys = map.HeaderFields(*header);
  auto trimmed = [](const excel::SheetRow& r, std::size_t col) {
    return std::string(excel::TrimSpace(r.Cell(col)));
  };

  std::vector<std::string> numbers;
  for (const auto& row : sheet.rows) {
    if (row.number > 1) numbers.push_back(trimmed(row, static_cast<std::size_t>(bidCol)));
  }
  std::set<std::string> active = ActiveNumbers(DB, numbers);

  const datetime::TimePoint today = datetime::ClockToday();
  const auto& rowRules = BaseInfoRules();
  excel::ImportErrors errors;
  std::map<std::string, int> acceptedAt;  // number -> its row
  std::vector<BaseInfo> records;
  for (const auto& row : sheet.rows) {
    if (row.number == 1) continue;
    bool blank = true;
    for (const auto& cell : row.cells) blank = blank && excel::IsBlank(cell);
    if (blank) continue;
    std::string bid = trimmed(row, static_cast<std::size_t>(bidCol));
    std::string name = trimmed(row, static_cast<std::size_t>(nameCol));
    // The record's rules: number and name first, then (after the taken number) the values.
    auto fixed = [&](std::string_view key) -> std::optional<std::string> {
      if (key == "bid") return bid;
      if (key == "name") return name;
      return std::nullopt;
    };
    if (auto fault = rowRules.FirstFault(DB, fixed, rules::kPresence)) {
      errors.Add(fault->AtRow(row.number));
      continue;
    }
    if (active.count(bid)) {
      errors.Add("第 %d 行的编号 %s 已存在！", row.number, bid);
      continue;
    }
    std::map<std::string, std::string> item;
    for (std::size_t c = 0; c < row.cells.size() && c < keys.size(); ++c) {
      if (!keys[c].empty()) item[keys[c]] = trimmed(row, c);
    }
    auto cell = [&](std::string_view key) -> std::optional<std::string> {
      auto it = item.find(std::string(key));
      if (it == item.end()) return std::nullopt;
      return it->second;
    };
    // A column without a title of its own is named by the rule.
    auto title = [&](std::string_view key) {
      std::string t = map.TitleOf(key);
      return t == key ? std::string() : t;
    };
    if (auto fault = rowRules.FirstFault(DB, cell, rules::kForm, title)) {
      errors.Add(fault->AtRow(row.number));
      continue;
    }
    BaseInfo rec;
    for (auto [key, member] : {std::pair{"birthDate", &BaseInfo::BirthDate},
                               std::pair{"jobDate", &BaseInfo::JobDate},
                               std::pair{"employDate", &BaseInfo::EmployDate}}) {
      const std::string& v = item[key];
      if (auto d = v.empty() ? std::nullopt : utils::ParseDate(v)) rec.*member = datetime::Date(*d);
    }
    const std::string& hk = item["hksfgk"];
    if (auto it = acceptedAt.find(bid); it != acceptedAt.end()) {
      errors.Add("第 %d 行的编号 %s 与第 %d 行重复！", row.number, bid, it->second);
      continue;
    }
    acceptedAt.emplace(bid, row.number);

    dal::ForEachField<BaseInfo>([&](const auto& f) {
      using M = typename std::remove_cvref_t<decltype(f)>::Member;
      if constexpr (std::is_same_v<M, std::string>) {
        if (NotImported(f.json)) return;
        auto it = item.find(std::string(f.json));
        if (it != item.end()) rec.*(f.member) = it->second;
      }
    });
    rec.Bid = bid;
    rec.Name = name;
    rec.HukouAttached = hk == "是";
    rec.ServiceYears = FullYears(rec.JobDate, today);
    rec.CompanyServiceYears = FullYears(rec.EmployDate, today);
    rec.CreateBy = operName;
    rec.CreateTime = datetime::Date(today);
    records.push_back(std::move(rec));
  }
  if (!errors.Empty()) return errors.Text("导入失败，共 %d 条数据错误：<br/>%s");
  if (records.empty()) return "没有有效数据需要导入！";
  try {
    *stored = BatchCreateBaseInfo(std::move(records));
  } catch (const dal::DbError& e) {
    return std::string("导入失败：") + e.what();
  }
  return "";
}

}  // namespace kv::service::rsda
