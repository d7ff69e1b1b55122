#pragma once
// Certificates: the joined list, create and update with review rows in one transaction, the
// pictures' intake and rows, the review rows, deletion with pictures, reviews and files, and the
// status refresh.
//
// Changes throw dal::DbError (the controller answers its text); reads report no errors unless
// stated.

#include <cstdint>
#include <string>
#include <vector>

#include "app/dto/list_frame.h"
#include "app/dto/rsda/certificate.h"
#include "app/service/row_rules.h"
#include "common/excel/xlsx_reader.h"
#include "framework/dal/db.h"
#include "framework/dal/where.h"

namespace kv::service::rsda {

using dto::rsda::CertificateListRequest;
using dto::rsda::CertificateListResponse;
using dto::rsda::CreateCertificateRequest;
using dto::rsda::SaveCertificate;
using dto::rsda::UpdateCertificateRequest;
using model::rsda::CertificatePicture;

// The refusal of an update or a picture row for an id without a certificate.
inline constexpr const char* kErrNoCertificate = "证件不存在";

// The rules of a certificate, for the import's rows and the create and update bodies alike: an
// active person's number, the certificate's name, its two dates.
const rules::Table<model::rsda::Certificate>& CertificateRules();

class CertificateService {
 public:
  explicit CertificateService(dal::Db& db) : DB(db) {}

  // ---- the record ---------------------------------------------------------------------------

  // The filtered list joined with the holder's name, by ascending id, with the `selections`
  // rule of every list; `paged` false (an export of "all") reads every filtered row.
  dto::ListResult<CertificateListResponse> GetCertificateList(bool paged,
                                                              const CertificateListRequest& req);
  static dal::Where BuildQuery(const CertificateListRequest& req);
  // The certificate with its holder's name, or a record of zeros.
  CertificateListResponse GetCertificateById(std::int64_t id);
  // The name of the first personnel record with this number ("" when none).
  std::string HolderName(const std::string& bid);

  // Stores the certificate (the body's id ignored) and its new review rows (negative ids) in one
  // transaction; returns the new id.
  std::int64_t CreateCertificate(const CreateCertificateRequest& req);
  // One transaction, one insert per record in order; returns the number stored.
  std::int64_t BatchCreateCertificate(const std::vector<SaveCertificate>& records);
  // The import of a read sheet (ReadImportSheet has refused an empty one): the titles 编号 and
  // 证件名称 must be in the header, the other columns come by the column display settings; every
  // row is checked against CertificateRules before anything is stored. Returns "" with the
  // number stored in *stored, or the refusal (the rows' messages numbered), storing nothing.
  std::string ImportCertificates(const excel::Sheet& sheet, std::int64_t* stored);
  // Updates the edited columns (never bid) and the review rows of the certificate `req.Id` in one
  // transaction. Returns kErrNoCertificate and writes nothing when there is no such certificate;
  // otherwise "" with the stored record (before the update) in *stored.
  std::string UpdateCertificate(const UpdateCertificateRequest& req,
                                model::rsda::Certificate* stored);
  // Deletes the certificates with their pictures and reviews in one transaction, then the
  // pictures' files (a file that cannot be removed stays, unreported).
  void DeleteCertificate(const std::vector<std::int64_t>& ids);
  // Writes the status each certificate has now, in one transaction, only where it changes;
  // returns the number of certificates written.
  std::int64_t RefreshCertificateStatus();

  // ---- pictures -----------------------------------------------------------------------------

  // Moves the listed uploads into upFilesPath/certificate with one picture row each; "" or the
  // folder's failure ("创建certificate目录失败: ...").
  std::string HandleCertificatePictures(std::int64_t certificateId, const std::string& bid,
                                        const std::vector<upload::FileListItem>& files);
  void CreateCertificatePicture(std::int64_t certificateId, const std::string& bid,
                                const std::string& path);
  // Throws on a read failure.
  std::vector<CertificatePicture> GetCertificatePicturesByCertificateID(std::int64_t id);
  void DeleteCertificatePictureByID(std::int64_t id);

  // ---- reviews ------------------------------------------------------------------------------

  // Throws on a read failure.
  std::vector<model::rsda::CertificateReview> ListCertificateReview(std::int64_t certificateId);
  void DelCertificateReview(std::int64_t id);
  // The review update route: the end-date carry-over to the review's certificate (when both the
  // review date and the new end date are given) and the row update, in one transaction. Returns
  // "record not found" when the carry-over needs a row that does not exist.
  std::string UpdateCertificateReview(const dto::rsda::CertificateReview& row);

  dal::Db& DB;
};

inline CertificateService NewCertificateService() { return CertificateService(dal::DB()); }

}  // namespace kv::service::rsda
