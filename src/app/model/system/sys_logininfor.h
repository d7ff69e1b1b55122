#pragma once
// The login log: one row per sign-in attempt and per sign-out. The JSON keys are those of the
// log's list rows.

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::model::system {

struct SysLogininfor {
  std::int64_t InfoId = 0;
  std::string UserName;
  std::string Ipaddr;
  std::string LoginLocation;
  std::string Browser;
  std::string Os;
  std::string Status;  // "0" success, "1" failure
  std::string Msg;
  datetime::Datetime LoginTime;

  static constexpr std::string_view kTable = "sys_logininfor";
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&SysLogininfor::InfoId, "info_id", "infoId", dal::kPrimaryKey | dal::kAuto},
      dal::Field{&SysLogininfor::UserName, "user_name", "userName"},
      dal::Field{&SysLogininfor::Ipaddr, "ipaddr", "ipaddr"},
      dal::Field{&SysLogininfor::LoginLocation, "login_location", "loginLocation"},
      dal::Field{&SysLogininfor::Browser, "browser", "browser"}, dal::Field{&SysLogininfor::Os, "os", "os"},
      dal::Field{&SysLogininfor::Status, "status", "status"}, dal::Field{&SysLogininfor::Msg, "msg", "msg"},
      dal::Field{&SysLogininfor::LoginTime, "login_time", "loginTime"});
};

}  // namespace kv::model::system
