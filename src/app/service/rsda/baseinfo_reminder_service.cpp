// The reminders: the dashboard panel, the four paged lists (also behind the exports) and the
// reminder windows. The four kinds are one procedure over a per-kind descriptor: the source
// query, the reading of a row (its date and skip rule), and the completion from the partner
// tables, each read with one batched lookup.

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/dto/page_request.h"
#include "app/model/rsda/baseinfo.h"
#include "app/service/rsda/baseinfo_service.h"
#include "app/service/rsda/reminder_rules.h"
#include "app/service/system/base_set_service.h"

namespace kv::service::rsda {

namespace {

using namespace dto::rsda;
using datetime::CivilTime;
using datetime::TimePoint;
using model::system::BaseSet;

constexpr const char* kNoSettings = "未找到系统配置记录";
// Keys per partner lookup: one statement in every real case, several only beyond this (a
// statement holds at most 65,535 placeholders).
constexpr std::size_t kLookupBatch = 20000;

// ---- source rows, as the reminders read them ------------------------------------------------
// Dates are read as the stored text: a reminder needs only their calendar date, which
// StoredDate takes from the text for every row of a source without a zone conversion.

using StoredText = std::optional<std::string>;

// Each source struct lists its columns in kFields, which must agree with the SELECT of its kind
// further down; a column added to one has to be added to the other.
struct BirthdaySource {
  std::string Bid, Name, Sex, Department;
  StoredText BirthDate;
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&BirthdaySource::Bid, "bid", ""},
                      dal::Field{&BirthdaySource::Name, "name", ""},
                      dal::Field{&BirthdaySource::Sex, "sex", ""},
                      dal::Field{&BirthdaySource::Department, "department", ""},
                      dal::Field{&BirthdaySource::BirthDate, "birth_date", ""});
};

// Hides the full field list of BaseInfo with three of its fields, so a lookup can select just
// these columns. The other inherited members are not filled and must not be read.
struct PersonRow : model::rsda::BaseInfo {
  static constexpr auto kFields =
      dal::Pick(BaseInfo::kFields, &BaseInfo::Bid, &BaseInfo::Name, &BaseInfo::Department);
};

// The query leaves out contracts without an expiry date, but the sign date may still be NULL and
// is then shown as "".
struct ContractSource {
  std::string Bid, ContractNumber, ContractType;
  StoredText SignDate, ExpiryDate;
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&ContractSource::Bid, "bid", ""},
                      dal::Field{&ContractSource::ContractNumber, "contract_number", ""},
                      dal::Field{&ContractSource::ContractType, "contract_type", ""},
                      dal::Field{&ContractSource::SignDate, "sign_date", ""},
                      dal::Field{&ContractSource::ExpiryDate, "expiry_date", ""});
};

// The date is a plain string rather than an optional because the query excludes NULL.
struct ReviewSource {
  std::int64_t CId = 0;
  std::string PlannedReviewDate;
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&ReviewSource::CId, "c_id", ""},
                      dal::Field{&ReviewSource::PlannedReviewDate, "planned_review_date", ""});
};

// The certificate behind a review. Its Bid is the only way from a review to a person, as the
// review row holds just the certificate id.
struct CertificatePartner {
  std::int64_t Id = 0;
  std::string CName, CNumber, CType, Bid;
  StoredText StartDate, EndDate;
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&CertificatePartner::Id, "id", ""},
                      dal::Field{&CertificatePartner::CName, "c_name", ""},
                      dal::Field{&CertificatePartner::CNumber, "c_number", ""},
                      dal::Field{&CertificatePartner::CType, "c_type", ""},
                      dal::Field{&CertificatePartner::Bid, "bid", ""},
                      dal::Field{&CertificatePartner::StartDate, "start_date", ""},
                      dal::Field{&CertificatePartner::EndDate, "end_date", ""});
};

struct LeaveSource {
  std::string Bid, LeaveType;
  StoredText LeaveStartDate, LeaveEndDate;
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&LeaveSource::Bid, "bid", ""},
                      dal::Field{&LeaveSource::LeaveType, "leave_type", ""},
                      dal::Field{&LeaveSource::LeaveStartDate, "leave_start_date", ""},
                      dal::Field{&LeaveSource::LeaveEndDate, "leave_end_date", ""});
};

// The date text of a list column: "" for a date that cannot count.
std::string ShownDate(const StoredText& text) {
  auto c = StoredDate(text);
  return c ? DateText(*c) : "";
}

// ---- the procedure --------------------------------------------------------------------------

// A selected row: the list item, the key of its partner lookup and whether the partner exists.
template <typename Item>
struct Selected {
  Item item;
  // Set by the review source alone; the other kinds find their partner by the item's Bid.
  std::int64_t certificateId = 0;
  // Tells a missing person from one whose name is empty. The labor and leave panels drop a row on
  // it, while the lists keep the row.
  bool personFound = false;
};

// The three functions run in a fixed order: read for every source row, complete once for the rows
// that passed the filter, dashboard for each completed row of the panel. The filter therefore sees
// only what read supplies, never a partner's data.
template <typename Item>
struct ReminderSource {
  ReminderKind kind;
  std::string sql;
  dal::Params params;
  // Fills the item of one source row with its day count; returns the row's month-day text, or
  // nothing when its date cannot count.
  std::function<std::optional<std::string>(const dal::ResultSet&, std::size_t, const CivilTime&,
                                           Selected<Item>&)>
      read;
  // Completes the selected rows from their partner tables; may drop rows.
  std::function<void(dal::Db&, std::vector<Selected<Item>>&)> complete;
  // The dashboard's item of a completed row; nothing drops it from the panel.
  std::function<std::optional<DashboardReminderItem>(const Selected<Item>&)> dashboard;
};

// Filtering before completion keeps the partner lookups small: of 500 source rows with 12 in the
// window, at most 12 keys are looked up. A row added by a new kind must have DaysUntil set in
// read, since keep is given that value.
template <typename Item>
std::vector<Selected<Item>> Collect(dal::Db& db, const ReminderSource<Item>& src,
                                    const TimePoint& now,
                                    const std::function<bool(std::int64_t, std::string_view)>& keep) {
  std::vector<Selected<Item>> out;
  // Taken once, so all rows are counted from the same day.
  const CivilTime today = now.Civil();
  dal::ResultSet rs = db.Query(src.sql, src.params);
  for (std::size_t r = 0; r < rs.size(); ++r) {
    Selected<Item> s;
    std::optional<std::string> monthDay = src.read(rs, r, today, s);
    // DaysUntil holds a usable count only when read returned a text, so that test must come first.
    if (monthDay && keep(s.item.DaysUntil, *monthDay)) out.push_back(std::move(s));
  }
  if (!out.empty() && src.complete) src.complete(db, out);
  return out;
}

// Rows of a query by batches of keys (`column IN (...)`), in the order the query asks for.
template <typename Row, typename Key>
std::vector<Row> Lookup(dal::Db& db, const std::string& select, const std::string& column,
                        const std::set<Key>& keys, const std::string& orderBy) {
  // The keys come as a set, so each is sent once. With 45,000 keys there are three statements of
  // 20,000, 20,000 and 5,000; the requested order holds within each statement, not across the
  // whole result.
  std::vector<Row> out;
  std::vector<Key> batch;
  auto flush = [&] {
    dal::Params ps;
    // Fills ps along with the condition, so it has to run before the query that uses ps.
    std::string in = dal::In(column, batch, ps);
    auto rows = dal::ReadAll<Row>(db.Query(select + " WHERE " + in + " " + orderBy, ps));
    out.insert(out.end(), rows.begin(), rows.end());
    batch.clear();
  };
  for (const Key& k : keys) {
    batch.push_back(k);
    if (batch.size() == kLookupBatch) flush();
  }
  // Sends the remainder; an empty key set causes no statement at all.
  if (!batch.empty()) flush();
  return out;
}

// Persons by personnel number; of several records with one number the active one with the
// highest id is read last and wins.
std::map<std::string, PersonRow> Persons(dal::Db& db, const std::set<std::string>& bids) {
  std::map<std::string, PersonRow> out;
  // Rows overwrite each other in the map, so the sort order decides the winner. For one bid with
  // ids 3 and 5 active (sflz 0) and 9 inactive (sflz 1), the order is 9, 3, 5 and record 5 stays.
  // A key is in one batch only, so its rows are compared within one statement.
  for (auto& p : Lookup<PersonRow>(db, "SELECT bid, name, department FROM baseinfo", "bid", bids,
                                   "ORDER BY sflz DESC, id"))
    out[p.Bid] = p;
  return out;
}

// Fills name (and department) of the rows from their bid.
template <typename Item>
void CompletePersons(dal::Db& db, std::vector<Selected<Item>>& rows) {
  // Several contracts or leaves of one person share a single key.
  std::set<std::string> bids;
  for (const auto& s : rows) bids.insert(s.item.Bid);
  auto persons = Persons(db, bids);
  for (auto& s : rows) {
    auto it = persons.find(s.item.Bid);
    // The row stays with an empty name and personFound false; whether it is shown is left to the
    // caller.
    if (it == persons.end()) continue;
    s.personFound = true;
    s.item.Name = it->second.Name;
    // An item type without a Department field still compiles, as the assignment is then left out.
    if constexpr (requires(Item i) { i.Department; }) s.item.Department = it->second.Department;
  }
}

template <typename Row>
Row ReadSource(const dal::ResultSet& rs, std::size_t r) {
  Row row{};
  dal::ReadRow(rs, r, row);
  return row;
}

// The source row is already the person, so this kind sets no complete function and Collect skips
// that step.
ReminderSource<BirthdayReminderListItem> BirthdaySourceOf() {
  ReminderSource<BirthdayReminderListItem> s;
  s.kind = ReminderKind::Birthday;
  s.sql = "SELECT bid, name, sex, birth_date, department FROM baseinfo "
          "WHERE sflz = ? AND birth_date IS NOT NULL";
  // Only active persons: sflz is false for them.
  s.params = dal::Args(false);
  s.read = [](const dal::ResultSet& rs, std::size_t r, const CivilTime& today,
              Selected<BirthdayReminderListItem>& out) -> std::optional<std::string> {
    auto row = ReadSource<BirthdaySource>(rs, r);
    auto birth = StoredDate(row.BirthDate);
    if (!birth) return std::nullopt;
    out.personFound = true;
    // The values are matched to the item's fields by position, and most are strings, so a swapped
    // pair would compile without a complaint. The same holds for the labor and leave items.
    out.item = {row.Bid, row.Name, row.Sex, DateText(*birth), row.Department,
                NextBirthdayDays(today, *birth)};
    // The month-day text leaves out the year, so a range of month and day can be tested whatever
    // the year of birth.
    return MonthDayText(*birth);
  };
  s.dashboard = [](const Selected<BirthdayReminderListItem>& r) -> std::optional<DashboardReminderItem> {
    return DashboardReminderItem{r.item.Name, r.item.Department, r.item.DaysUntil};
  };
  return s;
}

// Contracts whose person cannot be found remain in the list with an empty name but are left out of
// the panel, which would have nobody to show.
ReminderSource<LaborReminderListItem> LaborSourceOf() {
  ReminderSource<LaborReminderListItem> s;
  s.kind = ReminderKind::Labor;
  s.sql = "SELECT bid, expiry_date, contract_number, contract_type, sign_date FROM contracts "
          "WHERE status = ? AND expiry_date IS NOT NULL";
  s.params = dal::Args("履行中");
  s.read = [](const dal::ResultSet& rs, std::size_t r, const CivilTime& today,
              Selected<LaborReminderListItem>& out) -> std::optional<std::string> {
    auto row = ReadSource<ContractSource>(rs, r);
    auto expiry = StoredDate(row.ExpiryDate);
    if (!expiry) return std::nullopt;
    // The two empty strings are the name and department, filled by CompletePersons once the row is
    // selected. The day count is negative for a contract already expired: an expiry three days ago
    // gives -3.
    out.item = {row.Bid,
                "",
                "",
                row.ContractNumber,
                row.ContractType,
                ShownDate(row.SignDate),
                DateText(*expiry),
                daysBetweenDates(today, *expiry)};
    return MonthDayText(*expiry);
  };
  s.complete = CompletePersons<LaborReminderListItem>;
  s.dashboard = [](const Selected<LaborReminderListItem>& r) -> std::optional<DashboardReminderItem> {
    if (!r.personFound) return std::nullopt;
    return DashboardReminderItem{r.item.Name, r.item.Department, r.item.DaysUntil};
  };
  return s;
}

// The only kind with two chained lookups: review to certificate, then certificate to person. Its
// panel shows the certificate's name where birthday and labor show the department.
ReminderSource<ReviewReminderListItem> ReviewSourceOf() {
  ReminderSource<ReviewReminderListItem> s;
  s.kind = ReminderKind::Review;
  s.sql = "SELECT c_id, planned_review_date FROM certificate_review "
          "WHERE planned_review_date IS NOT NULL";
  s.read = [](const dal::ResultSet& rs, std::size_t r, const CivilTime& today,
              Selected<ReviewReminderListItem>& out) -> std::optional<std::string> {
    auto row = ReadSource<ReviewSource>(rs, r);
    auto planned = ParsePlannedReviewDate(row.PlannedReviewDate);
    if (!planned) return std::nullopt;
    out.certificateId = row.CId;
    // Ten characters are the length of a year-month-day text, so a time of day following it is not
    // shown.
    out.item.PlannedReviewDate = row.PlannedReviewDate.substr(0, 10);
    out.item.DaysUntil = daysBetweenDates(today, *planned);
    return MonthDayText(*planned);
  };
  // The certificate supplies the person; a review whose certificate is gone is dropped, one
  // whose person is missing keeps an empty name.
  s.complete = [](dal::Db& db, std::vector<Selected<ReviewReminderListItem>>& rows) {
    std::set<std::int64_t> ids;
    for (const auto& r : rows) ids.insert(r.certificateId);
    std::map<std::int64_t, CertificatePartner> certs;
    for (auto& c : Lookup<CertificatePartner>(
             db, "SELECT id, c_name, c_number, c_type, bid, start_date, end_date FROM certificate",
             "id", ids, ""))
      certs[c.Id] = c;
    // Surviving rows are moved to a second vector, which replaces the first. Because this happens
    // before ListOf counts the rows, a review without its certificate is missing from the total as
    // well as from the pages.
    std::vector<Selected<ReviewReminderListItem>> kept;
    std::set<std::string> bids;
    for (auto& r : rows) {
      auto it = certs.find(r.certificateId);
      if (it == certs.end()) continue;
      const CertificatePartner& c = it->second;
      r.item.Bid = c.Bid;
      r.item.CName = c.CName;
      r.item.CNumber = c.CNumber;
      r.item.CType = c.CType;
      r.item.IssueDate = ShownDate(c.StartDate);
      r.item.EndDate = ShownDate(c.EndDate);
      // Gathered only from kept rows, and only known after the certificate lookup, so the person
      // lookup cannot be moved ahead of it.
      bids.insert(c.Bid);
      kept.push_back(std::move(r));
    }
    rows = std::move(kept);
    auto persons = Persons(db, bids);
    for (auto& r : rows) {
      auto it = persons.find(r.item.Bid);
      if (it == persons.end()) continue;
      r.personFound = true;
      r.item.Name = it->second.Name;
    }
  };
  s.dashboard = [](const Selected<ReviewReminderListItem>& r) -> std::optional<DashboardReminderItem> {
    // personFound is not tested here, unlike for labor and leave: a review without a person still
    // appears, with an empty name.
    return DashboardReminderItem{r.item.Name, r.item.CName, r.item.DaysUntil};
  };
  return s;
}

// In SQL a comparison with NULL is not true, so a leave whose current_status is NULL is left out
// just like a finished one.
ReminderSource<LeaveReminderListItem> LeaveSourceOf() {
  ReminderSource<LeaveReminderListItem> s;
  s.kind = ReminderKind::Leave;
  s.sql = "SELECT bid, leave_type, leave_start_date, leave_end_date FROM leave_manage "
          "WHERE current_status != ? AND leave_end_date IS NOT NULL";
  s.params = dal::Args("已销假");
  s.read = [](const dal::ResultSet& rs, std::size_t r, const CivilTime& today,
              Selected<LeaveReminderListItem>& out) -> std::optional<std::string> {
    auto row = ReadSource<LeaveSource>(rs, r);
    auto end = StoredDate(row.LeaveEndDate);
    if (!end) return std::nullopt;
    // Whole days from the start to the end of leave; 0 when the end is earlier or no start.
    auto start = StoredDate(row.LeaveStartDate);
    // The end day is not counted on top: a leave from the 3rd to the 5th gives 2, and one starting
    // and ending on the same day gives 0.
    const std::int64_t leaveDays = start ? std::max<std::int64_t>(0, daysBetweenDates(*start, *end)) : 0;
    out.item = {row.Bid,
                "",
                "",
                row.LeaveType,
                ShownDate(row.LeaveStartDate),
                DateText(*end),
                leaveDays,
                daysBetweenDates(today, *end)};
    return MonthDayText(*end);
  };
  s.complete = CompletePersons<LeaveReminderListItem>;
  s.dashboard = [](const Selected<LeaveReminderListItem>& r) -> std::optional<DashboardReminderItem> {
    if (!r.personFound) return std::nullopt;
    return DashboardReminderItem{r.item.Name, r.item.LeaveType, r.item.DaysUntil};
  };
  return s;
}

// The first settings row; nothing when there is none or it cannot be read.
std::optional<BaseSet> Settings(dal::Db& db) {
  // Callers cannot tell a missing row from a failed read. The panel and the lists go on with the
  // empty value, which ReminderWindow takes, while reading or setting a window reports
  // kNoSettings.
  try {
    return system::SystemSettingService(db).FirstRow();
  } catch (const std::exception&) {  // a failed read, or a stored value that does not read
    return std::nullopt;
  }
}

// Selects, completes and sorts all matching rows in memory and then cuts out one page, because the
// day count is computed here and the database cannot sort or limit by it.
template <typename Item>
ReminderPage<Item> ListOf(dal::Db& db, const ReminderSource<Item>& src,
                          const ReminderListRequest& req, const TimePoint& now) {
  const ReminderKindInfo& info = KindInfo(src.kind);
  const std::int64_t window = ReminderWindow(Settings(db), src.kind, false);
  const MonthDayRange range{req.StartDay, req.EndDay};
  // Worked out once from the same now that Collect uses, so the range and the day counts refer to
  // one day.
  const DayCountRange dates = NextDates(range, now.Civil());
  auto rows = Collect(db, src, now, [&](std::int64_t days, std::string_view monthDay) {
    return ListSelects(info, window, range, dates, days, monthDay);
  });
  // A stable sort leaves rows with equal day counts in the order in which the source query
  // returned them.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return a.item.DaysUntil < b.item.DaysUntil;
  });
  ReminderPage<Item> page;
  // Counts all selected rows, not those of the page, so the total is right even when the requested
  // page lies past the end and is returned empty.
  page.total = static_cast<std::int64_t>(rows.size());
  // A page number below 1 becomes 1 and a page size below 1 becomes 10.
  dto::Page p = dto::PageOf(req.PageNum < 1 ? 1 : req.PageNum, req.PageSize < 1 ? 10 : req.PageSize);
  if (p.empty || p.offset >= page.total) return page;
  // The limit is cut to the total before the addition, so a huge page size cannot overflow the
  // sum. With total 23, offset 20 and limit 10 the end is 23, giving rows 20 to 22.
  const std::int64_t end = std::min(page.total, p.offset + std::min(p.limit, page.total));
  for (std::int64_t i = p.offset; i < end; ++i) page.rows.push_back(std::move(rows[i].item));
  return page;
}

template <typename Item>
DashboardRemindersResponse::Items PanelOf(dal::Db& db, const ReminderSource<Item>& src,
                                          std::int64_t window, const TimePoint& now) {
  auto rows = Collect(db, src, now, [&](std::int64_t days, std::string_view) {
    // Both ends count: a window of 7 takes today through the seventh day ahead. Dates already past
    // are negative and stay out.
    return days >= 0 && days <= window;
  });
  std::vector<DashboardReminderItem> items;
  for (const auto& r : rows)
    if (auto item = src.dashboard(r)) items.push_back(std::move(*item));
  // A panel with no items is absent from the response rather than an empty list.
  if (items.empty()) return std::nullopt;
  return items;
}

// The settings column of a kind's window, from the settings row's declaration.
std::string WindowColumn(std::int64_t BaseSet::*window) {
  std::string column;
  dal::ForEachField<BaseSet>([&](const auto& f) {
    using M = typename std::remove_cvref_t<decltype(f)>::Member;
    // A pointer to a member of another type cannot be compared with window, so those fields must
    // be skipped at compile time.
    if constexpr (std::is_same_v<M, std::int64_t>)
      if (f.member == window) column = f.column;
  });
  return column;
}

std::string InvalidType(const std::string& type) { return "无效的提醒类型: " + type; }

}  // namespace

DashboardRemindersResponse BaseInfoService::GetDashboardReminders(const TimePoint& now) {
  // Read once, so the four panels use windows from the same settings row.
  const std::optional<BaseSet> settings = Settings(DB);
  auto window = [&](ReminderKind k) { return ReminderWindow(settings, k, true); };
  DashboardRemindersResponse out;
  out.BirthdayReminders = PanelOf(DB, BirthdaySourceOf(), window(ReminderKind::Birthday), now);
  out.LaborReminders = PanelOf(DB, LaborSourceOf(), window(ReminderKind::Labor), now);
  out.ReviewReminders = PanelOf(DB, ReviewSourceOf(), window(ReminderKind::Review), now);
  out.LeaveReminders = PanelOf(DB, LeaveSourceOf(), window(ReminderKind::Leave), now);
  return out;
}

ReminderPage<BirthdayReminderListItem> BaseInfoService::GetBirthdayRemindersList(
    const ReminderListRequest& req, const TimePoint& now) {
  return ListOf(DB, BirthdaySourceOf(), req, now);
}

ReminderPage<LaborReminderListItem> BaseInfoService::GetLaborRemindersList(
    const ReminderListRequest& req, const TimePoint& now) {
  return ListOf(DB, LaborSourceOf(), req, now);
}

ReminderPage<ReviewReminderListItem> BaseInfoService::GetReviewRemindersList(
    const ReminderListRequest& req, const TimePoint& now) {
  return ListOf(DB, ReviewSourceOf(), req, now);
}

ReminderPage<LeaveReminderListItem> BaseInfoService::GetLeaveRemindersList(
    const ReminderListRequest& req, const TimePoint& now) {
  return ListOf(DB, LeaveSourceOf(), req, now);
}

// Returns "" on success and otherwise the failure's text, leaving days untouched. The settings are
// checked before the type, so when both fail the message is the one about the settings.
std::string BaseInfoService::GetReminderDays(const std::string& type, std::int64_t& days) {
  std::optional<BaseSet> settings = Settings(DB);
  if (!settings) return kNoSettings;
  auto kind = KindOfWord(type);
  if (!kind) return InvalidType(type);
  days = (*settings).*(KindInfo(*kind).window);
  return {};
}

std::string BaseInfoService::SetReminderDays(const std::string& type, std::int64_t days) {
  std::optional<BaseSet> settings = Settings(DB);
  if (!settings) return kNoSettings;
  auto kind = KindOfWord(type);
  if (!kind) return InvalidType(type);
  auto member = KindInfo(*kind).window;
  (*settings).*member = days;
  try {
    // Only the column of this kind's window is named for the update, although the whole settings
    // row was read to get there.
    dal::Update(DB, *settings, {WindowColumn(member)});
  } catch (const dal::DbError& e) {
    return e.what();
  }
  return {};
}

}  // namespace kv::service::rsda
