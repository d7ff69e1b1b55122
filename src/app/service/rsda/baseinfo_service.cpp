/*
 * Keeps the personnel master records in baseinfo, along with the rows and stored files that depend
 * on them. Create and Update run one rule table, check the number against the active records, let
 * the photo be processed and then write in a transaction whose outcome decides whether the photo
 * change is finished or undone. The list and its export share one filter builder. Other tables
 * refer to a person by number rather than by id, so renumbering and deletion both walk the
 * per-person tables inside the same transaction as the master record. File removal waits for the
 * commit.
 */
#include "app/service/rsda/baseinfo_service.h"

#include <string_view>

#include "app/model/rsda/person_tables.h"
#include "app/service/first_row.h"
#include "app/service/rsda/baseinfo_photo.h"
#include "app/service/rsda/record_kind.h"
#include "common/excel/importer.h"
#include "common/upload/stored_file.h"

namespace kv::service::rsda {

namespace {

using Req = BaseInfoListRequest;

// The text filters in the order their conditions are added: column and request member.
struct TextFilter {
  const char* column;
  std::string Req::*member;
};
// The member pointer lets one loop in BuildQuery read a different request field for each column,
// so a further text filter needs just a pair here.
const TextFilter kTextFilters[] = {
    {"bid", &Req::Bid},
    {"name", &Req::Name},
    {"cym", &Req::FormerName},
    {"sex", &Req::Sex},
    {"nation", &Req::Nation},
    {"native_place", &Req::NativePlace},
    {"political", &Req::Political},
    {"political_date", &Req::PoliticalDate},
    {"marriage", &Req::Marriage},
    {"code_id", &Req::CodeId},
    {"educational", &Req::Educational},
    {"school", &Req::School},
    {"bysj", &Req::GraduationDate},
    {"major", &Req::Major},
    {"mobile", &Req::Mobile},
    {"interest", &Req::Interest},
    {"address", &Req::Address},
    {"dah", &Req::ArchiveNumber},
    {"department", &Req::Department},
    {"professional", &Req::Professional},
    {"position", &Req::Position},
    {"trade", &Req::Trade},
    {"jobtitle", &Req::Jobtitle},
    {"hkgksj", &Req::HukouAttachedDate},
    {"hkqcsj", &Req::HukouMovedOutDate},
    {"hukou", &Req::HukouPlace},
    {"jiankang", &Req::Health},
    {"zzdjqk", &Req::ProbationAndGrading},
    {"ndkhqk", &Req::AnnualReviews},
    {"professional_date", &Req::ProfessionalDate},
    {"position_date", &Req::PositionDate},
    {"gongzi", &Req::Salary},
    {"grjl", &Req::Resume},
    {"jtcy", &Req::FamilyMembers},
    {"xljy", &Req::EducationHistory},
    {"jckh", &Req::RewardsAndPenalties},
    {"gzjl", &Req::WorkHistory},
};

}  // namespace

dal::Where BaseInfoService::BuildQuery(const BaseInfoListRequest& req) {
  dal::Where w;
  // Any mode other than "1", including an empty one, passes false to the text filters.
  bool substring = req.SearchMode == "1";
  for (const auto& f : kTextFilters) w.Text(f.column, req.*f.member, substring);
  // Added without asking whether the request gave a value, so a listing is confined to one
  // resignation state.
  w.And("sflz = ?", dal::Args(req.Resigned));
  // Any other text, the empty one included, adds no condition and leaves both kinds in the list.
  if (req.HukouAttached == "是") {
    w.And("hksfgk = ?", dal::Args(true));
  } else if (req.HukouAttached == "否") {
    w.And("hksfgk = ?", dal::Args(false));
  }
  w.Between("birth_date", req.BirthDateBegin, req.BirthDateEnd);
  w.Between("job_date", req.JobDateBegin, req.JobDateEnd);
  w.Between("employ_date", req.EmployDateBegin, req.EmployDateEnd);
  // gl and bdwgl are stored year counts, not worked out from the dates here, so these two filters
  // are as current as the last write of those columns.
  w.Range("gl", req.ServiceYearsBegin, req.ServiceYearsEnd);
  w.Range("bdwgl", req.CompanyServiceYearsBegin, req.CompanyServiceYearsEnd);
  return w;
}

dto::ListResult<BaseInfoListResponse> BaseInfoService::GetBaseInfoList(
    const BaseInfoListRequest& req, bool paged) {
  return dto::ListRecords<BaseInfoListResponse>(DB, BuildQuery(req), "ORDER BY id", req.PageNum,
                                                req.PageSize, req.Selections,
                                                paged ? dto::ForList : dto::ForExport);
}

BaseInfoListResponse BaseInfoService::GetBaseInfoByBid(const std::string& bid) {
  // Resigned records do not match, so a number held by nobody else counts as free in Create and
  // Update. Should several active records share it, the descending order picks the newest.
  return FirstRowOrEmpty<BaseInfoListResponse>(
      DB,
      "SELECT " + dal::Meta<BaseInfoListResponse>::ColumnList() +
          " FROM baseinfo WHERE bid = ? AND sflz = 0 ORDER BY id DESC LIMIT 1",
      dal::Args(bid));
}

bool ActivePersonExists(dal::Db& db, const std::string& bid) {
  // A lookup that finds nothing yields a record with id 0, which is why the id is the test.
  return BaseInfoService(db).GetBaseInfoByBid(bid).Id > 0;
}

BaseInfoListResponse BaseInfoService::GetBaseInfoById(std::int64_t id) {
  // There is no condition on sflz, so resigned records are found too; Remove relies on that for
  // its labels.
  return FirstRowOrEmpty<BaseInfoListResponse>(
      DB, "SELECT " + dal::Meta<BaseInfoListResponse>::ColumnList() + " FROM baseinfo WHERE id = ?",
      dal::Args(id));
}

namespace {

using model::rsda::BaseInfo;
using model::rsda::kPersonTables;

// The photo of a record being saved, normalised; "" or the failure's text.
std::string NormalisePhoto(BaseInfo& rec, PhotoChange* photo) {
  // A blank reference skips the photo work: the text stays as sent and the photo change stays as
  // constructed.
  if (excel::TrimSpace(rec.Avatar).empty()) return "";
  std::string err = ProcessImage(rec.Avatar, rec.Bid, photo);
  // The row must store the path that processing arrived at, so this has to happen before the
  // caller's write runs.
  if (err.empty()) rec.Avatar = photo->path;
  return err;
}

// Runs the write; the photo change is undone when it throws and finished when it succeeds.
template <typename Write>
void WriteWithPhoto(dal::Db& db, const PhotoChange& photo, Write&& write) {
  try {
    write();
  } catch (...) {
    FinishPhotoChange(db, photo, false);
    // Rethrowing hands the original exception to the caller once the photo is restored.
    throw;
  }
  // This stands outside the try block: if it threw inside, the photo of a row already committed
  // would be undone.
  FinishPhotoChange(db, photo, true);
}

std::vector<std::int64_t> Ids(const std::vector<std::string>& texts) {
  std::vector<std::int64_t> out;
  out.reserve(texts.size());
  // The texts come from id columns; std::stoll throws on anything that is not a number.
  for (const auto& t : texts) out.push_back(std::stoll(t));
  return out;
}

// The first column of `SELECT column FROM table WHERE key IN (values)`; none for no values.
template <typename V>
std::vector<std::string> PluckIn(dal::Executor& ex, std::string_view column, std::string_view table,
                                 std::string_view key, const std::vector<V>& values) {
  // An empty IN list is not valid standard SQL. A person without contracts reaches this line with
  // no contract ids when the attachments are looked up.
  if (values.empty()) return {};
  dal::Params ps;
  std::string in = dal::In(key, values, ps);
  // Placeholders cannot stand for table or column names, so these are joined into the text and
  // must come from constants, while the values travel as parameters.
  return dal::Pluck(ex, "SELECT " + std::string(column) + " FROM " + std::string(table) + " WHERE " + in, ps);
}

template <typename V>
void DeleteIn(dal::Executor& ex, std::string_view table, std::string_view key,
              const std::vector<V>& values) {
  // Nothing to match means nothing to delete, so a person without certificates causes no statement
  // for certificate_review.
  if (values.empty()) return;
  dal::Params ps;
  std::string in = dal::In(key, values, ps);
  ex.Exec("DELETE FROM `" + std::string(table) + "` WHERE " + in, ps);
}

}  // namespace

const rules::Table<BaseInfo>& BaseInfoRules() {
  using T = rules::For<BaseInfo>;
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const rules::Table<BaseInfo> t{
      T::Required(&BaseInfo::Bid, "编号"),
      T::Required(&BaseInfo::Name, "姓名"),
      T::Date(&BaseInfo::BirthDate, "出生日期"),
      T::Date(&BaseInfo::JobDate, "参加工作时间"),
      T::Date(&BaseInfo::EmployDate, "进入本单位时间"),
      T::OneOf(&BaseInfo::HukouAttached, "户口是否挂靠", {"是", "否"})};
  return t;
}

const rules::Table<dto::rsda::TransferRequest>& TransferRules() {
  using R = dto::rsda::TransferRequest;
  // The person rule asks ActivePersonExists, so a number that only resigned records hold does not
  // pass.
  static const rules::Table<R> t{
      rules::For<R>::Required(&R::Bid, "编号"),
      rules::For<R>::Person(&R::Bid, ActivePersonExists, kErrNoActivePerson)};
  return t;
}

const rules::Table<dto::rsda::ResignRequest>& ResignRules() {
  using R = dto::rsda::ResignRequest;
  static const rules::Table<R> t{
      rules::For<R>::Required(&R::Bid, "编号"),
      rules::For<R>::Person(&R::Bid, ActivePersonExists, kErrNoActivePerson)};
  return t;
}

// The cheap refusals come before the photo, so a refused request leaves no photo change to undo.
std::string BaseInfoService::Create(SaveBaseInfo req) {
  BaseInfo rec = req;
  if (std::string refusal = BaseInfoRules().Refusal(DB, rec); !refusal.empty()) return refusal;
  if (GetBaseInfoByBid(rec.Bid).Id > 0) return "新增档案失败！该编号：" + rec.Bid + "已经存在！";
  PhotoChange photo;
  if (std::string err = NormalisePhoto(rec, &photo); !err.empty()) {
    return "新增时处理头像失败: " + err;
  }
  // The lambda captures by reference and therefore stores the avatar path that NormalisePhoto put
  // into rec.
  WriteWithPhoto(DB, photo, [&] { CreateBaseInfo(rec); });
  return "";
}

void BaseInfoService::CreateBaseInfo(const BaseInfo& rec) {
  BaseInfo row = rec;
  // Id and resignation state are fixed here, so a request cannot choose them.
  row.Id = 0;
  row.Resigned = false;
  dal::Tx tx = DB.Begin();
  dal::Insert(tx, row);
  tx.Commit();
}

// The number lookup is skipped when the number is unchanged, since an active record would
// otherwise find itself. A record stored as 0012 and sent as 0012 goes on; sent as 0013 it is
// refused if an active record already has 0013.
std::string BaseInfoService::Update(UpdateBaseInfoRequest req) {
  if (std::string refusal = BaseInfoRules().Refusal(DB, req); !refusal.empty()) return refusal;
  std::optional<BaseInfo> stored = dal::FindById<BaseInfo>(DB, req.Id);
  if (!stored) return "record not found";
  BaseInfo rec = req;
  // The number check compares with the stored number, whatever `oldBID` says.
  if (rec.Bid != stored->Bid && GetBaseInfoByBid(rec.Bid).Id > 0) {
    return "修改的编号：" + rec.Bid + " 重复，该编号已经存在！";
  }
  PhotoChange photo;
  if (std::string err = NormalisePhoto(rec, &photo); !err.empty()) {
    return "修改时处理头像失败: " + err;
  }
  // The old number comes from the stored row, because the per-person rows are found by what the
  // database holds.
  WriteWithPhoto(DB, photo, [&] { UpdateBaseInfo(rec, stored->Bid); });
  return "";
}

void BaseInfoService::UpdateBaseInfo(const BaseInfo& rec, const std::string& oldBid) {
  dal::Tx tx = DB.Begin();
  dal::Update(tx, rec);  // every column but the key and sflz
  // Record and dependent rows change number in one transaction, so a failure part way leaves both
  // under the old one.
  if (rec.Bid != oldBid) {
    for (std::string_view table : kPersonTables) {
      tx.Exec("UPDATE `" + std::string(table) + "` SET bid = ? WHERE bid = ?",
              dal::Args(rec.Bid, oldBid));
    }
  }
  tx.Commit();
}

std::int64_t BaseInfoService::BatchCreateBaseInfo(std::vector<BaseInfo> records) {
  dal::Tx tx = DB.Begin();
  for (auto& r : records) {
    // An imported row starts as a new active record with no trace of an earlier update, whatever
    // the sheet supplied.
    r.Id = 0;
    r.Resigned = false;
    r.UpdateBy.clear();
    r.UpdateTime = {};
    dal::Insert(tx, r);
  }
  tx.Commit();
  return static_cast<std::int64_t>(records.size());
}

std::string BaseInfoService::Remove(const std::vector<std::int64_t>& ids,
                                    std::vector<std::string>* labels) {
  // Labels are collected first because the rows are gone after the deletion. Ids that match
  // nothing get no label.
  for (std::int64_t id : ids) {
    BaseInfo r = GetBaseInfoById(id);
    if (r.Id > 0) labels->push_back("[" + r.Bid + "_" + r.Name + "]");
  }
  DeleteBaseInfo(ids);
  return "";
}

void BaseInfoService::DeleteBaseInfo(const std::vector<std::int64_t>& ids) {
  if (ids.empty()) return;
  dal::Params ps;
  // The condition and its parameters serve twice, for this read and for the final delete from
  // baseinfo, so they must stay unchanged in between.
  std::string in = dal::In("id", ids, ps);
  std::vector<BaseInfo> rows = dal::Find<BaseInfo>(DB, "WHERE " + in, ps);
  std::vector<std::string> bids;
  for (const auto& r : rows) bids.push_back(r.Bid);

  // Collected before the deletions, which remove the rows that hold these paths.
  std::vector<std::string> files;  // stored paths of attachments and pictures
  dal::Tx tx = DB.Begin();
  // Read inside the transaction: what is deleted is what is read.
  std::vector<std::int64_t> contractIds = Ids(PluckIn(tx, "id", "contracts", "bid", bids));
  // Reviews are reached through certificate ids, as renewals, terminations and attachments are
  // through contract ids, so both sets are read before anything is deleted.
  std::vector<std::int64_t> certificateIds = Ids(PluckIn(tx, "id", "certificate", "bid", bids));
  for (auto& f : PluckIn(tx, "file_path", "contract_attachments", "contract_id", contractIds)) {
    files.push_back(std::move(f));
  }
  for (const char* pictures : {"certificate_picture", "leave_picture", "injury_picture"}) {
    for (auto& f : PluckIn(tx, "pic_url", pictures, "bid", bids)) files.push_back(std::move(f));
  }
  for (std::string_view table : kPersonTables) DeleteIn(tx, table, "bid", bids);
  // For a person with contracts 7 and 9 this deletes the renewals whose contract_id is 7 or 9.
  DeleteIn(tx, "contract_renewals", "contract_id", contractIds);
  DeleteIn(tx, "contract_terminations", "contract_id", contractIds);
  DeleteIn(tx, "contract_attachments", "contract_id", contractIds);
  DeleteIn(tx, "certificate_review", "c_id", certificateIds);
  tx.Exec("DELETE FROM baseinfo WHERE " + in, ps);
  tx.Commit();

  // A rollback could not bring back a removed file, so files go last; an interruption here leaves
  // a stray file rather than a row pointing at nothing.
  for (const auto& r : rows) RemovePersonPhoto(DB, r.Avatar);
  for (const auto& f : files) {
    if (!f.empty()) upload::RemoveStoredFile(f);
  }
}

void BaseInfoService::EmptyAvatar(const std::string& bid) {
  // Only the reference is cleared; the stored file is not touched here.
  DB.Exec("UPDATE baseinfo SET avatar = '' WHERE bid = ?", dal::Args(bid));
}

}  // namespace kv::service::rsda
