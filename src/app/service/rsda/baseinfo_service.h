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

  dal::Db& DB;
};

inline BaseInfoService NewBaseInfoService() { return BaseInfoService(dal::DB()); }

}  // namespace kv::service::rsda
