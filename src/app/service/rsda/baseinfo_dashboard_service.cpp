// The dashboard's staff charts and its four month-on-month cards. Counts are taken over the
// active staff (sflz false); reads that fail count as nothing, so the replies never fail.

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/service/rsda/baseinfo_service.h"
#include "framework/dal/where.h"

namespace kv::service::rsda {

namespace {

using dto::rsda::ChartStatResponse;
using dto::rsda::DashboardStatItem;

constexpr const char* kUnknown = "未知";
constexpr const char* kTopAncestors = "0,100";  // the children of the root department 100
constexpr const char* kContractInForce = "履行中";

// The nine dictionary attributes: the chart type, the dictionary table and the column that both
// the dictionary and baseinfo name alike.
struct DictionaryAttribute {
  const char* type;
  const char* table;
  const char* column;
};
constexpr std::array<DictionaryAttribute, 9> kDictionaries = {{
    {"nation", "nation_set", "nation"},
    {"political", "political_set", "political"},
    {"marriage", "marriage_set", "marriage"},
    {"educational", "educational_set", "educational"},
    {"major", "major_set", "major"},
    {"trade", "trade_set", "trade"},
    {"professional", "professional_set", "professional"},
    {"position", "position_set", "position"},
    {"jobtitle", "jobtitle_set", "jobtitle"},
}};

// Seniority bands, both ends inclusive; the last is open.
struct SeniorityBand {
  const char* name;
  int low, high;
};
constexpr std::array<SeniorityBand, 5> kSeniorityBands = {{
    {"0~10年", 0, 10}, {"11~20年", 11, 20}, {"21~30年", 21, 30}, {"31~40年", 31, 40},
    {"41年以上", 41, -1},
}};

// Age bands by year of birth; 120 marks the open last band.
struct AgeBand {
  const char* name;
  int low, high;
};
constexpr std::array<AgeBand, 6> kAgeBands = {{
    {"20岁以下", 0, 19}, {"20-29岁", 20, 29}, {"30-39岁", 30, 39}, {"40-49岁", 40, 49},
    {"50-59岁", 50, 59}, {"60岁以上", 60, 120},
}};

double Share(std::int64_t count, std::int64_t total) {
  return total > 0 ? static_cast<double>(count) / static_cast<double>(total) * 100 : 0;
}

std::int64_t CellInt(const dal::Cell& c) {
  if (!c || c->empty()) return 0;
  try {
    return std::stoll(*c);
  } catch (const std::exception&) {
    return 0;
  }
}

// The numbers of the first row of an aggregate query; zeros when it gives no row.
// preparedAnew: for statements that read the generated department columns (see
// dal::Db::QueryPreparedAnew).
std::vector<std::int64_t> Figures(dal::Db& db, const std::string& sql, const dal::Params& params,
                                  std::size_t n, bool preparedAnew = false) {
  std::vector<std::int64_t> out(n, 0);
  dal::ResultSet rs = preparedAnew ? db.QueryPreparedAnew(sql, params) : db.Query(sql, params);
  if (rs.empty()) return out;
  for (std::size_t i = 0; i < n && i < rs.rows[0].size(); ++i) out[i] = CellInt(rs.rows[0][i]);
  return out;
}

struct Charts {
  std::vector<ChartStatResponse> entries;
  std::int64_t total = 0;
  void Add(const std::string& name, std::int64_t count) {
    entries.push_back({name, count, Share(count, total)});
  }
  void AddIfAny(const std::string& name, std::int64_t count) {
    if (count > 0) Add(name, count);
  }
};

std::vector<ChartStatResponse> statBySex(dal::Db& db) {
  auto f = Figures(db,
                   "SELECT COUNT(*), SUM(sex = ?), SUM(sex = ?), SUM(sex IS NULL OR sex = '') "
                   "FROM baseinfo WHERE sflz = ?",
                   dal::Args("男", "女", false), 4);
  Charts c{{}, f[0]};
  c.AddIfAny("男", f[1]);
  c.AddIfAny("女", f[2]);
  c.AddIfAny(kUnknown, f[3]);
  return c.entries;
}

// Entries in dictionary order for the texts held by someone, then "未知" for the persons whose
// value is empty or in no entry. The texts compare exactly (binary collation), so one grouped
// count of the column gives every entry's count.
std::vector<ChartStatResponse> statByDictionary(dal::Db& db, const DictionaryAttribute& a) {
  const std::string column(a.column);
  std::map<std::string, std::int64_t> counts;
  std::int64_t nulls = 0, total = 0;
  dal::ResultSet rs = db.Query("SELECT " + column + ", COUNT(*) FROM baseinfo WHERE sflz = ? GROUP BY " +
                                   column,
                               dal::Args(false));
  for (const auto& row : rs.rows) {
    std::int64_t n = CellInt(row[1]);
    total += n;
    if (row[0])
      counts[*row[0]] += n;
    else
      nulls += n;
  }
  std::vector<std::string> texts;
  texts = dal::Pluck(db, "SELECT " + column + " FROM " + std::string(a.table) + " ORDER BY id");
  Charts c{{}, total};
  std::set<std::string> known;
  for (const std::string& t : texts) {
    known.insert(t);
    auto it = counts.find(t);
    c.AddIfAny(t, it == counts.end() ? 0 : it->second);
  }
  std::int64_t unknown = nulls;
  for (const auto& [value, n] : counts)
    if (value.empty() || !known.count(value)) unknown += n;
  c.AddIfAny(kUnknown, unknown);
  return c.entries;
}

// Each top department counts the persons in it or below it; the rest is "未知". A person is in
// top department T when the stored department equals T (as the column compares: letters without
// case, trailing blanks ignored) or starts with T and a "/" (a prefix match, blanks kept). For a
// name without "/" both tests depend only on the stored text's head (its part before the first
// "/", or the whole text without trailing blanks) and on whether a "/" follows, which baseinfo
// keeps as indexed generated columns: the active staff are counted once per head in index order,
// and each name is tested once per head. A name that itself holds a "/" is rare; it is counted
// among the persons under its own head, the only ones it can match.
std::vector<ChartStatResponse> statByDepartment(dal::Db& db) {
  std::vector<std::string> tops;
  try {
    tops = dal::Pluck(db, "SELECT dept_name FROM department_set WHERE ancestors = ? ORDER BY dept_id",
                      dal::Args(kTopAncestors));
  } catch (const dal::DbError&) {
  }
  std::string sql = "SELECT SUM(n)";
  dal::Params ps;
  std::vector<std::size_t> slashed;  // indexes into tops of names holding a "/"
  for (std::size_t i = 0; i < tops.size(); ++i) {
    const std::string& name = tops[i];
    if (name.find('/') != std::string::npos) {
      slashed.push_back(i);
      sql += ", 0";
      continue;
    }
    sql += ", SUM(IF(department_below = 0 AND department_head = RTRIM(?) OR "
           "department_below = 1 AND department_head = ?, n, 0))";
    ps.push_back(name);
    ps.push_back(name);
  }
  ps.push_back(dal::ToParam(false));
  auto f = Figures(db,
                   sql + " FROM (SELECT department_below, department_head, COUNT(*) AS n "
                         "FROM baseinfo WHERE sflz = ? GROUP BY department_below, department_head) "
                         "by_head",
                   ps, tops.size() + 1, /*preparedAnew=*/true);
  for (std::size_t i : slashed) {
    const std::string& name = tops[i];
    f[i + 1] = Figures(db,
                       "SELECT COUNT(*) FROM baseinfo WHERE sflz = ? AND department_below = 1 AND "
                       "department_head = ? AND (department = ? OR department LIKE ? ESCAPE '\\\\')",
                       dal::Args(false, name.substr(0, name.find('/')), name,
                                 dal::LikePrefix(name + "/")),
                       1, /*preparedAnew=*/true)[0];
  }
  Charts c{{}, f[0]};
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < tops.size(); ++i) {
    sum += f[i + 1];
    c.AddIfAny(tops[i], f[i + 1]);
  }
  c.AddIfAny(kUnknown, c.total - sum);
  return c.entries;
}

std::vector<ChartStatResponse> statByHksfgk(dal::Db& db) {
  auto f = Figures(db,
                   "SELECT COUNT(*), SUM(hksfgk = 1), SUM(hksfgk = 0) FROM baseinfo WHERE sflz = ?",
                   dal::Args(false), 3);
  Charts c{{}, f[0]};
  c.AddIfAny("是", f[1]);
  c.AddIfAny("否", f[2]);
  return c.entries;
}

// "gl" or "bdwgl": the five bands, always present.
std::vector<ChartStatResponse> statBySeniority(dal::Db& db, const std::string& column) {
  std::string sql = "SELECT COUNT(*)";
  dal::Params ps;
  for (const auto& b : kSeniorityBands) {
    sql += ", SUM(" + column + " >= ?" + (b.high >= 0 ? " AND " + column + " <= ?)" : ")");
    ps.push_back(std::int64_t{b.low});
    if (b.high >= 0) ps.push_back(std::int64_t{b.high});
  }
  ps.push_back(dal::ToParam(false));
  auto f = Figures(db, sql + " FROM baseinfo WHERE sflz = ?", ps, kSeniorityBands.size() + 1);
  Charts c{{}, f[0]};
  for (std::size_t i = 0; i < kSeniorityBands.size(); ++i) c.Add(kSeniorityBands[i].name, f[i + 1]);
  return c.entries;
}

// Age = this year minus the year of birth: the six bands, always present.
std::vector<ChartStatResponse> statByAge(dal::Db& db, const datetime::TimePoint& now) {
  const int year = now.Civil().year;
  auto yearText = [](int y, const char* monthDay) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%04d-%s", y, monthDay);
    return std::string(buf);
  };
  std::string sql = "SELECT COUNT(*)";
  dal::Params ps;
  for (const auto& b : kAgeBands) {
    std::string cond;
    if (b.high != 120) {
      cond = "birth_date >= ?";
      ps.push_back(yearText(year - b.high, "01-01"));
    }
    if (b.low != 0) {
      cond += cond.empty() ? "birth_date <= ?" : " AND birth_date <= ?";
      ps.push_back(yearText(year - b.low, "12-31"));
    }
    sql += ", SUM(" + cond + ")";
  }
  ps.push_back(dal::ToParam(false));
  auto f = Figures(db, sql + " FROM baseinfo WHERE sflz = ?", ps, kAgeBands.size() + 1);
  Charts c{{}, f[0]};
  for (std::size_t i = 0; i < kAgeBands.size(); ++i) c.Add(kAgeBands[i].name, f[i + 1]);
  return c.entries;
}

// A month window, [first day 00:00, first day of the next month 00:00), as SQL texts.
struct MonthWindow {
  std::string from, to;
};
struct MonthWindows {
  MonthWindow current, last;
};
MonthWindows MonthWindowsOf(const datetime::TimePoint& now) {
  datetime::CivilTime c = now.Civil();
  datetime::TimePoint first = datetime::TimePoint::Local(c.year, c.month, 1).value_or(now.StartOfDay());
  return {{first.SqlText(), first.AddDate(0, 1, 0).SqlText()},
          {first.AddDate(0, -1, 0).SqlText(), first.SqlText()}};
}

// COUNT(*) and the counts of the rows whose `column` lies in this month and in last month.
std::vector<std::int64_t> MonthFigures(dal::Db& db, const std::string& table,
                                       const std::string& column, const std::string& where,
                                       dal::Params whereParams, const MonthWindows& m) {
  const std::string in = "SUM(" + column + " >= ? AND " + column + " < ?)";
  dal::Params ps = dal::Args(m.current.from, m.current.to, m.last.from, m.last.to);
  for (auto& p : whereParams) ps.push_back(std::move(p));
  return Figures(db, "SELECT COUNT(*), " + in + ", " + in + " FROM " + table + " " + where, ps, 3);
}

}  // namespace

DashboardStatItem BaseInfoService::buildStatItemWithTotal(std::int64_t total, std::int64_t current,
                                         std::int64_t last) {
  return {total, current - last,
          "本月新增" + std::to_string(current) + "，上月新增" + std::to_string(last)};
}

DashboardStatItem BaseInfoService::buildStatItem(std::int64_t current, std::int64_t last, const std::string& suffix) {
  const std::int64_t trend = current - last;
  std::string text = trend > 0   ? "较上月新增" + std::to_string(trend)
                     : trend < 0 ? "较上月减少" + std::to_string(last - current)
                                 : suffix + "持平";
  return {current, trend, text};
}

std::vector<ChartStatResponse> BaseInfoService::GetChartDataByType(const std::string& type,
                                                                   const datetime::TimePoint& now) {
  for (const auto& d : kDictionaries)
    if (type == d.type) return statByDictionary(DB, d);
  if (type == "department") return statByDepartment(DB);
  if (type == "hksfgk") return statByHksfgk(DB);
  if (type == "gl" || type == "bdwgl") return statBySeniority(DB, type);
  if (type == "nl") return statByAge(DB, now);
  return statBySex(DB);
}

dto::rsda::DashboardStatsResponse BaseInfoService::GetDashboardStats(const datetime::TimePoint& now) {
  const MonthWindows m = MonthWindowsOf(now);
  dto::rsda::DashboardStatsResponse out;
  auto staff = MonthFigures(DB, "baseinfo", "create_time", "WHERE sflz = ?", dal::Args(false), m);
  out.StaffTotal = buildStatItemWithTotal(staff[0], staff[1], staff[2]);
  auto labor = MonthFigures(DB, "contracts", "sign_date", "WHERE status = ?",
                            dal::Args(kContractInForce), m);
  out.LaborContract = buildStatItemWithTotal(labor[0], labor[1], labor[2]);
  auto training = MonthFigures(DB, "training", "start_time", "", {}, m);
  out.TrainingCount = buildStatItemWithTotal(training[0], training[1], training[2]);
  auto cert = MonthFigures(DB, "certificate", "end_date", "WHERE current_status IN (?, ?)",
                           dal::Args("有效", "即将到期"), m);
  out.CertExpiryCount = buildStatItem(cert[1], cert[2], "需尽快处理");
  return out;
}

}  // namespace kv::service::rsda
