#pragma once
// The notice inbox of the signed-in user: the deliveries of released notices addressed to them.
// Every read and change carries the user's id, so another account's deliveries are never seen
// or touched.

#include <cstdint>
#include <string>
#include <vector>

#include "app/dto/list_frame.h"
#include "app/dto/system/annountcement.h"
#include "framework/dal/db.h"

namespace kv::service::system {

class AnnouncementSendService {
 public:
  explicit AnnouncementSendService(dal::Executor& db) : DB(db) {}

  // The user's deliveries with their notices' text, newest delivery first: a page with the
  // count for an empty or "all" selection, else the selected ids (or, naming none, every
  // matching delivery) unpaged with total 0. Read errors give nothing.
  dto::ListResult<dto::system::AnnouncementSendListResponse> GetAnnouncementSendList(
      const dto::system::AnnouncementSendListRequest& req, std::int64_t userId) const;

  // Marks the user's deliveries among the ids read. Throws dal::DbError.
  void UpdateAnnouncementSendReadStatus(const std::vector<std::int64_t>& ids, std::int64_t userId,
                                        const std::string& userName) const;
  // Deletes the user's deliveries among the ids. Throws dal::DbError.
  void DeleteAnnouncementSend(const std::vector<std::int64_t>& ids, std::int64_t userId) const;

  // The user's unread deliveries; throws dal::DbError.
  std::int64_t GetUnreadCount(std::int64_t userId);

  dal::Executor& DB;
};

}  // namespace kv::service::system
