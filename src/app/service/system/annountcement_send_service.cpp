#include "app/service/system/annountcement_send_service.h"

namespace kv::service::system {

namespace {

// Asked by every open front end every 30 seconds: one count over the (user_id, read_flag) index.
constexpr const char* kCountUnread =
    "SELECT COUNT(*) FROM sys_annountcement_send WHERE user_id = ? AND read_flag = '0'";

}  // namespace

std::int64_t AnnountSendService::GetUnreadCount(std::int64_t userId) {
  return dal::QueryInt(DB, kCountUnread, dal::Args(userId));
}

}  // namespace kv::service::system
