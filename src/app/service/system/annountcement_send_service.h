#pragma once
// The notice inbox of the signed-in user: the deliveries of released notices addressed to them.

#include <cstdint>

#include "framework/dal/db.h"

namespace kv::service::system {

class AnnountSendService {
 public:
  explicit AnnountSendService(dal::Executor& db) : DB(db) {}

  // The user's unread deliveries; throws dal::DbError.
  std::int64_t GetUnreadCount(std::int64_t userId);

  dal::Executor& DB;
};

}  // namespace kv::service::system
