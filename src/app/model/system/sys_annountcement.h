#pragma once
// A notice: drafted, released to every account or to named ones, revoked. Releasing writes one
// delivery per receiving account (sys_annountcement_send).

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::model::system {

// Targets and statuses, compared exactly ("all" in lower case is no target).
inline constexpr const char* NoticeTargetAll = "ALL";
inline constexpr const char* NoticeTargetUser = "USER";
inline constexpr const char* NoticeDraft = "0";
inline constexpr const char* NoticeReleased = "1";
inline constexpr const char* NoticeRevoked = "2";

struct SysAnnouncement {
  std::int64_t Id = 0;
  std::string Title;
  std::string MsgContent;
  std::string Sender;       // who released it; emptied by every update
  std::string Priority;     // "H", "M", "L"
  std::string MsgCategory;  // "1" announcement, "2" system message
  std::string MsgType;      // "ALL" or "USER"
  std::string SendStatus;   // "0" draft, "1" released, "2" revoked
  datetime::Datetime SendTime;
  datetime::Datetime CancelTime;
  std::string CreateBy;
  datetime::Datetime CreateTime;
  std::string UpdateBy;
  datetime::Datetime UpdateTime;
  std::string UserIds;  // for "USER": account names separated by commas

  using A = SysAnnouncement;
  static constexpr std::string_view kTable = "sys_annountcement";
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&A::Id, "id", "id", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&A::Title, "title", "title"},
      dal::Field{&A::MsgContent, "msg_content", "msgContent"},
      dal::Field{&A::Sender, "sender", "sender"}, dal::Field{&A::Priority, "priority", "priority"},
      dal::Field{&A::MsgCategory, "msg_category", "msgCategory"},
      dal::Field{&A::MsgType, "msg_type", "msgType"},
      dal::Field{&A::SendStatus, "send_status", "sendStatus"},
      dal::Field{&A::SendTime, "send_time", "sendTime"},
      dal::Field{&A::CancelTime, "cancel_time", "cancelTime"},
      dal::Field{&A::CreateBy, "create_by", ""}, dal::Field{&A::CreateTime, "create_time", ""},
      dal::Field{&A::UpdateBy, "update_by", ""}, dal::Field{&A::UpdateTime, "update_time", ""},
      dal::Field{&A::UserIds, "user_ids", "userIds"});
};

}  // namespace kv::model::system
