#pragma once
// Notices: the list, the detail, and the five changing steps (create, update, delete, release,
// revoke), each one transaction; the handlers write the operation-log row after the commit.
//
//   AnnouncementService svc(dal::DB());
//   std::string err = svc.CreateAnnouncement(save);     // "" or the refusal / database text
//   svc.ReleaseAnnouncement(ParseIdsFromInterface(body["id"]), "admin");  // throws

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "app/dto/list_frame.h"
#include "app/dto/system/annountcement.h"
#include "app/service/row_rules.h"
#include "framework/dal/db.h"

namespace kv::service::system {

// A notice is stored only with its title.
const rules::Table<dto::system::SaveAnnouncement>& AnnouncementRules();

class AnnouncementService {
 public:
  explicit AnnouncementService(dal::Db& db) : DB(db) {}

  // Newest first; the list answers its page with the count, an id selection (or a text naming
  // no id) its rows unpaged with total 0; the export the current page, every row or the
  // selected ones. Read errors give nothing.
  dto::ListResult<dto::system::AnnouncementListResponse> GetAnnouncementList(
      const dto::system::AnnouncementListRequest& req, dto::ListPurpose purpose) const;
  // The notice with the highest id among those with this title; id 0 when none.
  dto::system::AnnouncementListResponse GetAnnouncementByTitle(const std::string& title) const;
  // The notice; id 0 when none.
  dto::system::AnnouncementDetailResponse GetAnnouncementByAnntId(std::int64_t id) const;

  // Refuses a title that a notice already carries; the check and the insert run under one lock,
  // so two simultaneous creations of one title give one notice. Returns "" or the refusal;
  // throws dal::DbError.
  std::string CreateAnnouncement(const dto::system::SaveAnnouncement& save) const;
  // Overwrites the edited columns and empties the sender. Throws dal::DbError.
  void UpdateAnnouncement(const dto::system::SaveAnnouncement& save) const;
  // Deletes the notices and all their deliveries. Throws dal::DbError.
  void DeleteAnnouncement(const std::vector<std::int64_t>& ids) const;
  // Releases the drafts among the ids (each read with a row lock, so a notice is delivered
  // once however many releases race); an id naming no notice fails the whole release with
  // "record not found". Returns "" or that text; throws dal::DbError.
  std::string ReleaseAnnouncement(const std::vector<std::int64_t>& ids,
                                  const std::string& releaser) const;
  // Marks the notice revoked and deletes its deliveries. Throws dal::DbError.
  void CancelAnnouncement(std::int64_t id, const std::string& updater) const;

  dal::Db& DB;
};

// The ids a JSON value names: a number (fraction cut off); a text of comma-separated parts,
// each trimmed (unreadable and empty parts dropped); a list of numbers and of texts that read
// whole as integers (other elements dropped); anything else none. Order and duplicates kept.
std::vector<std::int64_t> ParseIdsFromInterface(const nlohmann::json& value);

// The word the export shows for a code of a notice column ("msg_category", "priority",
// "send_status", "msg_type").
std::string NoticeLabel(std::string_view column, const std::string& code);

}  // namespace kv::service::system
