#pragma once
// The user inbox: one row per delivery of a released notice to one account. Deleting users
// deletes their deliveries with them.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::model::system {

struct SysAnnouncementSend {
  std::int64_t Id = 0;
  std::int64_t AnntId = 0;
  std::int64_t UserId = 0;
  std::string ReadFlag;  // "0" unread, "1" read
  datetime::Datetime ReadTime;
  std::string CreateBy;  // who released the notice
  datetime::Datetime CreateTime;
  std::string UpdateBy;  // who last marked it read
  datetime::Datetime UpdateTime;

  static constexpr std::string_view kTable = "sys_annountcement_send";
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&SysAnnouncementSend::Id, "id", "id", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&SysAnnouncementSend::AnntId, "annt_id", "anntId"},
      dal::Field{&SysAnnouncementSend::UserId, "user_id", "userId"},
      dal::Field{&SysAnnouncementSend::ReadFlag, "read_flag", "readFlag"},
      dal::Field{&SysAnnouncementSend::ReadTime, "read_time", "readTime"},
      dal::Field{&SysAnnouncementSend::CreateBy, "create_by", "createBy"},
      dal::Field{&SysAnnouncementSend::CreateTime, "create_time", "createTime"},
      dal::Field{&SysAnnouncementSend::UpdateBy, "update_by", "updateBy"},
      dal::Field{&SysAnnouncementSend::UpdateTime, "update_time", "updateTime"});
};

}  // namespace kv::model::system
