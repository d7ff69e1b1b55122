#pragma once
// The personnel master record: list and lookups, create and update with renumbering, photos,
// deletion with every per-person record, seniority and batch field updates.
//
// The class is shared by several source files, one per concern (baseinfo_service.cpp for the
// record itself; further files add their own block of methods below).

#include <cstdint>
#include <string>
#include <vector>

#include "app/dto/list_frame.h"
#include "app/dto/rsda/baseinfo.h"
#include "framework/datetime/datetime.h"
#include "framework/dal/db.h"
#include "framework/dal/where.h"

namespace kv::service::rsda {

using dto::rsda::BaseInfoListRequest;
using dto::rsda::BaseInfoListResponse;
using dto::rsda::SaveBaseInfo;
using dto::rsda::UpdateBaseInfoRequest;

class BaseInfoService {
 public:
  explicit BaseInfoService(dal::Db& db) : DB(db) {}

  // ---- the record: list and lookups (reads report no errors) --------------------------------

  // The filtered list by ascending id, with the `selections` rule of every list; `paged` false
  // (an export of "all") reads every filtered row.
  dto::ListResult<BaseInfoListResponse> GetBaeInfoList(const BaseInfoListRequest& req, bool paged);
  // The filters of the list and the export.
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
  void BatchUpdateGongling();
  // Sets one field of the fixed list in the chosen records; the refusal of an unknown field, or
  // "" with `title` the log title.
  std::string BatchUpdateBaseInfo(const dto::rsda::BatchUpdateBaseInfoRequest& req,
                                  const std::string& operName, std::string* title);

  dal::Db& DB;
};

inline BaseInfoService NewBaseInfoService() { return BaseInfoService(dal::DB()); }

// Full years from `date` to `today` (local calendar days): the anniversary itself counts, a
// 29 February counts from 1 March in other years; a zero date or a future one gives 0.
int FullYears(const datetime::TimePoint& date, const datetime::TimePoint& today);

}  // namespace kv::service::rsda
