/*
 * Stores certificates with their review rows and pictures, lists them with the holder's name and
 * recomputes their status. Create and update write a certificate first and its reviews after it in
 * the same transaction, because a completed review may replace the end date just written. Review
 * ids in a request steer the work: negative ones are new rows, positive ones existing rows. The
 * status refresh judges all certificates against one moment and writes just the changed ones.
 * Deletion reads the picture paths inside its transaction and removes the files after the commit.
 */
#include "app/service/rsda/certificate_service.h"

#include <map>
#include <string_view>

#include "app/service/first_row.h"
#include "app/service/rsda/record_kind.h"
#include "app/service/rsda/record_kind.h"
#include "common/upload/stored_file.h"
#include "framework/datetime/datetime.h"

namespace kv::service::rsda {

namespace {

namespace Status = model::rsda::CertificateStatus;
using model::rsda::Certificate;
using Req = CertificateListRequest;

// The joined source of the list and the detail: every certificate once, with the name of the
// holder's one master record.
const std::string kSelect = "SELECT c.*, bi.name";
// The join supplies the alias bi, on which both the selected name and the name filter depend.
const std::string kFrom = "FROM certificate c " + dto::PersonJoin("c");

struct TextFilter {
  const char* column;
  std::string Req::*member;
};
// Columns carry their alias because certificate and baseinfo both have a bid.
const TextFilter kTextFilters[] = {
    {"c.bid", &Req::Bid},
    {"bi.name", &Req::Name},
    {"c.c_name", &Req::CName},
    {"c.c_number", &Req::CNumber},
    {"c.c_type", &Req::CType},
    {"c.c_lssuing_depart", &Req::CIssuingDepart},
    {"c.current_status", &Req::CurrentStatus},
    {"c.remarks", &Req::Remarks},
};

// "a review row of the certificate whose <column> lies in the range", both ends given.
void ReviewBetween(dal::Where& w, const char* column, const std::string& begin,
                   const std::string& end) {
  // The range is built in a filter of its own, so its conditions and parameters can be moved into
  // the outer filter together and stay in step.
  dal::Where review;
  review.Between(std::string("r.") + column, begin, end);
  // Without a range no EXISTS is added; otherwise certificates with no review row would drop out
  // of an unfiltered list.
  if (review.Empty()) return;
  // EXISTS instead of a join keeps a certificate with three matching reviews to one row.
  w.And("EXISTS (SELECT 1 FROM certificate_review r WHERE r.c_id = c.id AND " +
            review.Conditions() + ")",
        review.Params());
}

// Hand-written statements encode dates with the same codec that RefreshCertificateStatus uses to
// read them.
dal::Param DateParam(const datetime::Date& d) { return dal::Codec<datetime::Date>::ToParam(d); }

// The end-date carry-over of a review row: a review date with a new end date extends the
// certificate to that date.
void CarryOverEndDate(dal::Executor& tx, std::int64_t certificateId,
                      const dto::rsda::CertificateReview& row) {
  // Both dates are needed: a new end date entered for a review that has not taken place leaves the
  // certificate as it is.
  if (row.ReviewDate.IsZero() || row.NewEndDate.IsZero()) return;
  tx.Exec("UPDATE certificate SET end_date = ? WHERE id = ?",
          dal::Args(DateParam(row.NewEndDate), certificateId));
}

// A new review row of the certificate (the request's id and cId are not used).
void InsertReview(dal::Executor& tx, std::int64_t certificateId,
                  const dto::rsda::CertificateReview& row) {
  CarryOverEndDate(tx, certificateId, row);
  model::rsda::CertificateReview r = row;
  r.Id = 0;
  // The owner comes from the argument, so the reviews of a certificate just created receive the id
  // its insert returned.
  r.CId = certificateId;
  dal::Insert(tx, r);
}

// An existing review row: the review date and new end date are written as given (empty clears
// them), the planned date, result and remarks only when given. `certificateId` restricts the
// row to one certificate (0: any).
void UpdateReview(dal::Executor& tx, const dto::rsda::CertificateReview& row,
                  std::int64_t certificateId) {
  // The placeholders grow with the given fields, and ps must be filled in exactly that order. A
  // row with just a result gives review date, new end date, result and then the id for the WHERE
  // part.
  std::string set = "review_date = ?, new_end_date = ?";
  dal::Params ps = {DateParam(row.ReviewDate), DateParam(row.NewEndDate)};
  if (!row.PlannedReviewDate.IsZero()) {
    set += ", planned_review_date = ?";
    ps.push_back(DateParam(row.PlannedReviewDate));
  }
  if (!row.Result.empty()) {
    set += ", result = ?";
    ps.push_back(row.Result);
  }
  if (!row.Remarks.empty()) {
    set += ", remarks = ?";
    ps.push_back(row.Remarks);
  }
  std::string where = " WHERE id = ?";
  ps.push_back(row.Id);
  // With 0 the row is found by its id alone, as UpdateCertificateReview needs.
  if (certificateId > 0) {
    where += " AND c_id = ?";
    ps.push_back(certificateId);
  }
  tx.Exec("UPDATE certificate_review SET " + set + where, ps);
}

// The status of a certificate at `now`: pending review first, then the end date against now
// and now + 15 days (both strict).
std::string_view StatusAt(const datetime::Date& endDate, bool reviewPending,
                          const datetime::TimePoint& now, const datetime::TimePoint& horizon) {
  // The order of the tests decides: a pending review outranks even a past end date.
  if (reviewPending) return Status::AwaitingReview;
  if (endDate.IsZero()) return Status::None;
  // Must precede the horizon test, because a past date also lies before the horizon. With a
  // horizon of 15 days, an end 10 days ahead is Expiring, and one exactly at the horizon is Valid.
  if (endDate < now) return Status::Expired;
  if (endDate < horizon) return Status::Expiring;
  return Status::Valid;
}

}  // namespace

dal::Where CertificateService::BuildQuery(const CertificateListRequest& req) {
  dal::Where w;
  bool substring = req.SearchMode == "1";
  for (const auto& f : kTextFilters) w.Text(f.column, req.*f.member, substring);
  w.Between("c.start_date", req.StartDateBegin, req.StartDateEnd);
  w.Between("c.end_date", req.EndDateBegin, req.EndDateEnd);
  // The two ranges become separate EXISTS conditions, so two different review rows of one
  // certificate may satisfy them.
  ReviewBetween(w, "planned_review_date", req.PlannedDateBegin, req.PlannedDateEnd);
  ReviewBetween(w, "review_date", req.ReviewDateBegin, req.ReviewDateEnd);
  return w;
}

dto::ListResult<CertificateListResponse> CertificateService::GetCertificateList(
    bool paged, const CertificateListRequest& req) {
  dto::ListOptions o;
  // This source and ownFrom both call certificate c, which the id column and the ordering rely on.
  o.source = {kSelect, kFrom};
  o.idColumn = "c.id";
  o.ownFrom = "FROM certificate c";
  return dto::ListRecords<CertificateListResponse>(DB, BuildQuery(req), "ORDER BY c.id",
                                                   req.PageNum, req.PageSize, req.Selections,
                                                   paged ? dto::ForList : dto::ForExport, o);
}

CertificateListResponse CertificateService::GetCertificateById(std::int64_t id) {
  return FirstRowOrEmpty<CertificateListResponse>(DB, kSelect + " " + kFrom + " WHERE c.id = ?",
                                                  dal::Args(id));
}

std::string CertificateService::HolderName(const std::string& bid) {
  try {
    // Takes the record with the lowest id, whether active or resigned.
    auto v = dal::Pluck(DB, "SELECT name FROM baseinfo WHERE bid = ? ORDER BY id LIMIT 1",
                        dal::Args(bid));
    return v.empty() ? std::string() : v.front();
  } catch (const dal::DbError&) {
    // A database error counts as no name, so a failed lookup does not stop the caller; other
    // exceptions pass through.
    return {};
  }
}

std::int64_t CertificateService::CreateCertificate(const CreateCertificateRequest& req) {
  Certificate rec = req;
  rec.Id = 0;
  dal::Tx tx = DB.Begin();
  // The certificate goes in first because its reviews need the new id.
  std::int64_t id = dal::Insert(tx, rec);
  for (const auto& row : req.CertificateReviews) {
    // Rows with an id of 0 or above are passed over, since a new certificate has no existing
    // reviews to rewrite.
    if (row.Id < 0) InsertReview(tx, id, row);
  }
  tx.Commit();
  return id;
}

std::int64_t CertificateService::BatchCreateCertificate(const std::vector<SaveCertificate>& records) {
  dal::Tx tx = DB.Begin();
  for (const auto& r : records) {
    Certificate rec = r;
    rec.Id = 0;
    dal::Insert(tx, rec);
  }
  // A failing insert leaves the loop before this commit, so the batch is stored whole or not at
  // all.
  tx.Commit();
  return static_cast<std::int64_t>(records.size());
}

std::string CertificateService::UpdateCertificate(const UpdateCertificateRequest& req,
                                                  Certificate* stored) {
  dal::Tx tx = DB.Begin();
  // The lock lasts until the transaction ends, so two updates of one certificate run one after the
  // other, and the row read here is the state just before this change.
  auto found = dal::Find<Certificate>(tx, "WHERE id = ? LIMIT 1 FOR UPDATE", dal::Args(req.Id));
  if (found.empty()) return kErrNoCertificate;
  Certificate* current = &found.front();
  Certificate rec = req;
  // bid is not among the columns, so an update cannot move a certificate to another holder. This
  // write precedes the reviews on purpose: done afterwards, it would overwrite an end date carried
  // over from one of them.
  dal::Update(tx, rec,
              {"c_name", "c_number", "c_type", "c_lssuing_depart", "start_date", "end_date",
               "current_status", "remarks"});
  for (const auto& row : req.CertificateReviews) {
    // An id of 0 matches neither branch, and the row is ignored.
    if (row.Id < 0) {
      InsertReview(tx, req.Id, row);
    } else if (row.Id > 0) {
      // Only a review row of this certificate is rewritten; another's is left alone.
      if (dal::QueryInt(tx, "SELECT COUNT(*) FROM certificate_review WHERE id = ? AND c_id = ?",
                        dal::Args(row.Id, req.Id)) == 0) {
        continue;
      }
      // Comes after the ownership check, so a review of another certificate cannot change this
      // one's end date.
      CarryOverEndDate(tx, req.Id, row);
      UpdateReview(tx, row, req.Id);
    }
  }
  tx.Commit();
  // The caller receives the certificate as it was before the update, and only once the commit has
  // succeeded.
  if (stored) *stored = std::move(*current);
  return {};
}

void CertificateService::DeleteCertificate(const std::vector<std::int64_t>& ids) {
  if (ids.empty()) return;
  std::vector<CertificatePicture> pictures;
  {
    // The block ends the transaction before any file is removed, as a removed file could not be
    // rolled back.
    dal::Tx tx = DB.Begin();
    dal::Params ps;
    std::string byCertificate = dal::In("certificate_id", ids, ps);
    pictures = dal::Find<CertificatePicture>(tx, "WHERE " + byCertificate + " ORDER BY id", ps);
    // dal::In appends to the list it is given, so each condition gets its own; a shared list would
    // hold more values than its statement has placeholders.
    dal::Params idPs;
    tx.Exec("DELETE FROM certificate WHERE " + dal::In("id", ids, idPs), idPs);
    tx.Exec("DELETE FROM certificate_picture WHERE " + byCertificate, ps);
    dal::Params reviewPs;
    tx.Exec("DELETE FROM certificate_review WHERE " + dal::In("c_id", ids, reviewPs), reviewPs);
    tx.Commit();
  }
  for (const auto& p : pictures) upload::RemoveStoredFile(p.PicUrl);
}

std::int64_t CertificateService::RefreshCertificateStatus() {
  // The time is read once, so all certificates are judged against the same moment.
  const datetime::TimePoint now = datetime::ClockNow();
  const datetime::TimePoint horizon = now.AddSeconds(15 * 24 * 3600);
  dal::Tx tx = DB.Begin();
  // Each certificate with whether its newest review row (highest id) lacks a review date.
  dal::ResultSet rs = tx.Query(
      "SELECT c.id, c.end_date, c.current_status, "
      "(SELECT r.review_date IS NULL FROM certificate_review r WHERE r.c_id = c.id "
      "ORDER BY r.id DESC LIMIT 1) AS pending FROM certificate c ORDER BY c.id");
  std::map<std::string_view, std::vector<std::int64_t>> changed;
  std::int64_t written = 0;
  for (const auto& row : rs.rows) {
    datetime::Date end;
    dal::Codec<datetime::Date>::FromCell(row[1], end);
    // The subquery gives NULL for a certificate without reviews, 0 for a newest review with a date
    // and 1 for one without. Only the last counts as pending.
    bool pending = row[3] && *row[3] == "1";
    std::string_view status = StatusAt(end, pending, now, horizon);
    // A NULL status is compared as empty text. Rows already correct are skipped and do not count
    // in the result.
    if (row[2].value_or("") == status) continue;
    // The map keys are views of the status constants that StatusAt returns, so no text has to be
    // kept alive for them.
    changed[status].push_back(std::stoll(*row[0]));
    ++written;
  }
  // Few distinct statuses: one statement per status and block of ids.
  constexpr std::size_t kBlock = 1000;
  for (const auto& [status, ids] : changed) {
    // Blocks bound the number of parameters in a statement: 2500 ids become updates of 1000, 1000
    // and 500.
    for (std::size_t i = 0; i < ids.size(); i += kBlock) {
      std::vector<std::int64_t> block(ids.begin() + static_cast<std::ptrdiff_t>(i),
                                      ids.begin() + static_cast<std::ptrdiff_t>(
                                                        std::min(ids.size(), i + kBlock)));
      // The status has to be in the list before dal::In appends the ids, since its placeholder
      // comes first in the statement.
      dal::Params ps = {std::string(status)};
      std::string in = dal::In("id", block, ps);
      tx.Exec("UPDATE certificate SET current_status = ? WHERE " + in, ps);
    }
  }
  tx.Commit();
  return written;
}

std::string CertificateService::HandleCertificatePictures(
    std::int64_t certificateId, const std::string& bid,
    const std::vector<upload::FileListItem>& files) {
  upload::MoveOptions o;
  o.folder = "certificate";
  o.rowFailureLine = "--保存图片记录失败: %s";
  // The callback reports a failed insert as text instead of throwing, so MoveFileList learns of it
  // through the return value.
  o.record = [&](const std::string& path) -> std::string {
    try {
      // Outside any transaction of the caller, on the shared handle.
      CertificateService(dal::DB()).CreateCertificatePicture(certificateId, bid, path);
      return {};
    } catch (const std::exception& e) {
      return e.what();
    }
  };
  return upload::MoveFileList(files, o).error;
}

void CertificateService::CreateCertificatePicture(std::int64_t certificateId,
                                                  const std::string& bid,
                                                  const std::string& path) {
  CertificatePicture p;
  p.CertificateID = certificateId;
  p.Bid = bid;
  p.PicUrl = path;
  dal::Insert(DB, p);
}

std::vector<CertificatePicture> CertificateService::GetCertificatePicturesByCertificateID(
    std::int64_t id) {
  return dal::Find<CertificatePicture>(DB, "WHERE certificate_id = ? ORDER BY id", dal::Args(id));
}

void CertificateService::DeleteCertificatePictureByID(std::int64_t id) {
  // Removes the row alone; the stored file is left where it is.
  DB.Exec("DELETE FROM certificate_picture WHERE id = ?", dal::Args(id));
}

std::vector<model::rsda::CertificateReview> CertificateService::ListCertificateReview(
    std::int64_t certificateId) {
  return dal::Find<model::rsda::CertificateReview>(DB, "WHERE c_id = ? ORDER BY id",
                                                   dal::Args(certificateId));
}

void CertificateService::DelCertificateReview(std::int64_t id) {
  // An end date that this review carried over to the certificate remains in place.
  DB.Exec("DELETE FROM certificate_review WHERE id = ?", dal::Args(id));
}

std::string CertificateService::UpdateCertificateReview(const dto::rsda::CertificateReview& row) {
  dal::Tx tx = DB.Begin();
  // The stored row is needed just for its certificate id, which is taken from the database and not
  // from the request.
  if (!row.ReviewDate.IsZero() && !row.NewEndDate.IsZero()) {
    auto stored = dal::FindById<model::rsda::CertificateReview>(tx, row.Id);
    // Returning before the commit is harmless to the data, because nothing has been written yet.
    if (!stored) return "record not found";
    CarryOverEndDate(tx, stored->CId, row);
  }
  // The 0 lifts the restriction to one certificate, as the caller names a review by its id alone.
  UpdateReview(tx, row, 0);
  tx.Commit();
  return {};
}

const rules::Table<model::rsda::Certificate>& CertificateRules() {
  using C = model::rsda::Certificate;
  using T = rules::For<C>;
  // The person rule goes through ActivePersonExists, so a certificate for someone who has resigned
  // is refused. The import runs this same table in two passes, presence and form, so a rule added
  // here applies to its rows as well.
  static const rules::Table<C> t{T::Required(&C::Bid, "编号"),
                                 T::Person(&C::Bid, ActivePersonExists, kErrNoActivePerson),
                                 T::Required(&C::CName, "证件名称"),
                                 T::Date(&C::StartDate, "发证日期"),
                                 T::Date(&C::EndDate, "有效期至")};
  return t;
}

}  // namespace kv::service::rsda
