/*
 * Lets the signed-in user list their deliveries, mark them read, delete them and count the unread
 * ones. The user id comes from the session in each handler and goes to the service beside the
 * filter or the ids, so a request cannot name another user. The two routes that change deliveries
 * get their ids through BodyIds, which answers a bad body itself.
 */
#include "app/controller/system/annountcement_send_controller.h"

#include <string>
#include <vector>

#include "app/controller/handler_support.h"
#include "app/dto/system/annountcement.h"
#include "app/security/security.h"
#include "app/service/system/annountcement_send_service.h"
#include "app/service/system/annountcement_service.h"
#include "framework/dal/db.h"
#include "framework/response/response.h"

namespace kv::controller::system {

namespace {

using service::system::AnnouncementSendService;

AnnouncementSendService Service() { return AnnouncementSendService(dal::DB()); }

// The ids of the body's key, by the shapes the release reads; false (answered) when the body
// does not bind or names no id.
bool BodyIds(web::Context& c, const char* key, const char* refusal, std::vector<std::int64_t>& ids) {
  nlohmann::json body;
  if (!BindInto(c, body)) return false;
  // Indexing a body that is not an object by key would throw, so such a body, like one without the
  // key, gives a null value.
  nlohmann::json value = body.is_object() && body.contains(key) ? body[key] : nlohmann::json();
  ids = service::system::ParseIdsFromInterface(value);
  // Answered here, so a caller that gets false must only return; a second answer would follow
  // otherwise.
  if (ids.empty()) {
    Fail(c, refusal);
    return false;
  }
  return true;
}

}  // namespace

// Without a readable session the user id is 0, which no delivery carries.

void AnnouncementSendController::List(web::Context& c) {
  dto::system::AnnouncementSendListRequest req;
  if (!BindInto(c, req, BindFrom::Query)) return;
  auto page = Service().GetAnnouncementSendList(req, security::GetAuthUserId(c));
  response::NewSuccess().SetPageData(page.rows, page.total).Json(c);
}

void AnnouncementSendController::UpdateAnnouncementSendReadStatus(web::Context& c) {
  std::vector<std::int64_t> ids;
  // The read route takes its ids from "id", while the delete below takes them from "ids"; the keys
  // are part of what the client sends and are not interchangeable.
  if (!BodyIds(c, "id", "请选择要设置为已读的消息", ids)) return;
  try {
    // The name goes along with the id, unlike in the delete, which needs only the owner's id.
    Service().UpdateAnnouncementSendReadStatus(ids, security::GetAuthUserId(c),
                                               security::GetAuthUserName(c));
  } catch (const std::exception& e) {
    return Fail(c, e.what());
  }
  response::NewSuccess().Json(c);
}

void AnnouncementSendController::DeleteAnnouncementSend(web::Context& c) {
  std::vector<std::int64_t> ids;
  if (!BodyIds(c, "ids", "请选择要删除的消息", ids)) return;
  try {
    // The user id goes along with the ids, so the service can limit the delete to this user's own
    // deliveries.
    Service().DeleteAnnouncementSend(ids, security::GetAuthUserId(c));
  } catch (const std::exception& e) {
    return Fail(c, e.what());
  }
  response::NewSuccess().Json(c);
}

void AnnouncementSendController::GetUnreadCount(web::Context& c) {
  std::int64_t count = 0;
  try {
    // A database failure is answered as an error and not as a count of 0, which would look like an
    // empty inbox.
    count = Service().GetUnreadCount(security::GetAuthUserId(c));
  } catch (const dal::DbError& e) {
    return Fail(c, e.what());
  }
  response::NewSuccess().SetData("data", count).Json(c);
}

}  // namespace kv::controller::system
