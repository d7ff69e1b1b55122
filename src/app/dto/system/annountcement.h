#pragma once
// Request and reply records of the notices and of the signed-in user's inbox, taken from the
// notice and delivery records.

#include <cstdint>
#include <string>
#include <tuple>

#include "app/dto/page_request.h"
#include "app/model/system/sys_annountcement.h"
#include "app/model/system/sys_annountcement_send.h"
#include "framework/dal/record.h"

namespace kv::dto::system {

using model::system::SysAnnouncement;
using model::system::SysAnnouncementSend;

// Query of the list, form fields (or JSON) of the export.
struct AnnouncementListRequest {
  std::int64_t PageNum = 0;
  std::int64_t PageSize = 0;
  std::string Selections;
  std::string Title;
  std::string MsgCategory;
  std::string Sender;
  std::string Priority;
  std::string SendStatus;
  std::string SendTimeBegin;
  std::string SendTimeEnd;

  using Q = AnnouncementListRequest;
  static constexpr auto kFields = std::make_tuple(
      KV_PAGE_FIELDS(AnnouncementListRequest), dal::Field{&Q::Title, "", "title"},
      dal::Field{&Q::MsgCategory, "", "msgCategory"}, dal::Field{&Q::Sender, "", "sender"},
      dal::Field{&Q::Priority, "", "priority"}, dal::Field{&Q::SendStatus, "", "sendStatus"},
      dal::Field{&Q::SendTimeBegin, "", "sendTimeBegin"},
      dal::Field{&Q::SendTimeEnd, "", "sendTimeEnd"});
};

// A row of the list, and the detail.
struct AnnouncementListResponse : SysAnnouncement {
  using A = SysAnnouncement;
  static constexpr auto kFields =
      dal::Pick(A::kFields, &A::Id, &A::Title, &A::MsgContent, &A::Sender, &A::Priority,
                &A::MsgCategory, &A::MsgType, &A::SendStatus, &A::SendTime, &A::CancelTime,
                &A::UserIds);
};
using AnnouncementDetailResponse = AnnouncementListResponse;

struct CreateAnnouncementRequest : SysAnnouncement {
  using A = SysAnnouncement;
  static constexpr auto kFields = dal::JsonOnly(dal::Pick(
      A::kFields, &A::Title, &A::MsgContent, &A::Priority, &A::MsgCategory, &A::MsgType, &A::UserIds));
};

struct UpdateAnnouncementRequest : SysAnnouncement {
  using A = SysAnnouncement;
  static constexpr auto kFields =
      dal::JsonOnly(dal::Pick(A::kFields, &A::Id, &A::Title, &A::MsgContent, &A::Priority,
                              &A::MsgCategory, &A::MsgType, &A::UserIds));
};

// What a handler hands to the create or update step.
struct SaveAnnouncement : SysAnnouncement {
  using A = SysAnnouncement;
  static constexpr auto kFields =
      dal::Pick(A::kFields, &A::Id, &A::Title, &A::MsgContent, &A::Sender, &A::Priority,
                &A::MsgType, &A::MsgCategory, &A::SendStatus, &A::SendTime, &A::CancelTime,
                &A::CreateBy, &A::UpdateBy, &A::UserIds);
};

// The revocation's id, from a JSON body or from the query or form fields.
struct RevokeAnnouncementRequest {
  std::int64_t Id = 0;

  static constexpr auto kFields =
      std::make_tuple(dal::Field{&RevokeAnnouncementRequest::Id, "", "id", dal::kBindRequired});
};

// One exported notice: the labels of the codes, the times as text ("" when not set).
struct AnnouncementExportResponse {
  std::string Title;
  std::string MsgContent;
  std::string MsgCategory;
  std::string Sender;
  std::string Priority;
  std::string MsgType;
  std::string SendStatus;
  std::string SendTime;
  std::string CancelTime;
  std::string UserIds;

  using E = AnnouncementExportResponse;
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&E::Title, "", "title", 0, "公告标题", 25},
      dal::Field{&E::MsgContent, "", "msgContent", 0, "消息内容", 30},
      dal::Field{&E::MsgCategory, "", "msgCategory", 0, "消息类型", 12},
      dal::Field{&E::Sender, "", "sender", 0, "发布人", 14},
      dal::Field{&E::Priority, "", "priority", 0, "优先级", 12},
      dal::Field{&E::MsgType, "", "msgType", 0, "通告对象", 12},
      dal::Field{&E::SendStatus, "", "sendStatus", 0, "发布状态", 12},
      dal::Field{&E::SendTime, "", "sendTime", 0, "发布时间", 22},
      dal::Field{&E::CancelTime, "", "cancelTime", 0, "撤销时间", 22},
      dal::Field{&E::UserIds, "", "userIds", 0, "发布指定的用户", 20});
};

// Query of the inbox list.
struct AnnouncementSendListRequest {
  std::int64_t PageNum = 0;
  std::int64_t PageSize = 0;
  std::string Selections;
  std::string Title;
  std::string ReadFlag;

  using Q = AnnouncementSendListRequest;
  static constexpr auto kFields =
      std::make_tuple(KV_PAGE_FIELDS(AnnouncementSendListRequest),
                      dal::Field{&Q::Title, "", "title"}, dal::Field{&Q::ReadFlag, "", "readFlag"});
};

// One delivery of the inbox with its notice's text.
struct AnnouncementSendListResponse : SysAnnouncementSend, SysAnnouncement {
  using S = SysAnnouncementSend;
  using A = SysAnnouncement;
  static constexpr auto kFields = std::tuple_cat(
      dal::Pick(S::kFields, &S::Id, &S::AnntId),
      dal::Pick(A::kFields, &A::Title, &A::MsgContent, &A::MsgCategory, &A::Sender, &A::SendTime,
                &A::Priority),
      dal::Pick(S::kFields, &S::ReadFlag));
};

}  // namespace kv::dto::system
