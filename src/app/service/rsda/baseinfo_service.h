#pragma once
// The personnel master record: list and lookups, create and update with renumbering, photos,
// deletion with every per-person record, seniority and batch field updates.
//
// The class is shared by several source files, one per concern (baseinfo_service.cpp for the
// record itself; further files add their own block of methods below).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/dto/list_frame.h"
#include "app/dto/rsda/baseinfo.h"
#include "app/dto/rsda/dashboard.h"
#include "app/dto/rsda/info_history.h"
#include "app/service/row_rules.h"
#include "common/excel/xlsx_reader.h"
#include "framework/dal/db.h"
#include "framework/dal/where.h"
#include "framework/datetime/datetime.h"

namespace kv::service::rsda {

using dto::rsda::BaseInfoListRequest;
using dto::rsda::BaseInfoListResponse;
using dto::rsda::SaveBaseInfo;
using dto::rsda::UpdateBaseInfoRequest;

// The rules of a master record, for the import's rows and the create and update bodies alike:
// a number and a name, the three dates and the yes-or-no of the residence registration.
const rules::Table<model::rsda::BaseInfo>& BaseInfoRules();
// A transfer and a resignation name an active person by number.
const rules::Table<dto::rsda::TransferRequest>& TransferRules();
const rules::Table<dto::rsda::ResignRequest>& ResignRules();

class BaseInfoService {
 public:
  explicit BaseInfoService(dal::Db& db) : DB(db) {}

  // ---- the record: list and lookups (reads report no errors) --------------------------------

  // The filtered list by ascending id, with the `selections` rule of every list; `paged` false
  // takes the export's rule (empty: the page, "all": every filtered row).
  dto::ListResult<BaseInfoListResponse> GetBaseInfoList(const BaseInfoListRequest& req, bool paged);
  // One filter builder, so that the export always holds the rows the list shows.
  static dal::Where BuildQuery(const BaseInfoListRequest& req);
  // The active record with this number (highest id), or a record of zeros (id 0).
  BaseInfoListResponse GetBaseInfoByBid(const std::string& bid);
  // The record with this id, or a record of zeros.
  BaseInfoListResponse GetBaseInfoById(std::int64_t id);

  // ---- the record: create, update, delete (baseinfo_service.cpp) ----------------------------
  // The handlers' operations return the refusal text ("" on success) and let a dal::DbError of
  // their transaction through.

  // A new active record under a number no active record has; the photo reference is normalised.
  std::string Create(SaveBaseInfo rec);
  // The stored record named by `id` rewritten (never `sflz`); a changed number is checked
  // against the active records and carried into every per-person table.
  std::string Update(UpdateBaseInfoRequest req);
  // Records and everything that names them; `labels` receives "[bid_name]" of each found one.
  std::string Remove(const std::vector<std::int64_t>& ids, std::vector<std::string>* labels);
  // Clears the photo reference of every record with the number (active and resigned).
  void EmptyAvatar(const std::string& bid);

  // The transactions.
  void CreateBaseInfo(const model::rsda::BaseInfo& rec);
  // Writes the 48 columns of the record; `oldBid` is the stored number, rewritten in the
  // per-person tables when it differs.
  void UpdateBaseInfo(const model::rsda::BaseInfo& rec, const std::string& oldBid);
  // The import's storage: every record inserted in one transaction, or none. Returns the
  // number inserted; the first failing insert throws.
  std::int64_t BatchCreateBaseInfo(std::vector<model::rsda::BaseInfo> records);
  // Deletes the records and their dependants in one transaction; files after the commit.
  void DeleteBaseInfo(const std::vector<std::int64_t>& ids);

  // ---- seniority and batch field update (baseinfo_batch_service.cpp) ------------------------

  // Brings gl and bdwgl of every record up to today in full years.
  void BatchUpdateServiceYears();
  // Sets one field of the fixed list in the chosen records; the refusal of an unknown field, or
  // "" with `title` the log title.
  std::string BatchUpdateBaseInfo(const dto::rsda::BatchUpdateBaseInfoRequest& req,
                                  const std::string& operName, std::string* title);

  // ---- classification tree and next number (baseinfo_tree_service.cpp) ----------------------

  // The root "所有人员" with its twelve branches.
  std::vector<dto::rsda::TreeNode> GetTree();
  // The next personnel number to suggest ("" for none); `isadd` is the query's word.
  std::string GetBidAutoSet(const std::string& isadd);

  // ---- spreadsheets (baseinfo_excel_service.cpp) --------------------------------------------

  // The two sample records of the import template.
  static std::vector<model::rsda::BaseInfo> TemplateRows();
  // Checks every data row of a read sheet (ReadImportSheet has refused an empty one or one of
  // the header alone) and stores them all, or none. Returns the refusal text, or "" with
  // `stored` the number of records stored.
  std::string ImportBaseInfo(const excel::Sheet& sheet, const std::string& operName,
                             std::int64_t* stored);

  // ---- transfers and resignations (baseinfo_history_service.cpp) --------------------------
  // Recording and undoing change one master record per number: the active one, else the one
  // with the highest id.

  void TransferInfo(const dto::rsda::TransferRequest& req, const std::string& operName);
  void BatchTransferInfo(const std::vector<dto::rsda::TransferRequest>& list,
                         const std::string& operName);
  dto::ListResult<dto::rsda::TransferInfoListResponse> GetTransferInfoList(
      bool paged, const dto::rsda::TransferInfoListRequest& req);
  // The export's rows by `selections`; "ID格式错误" for an item that is no id.
  std::string GetTransferExportRows(const dto::rsda::TransferInfoListRequest& req,
                                    std::vector<dto::rsda::TransferInfoListResponse>* rows);
  // Undoes and deletes history rows; one id that does not exist is "record not found".
  std::string DeleteTransferInfo(const std::vector<std::int64_t>& ids);
  // "bid_name" of the history rows, by ascending id (the number in place of a missing name).
  std::vector<std::string> TransferLabels(const std::vector<std::int64_t>& ids);

  void ResignInfo(const dto::rsda::ResignRequest& req, const std::string& operName);
  void BatchResignInfo(const std::vector<dto::rsda::ResignRequest>& list,
                       const std::string& operName);
  dto::ListResult<dto::rsda::ResignInfoListResponse> GetResignInfoList(
      bool paged, const dto::rsda::ResignInfoListRequest& req);
  std::string GetResignExportRows(const dto::rsda::ResignInfoListRequest& req,
                                  std::vector<dto::rsda::ResignInfoListResponse>* rows);
  std::string DeleteResignInfo(const std::vector<std::int64_t>& ids);
  // As TransferLabels, a missing name left empty.
  std::vector<std::string> ResignLabels(const std::vector<std::int64_t>& ids);

  // The names of the master records with these numbers, the lowest id's for each.
  std::map<std::string, std::string> NamesOf(const std::vector<std::string>& bids);
  // ---- dashboard: staff charts, cards, reminders and reminder windows -----------------------
  // (baseinfo_dashboard_service.cpp, baseinfo_reminder_service.cpp). `now` is the request's
  // moment; reads that fail count as nothing, so only the window routes report errors.

  // The chart entries of one attribute ("sex" for an unknown type); empty when nobody counts.
  std::vector<dto::rsda::ChartStatResponse> GetChartDataByType(const std::string& type,
                                                                const datetime::TimePoint& now);
  // The four cards of the home page.
  dto::rsda::DashboardStatsResponse GetDashboardStats(const datetime::TimePoint& now);
  // What falls between today and the end of each kind's window.
  dto::rsda::DashboardRemindersResponse GetDashboardReminders(const datetime::TimePoint& now);
  // One page of a reminder list, sorted by days to go, with the number of qualifying rows.
  dto::rsda::ReminderPage<dto::rsda::BirthdayReminderListItem> GetBirthdayRemindersList(
      const dto::rsda::ReminderListRequest& req, const datetime::TimePoint& now);
  dto::rsda::ReminderPage<dto::rsda::LaborReminderListItem> GetLaborRemindersList(
      const dto::rsda::ReminderListRequest& req, const datetime::TimePoint& now);
  dto::rsda::ReminderPage<dto::rsda::ReviewReminderListItem> GetReviewRemindersList(
      const dto::rsda::ReminderListRequest& req, const datetime::TimePoint& now);
  dto::rsda::ReminderPage<dto::rsda::LeaveReminderListItem> GetLeaveRemindersList(
      const dto::rsda::ReminderListRequest& req, const datetime::TimePoint& now);
  // The stored window of a type word into `days`; returns "" or the error text.
  std::string GetReminderDays(const std::string& type, std::int64_t& days);
  // Stores the window of a type word in its own column only; returns "" or the error text.
  std::string SetReminderDays(const std::string& type, std::int64_t days);
  // A card: value = total, trend = current - last, "本月新增%d，上月新增%d".
  static dto::rsda::DashboardStatItem buildStatItemWithTotal(std::int64_t total,
                                                             std::int64_t current,
                                                             std::int64_t last);
  // A card of this month's count against last month's, worded by the sign of the change.
  static dto::rsda::DashboardStatItem buildStatItem(std::int64_t current, std::int64_t last,
                                                    const std::string& suffix);

  dal::Db& DB;
};

inline BaseInfoService NewBaseInfoService() { return BaseInfoService(dal::DB()); }

// Full years from `date` to `today` (local calendar days): the anniversary itself counts, a
// 29 February counts from 1 March in other years; a zero date or a future one gives 0.
int FullYears(const datetime::TimePoint& date, const datetime::TimePoint& today);

}  // namespace kv::service::rsda
