#pragma once
// Pictures of the record kinds that carry them (leave, work injuries): rows of a picture table
// that name their record by id and the stored path of a file below upFilesPath.
//
// A picture descriptor names the table's record, its record-id member and column, the owner
// record, the folder below the upload folder and whether failing moves write console lines:
//
//   struct LeavePictures {
//     using Picture = model::rsda::LeavePicture;  using Owner = model::rsda::Leave;
//     static constexpr auto kRecordId = &Picture::LeaveId;
//     static constexpr const char* kRecordColumn = "leave_id", *kFolder = "leave", *kListParam = "leaveId";
//     static constexpr bool kConsoleLines = false;
//   };
//   struct LeaveKind : WithPictures<LeavePictures> { ... };   // attach + delete hooks
//
// Pictures attach after the record's log row, to a stored record only and under its stored
// `bid`; deleting records reads and deletes their picture rows in the delete transaction and
// removes the files after the commit.

#include <cstdint>
#include <string>
#include <vector>

#include "app/service/rsda/record_kind.h"
#include "common/upload/stored_file.h"
#include "common/upload/temp_files.h"
#include "framework/dal/db.h"

namespace kv::service::rsda {

template <typename P>
class RecordPictureService {
 public:
  using Picture = typename P::Picture;

  explicit RecordPictureService(dal::Db& db = dal::DB()) : DB(db) {}

  static std::string Table() { return std::string(Picture::kTable); }

  // One picture row; the database's text on failure.
  std::string Create(std::int64_t recordId, const std::string& bid, const std::string& path) const {
    Picture p;
    p.*(P::kRecordId) = recordId;
    p.Bid = bid;
    p.PicUrl = path;
    try {
      dal::Insert(DB, p);
      return "";
    } catch (const dal::DbError& e) {
      return e.what();
    }
  }

  // The pictures of a record, in the database's order; throws dal::DbError.
  std::vector<Picture> ListByRecord(std::int64_t recordId) const {
    return dal::Find<Picture>(DB, "WHERE `" + std::string(P::kRecordColumn) + "` = ?",
                              dal::Args(recordId));
  }

  // Deletes one picture row; its file stays. Throws dal::DbError.
  void DeleteById(std::int64_t id) const {
    DB.Exec("DELETE FROM `" + Table() + "` WHERE id = ?", dal::Args(id));
  }

  // Moves the listed uploads into the kind's folder and records one row each, under the stored
  // record's number. Nothing happens when the list is empty or the record is not stored.
  // Returns "" or the folder's failure, which the caller answers.
  std::string Attach(std::int64_t recordId, const std::vector<upload::FileListItem>& files) const {
    if (files.empty()) return "";
    std::vector<std::string> bids;
    try {
      bids = dal::Pluck(DB, "SELECT bid FROM `" + std::string(P::Owner::kTable) + "` WHERE id = ?",
                        dal::Args(recordId));
    } catch (const dal::DbError& e) {
      return e.what();
    }
    if (bids.empty()) return "";
    upload::MoveOptions o;
    o.folder = P::kFolder;
    o.consoleLines = P::kConsoleLines;
    o.cutAtBackslash = true;
    o.rowFailureLine = "--保存图片记录失败: %s";
    const std::string bid = bids.front();
    o.record = [&](const std::string& path) { return Create(recordId, bid, path); };
    return upload::MoveFileList(files, o).error;
  }

  // Inside a delete transaction: the stored paths of the records' pictures, whose rows are
  // deleted with them.
  static std::vector<std::string> TakeRows(dal::Tx& tx, const std::vector<std::int64_t>& ids) {
    dal::Params ps;
    std::string in = dal::In(P::kRecordColumn, ids, ps);
    auto paths = dal::Pluck(tx, "SELECT pic_url FROM `" + Table() + "` WHERE " + in + " ORDER BY id", ps);
    tx.Exec("DELETE FROM `" + Table() + "` WHERE " + in, ps);
    return paths;
  }

  // After the commit: each file removed, failures ignored.
  static void RemoveFiles(const std::vector<std::string>& paths) {
    for (const auto& p : paths) upload::RemoveStoredFile(p);
  }

  dal::Db& DB;
};

// The picture hooks of a record kind.
template <typename P>
struct WithPictures : StandardKind {
  using Pictures = P;

  template <typename Context, typename Body>
  static std::string AfterLogged(Context&, const Body& body, std::int64_t id, KindWrite) {
    return RecordPictureService<P>().Attach(id, body.FileList);
  }
  static std::vector<std::string> DeleteDependents(dal::Tx& tx,
                                                   const std::vector<std::int64_t>& ids) {
    return RecordPictureService<P>::TakeRows(tx, ids);
  }
  static void AfterDeleteCommitted(const std::vector<std::string>& paths) {
    RecordPictureService<P>::RemoveFiles(paths);
  }
};

}  // namespace kv::service::rsda
