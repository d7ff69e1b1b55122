#pragma once
// The operation log: one row per change that a handler made, written after the change
// committed.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::model::system {

// Kinds of change, as stored in business_type. The log pages show them as 其他, 新增, 修改,
// 删除, 授权, 导入, 强退 and 清空数据.
inline constexpr int BusinessTypeOther = 0;  // written by no handler
inline constexpr int BusinessTypeAdd = 1;
// Also password resets, status, settings and column display changes, notice release/revocation.
inline constexpr int BusinessTypeEdit = 2;
inline constexpr int BusinessTypeDelete = 3;
inline constexpr int BusinessTypeGrant = 4;  // roles to a user, users to or from a role
inline constexpr int BusinessTypeImport = 5;
inline constexpr int BusinessTypeForceLogout = 6;
inline constexpr int BusinessTypeClean = 7;  // log history clean-up, clearing all departments

struct SysOperLog {
  std::int64_t OperId = 0;
  std::string Title;  // what was done, naming the records
  int BusinessType = 0;
  std::string OperName;  // the operator's user name; empty when the session could not be read
  std::string OperIp;
  std::string OperLocation;
  std::string Status = "0";  // every row written is "0"
  datetime::Datetime OperTime;

  static constexpr std::string_view kTable = "sys_oper_log";
  static constexpr auto kFields =
      std::make_tuple(dal::Field{&SysOperLog::OperId, "oper_id", "operId", dal::kPrimaryKey | dal::kAuto},
                      dal::Field{&SysOperLog::Title, "title", "title"},
                      dal::Field{&SysOperLog::BusinessType, "business_type", "businessType"},
                      dal::Field{&SysOperLog::OperName, "oper_name", "operName"},
                      dal::Field{&SysOperLog::OperIp, "oper_ip", "operIp"},
                      dal::Field{&SysOperLog::OperLocation, "oper_location", "operLocation"},
                      dal::Field{&SysOperLog::Status, "status", "status"},
                      dal::Field{&SysOperLog::OperTime, "oper_time", "operTime"});
};

// Column widths of sys_oper_log in characters (db/schema.sql).
inline constexpr std::size_t kOperLogTitleChars = 2000;
inline constexpr std::size_t kOperLogNameChars = 128;
inline constexpr std::size_t kOperLogIpChars = 128;
inline constexpr std::size_t kOperLogLocationChars = 255;

}  // namespace kv::model::system
