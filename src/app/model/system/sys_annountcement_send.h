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

struct SysAnnountcementSend {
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
      dal::Field{&SysAnnountcementSend::Id, "id", "id", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&SysAnnountcementSend::AnntId, "annt_id", "anntId"},
      dal::Field{&SysAnnountcementSend::UserId, "user_id", "userId"},
      dal::Field{&SysAnnountcementSend::ReadFlag, "read_flag", "readFlag"},
      dal::Field{&SysAnnountcementSend::ReadTime, "read_time", "readTime"},
      dal::Field{&SysAnnountcementSend::CreateBy, "create_by", "createBy"},
      dal::Field{&SysAnnountcementSend::CreateTime, "create_time", "createTime"},
      dal::Field{&SysAnnountcementSend::UpdateBy, "update_by", "updateBy"},
      dal::Field{&SysAnnountcementSend::UpdateTime, "update_time", "updateTime"});
};

}  // namespace kv::model::system
