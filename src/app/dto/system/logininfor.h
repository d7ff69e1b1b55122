/*
 * Ties the members of a login-log entry to their column names and JSON keys through one static
 * field table, with no entry id among them.
 */
#pragma once
// The values of one login-log entry as the writer receives them.

#include <string>
#include <tuple>

#include "framework/dal/record.h"
#include "framework/datetime/datetime.h"

namespace kv::dto::system {

struct SaveLogininforRequest {
  std::string UserName;
  std::string Ipaddr;
  std::string LoginLocation;
  std::string Browser;
  std::string Os;
  // The code as text; the export record carries a word for it, or the stored value itself.
  std::string Status;
  std::string Msg;
  // Kept as a time value, where the export record holds formatted text.
  datetime::Datetime LoginTime;

  // Column name first, then JSON key: LoginLocation is login_location in a row and loginLocation
  // in JSON. A new member needs its own entry here, or code that walks the table passes over it.
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&SaveLogininforRequest::UserName, "user_name", "userName"},
      dal::Field{&SaveLogininforRequest::Ipaddr, "ipaddr", "ipaddr"},
      dal::Field{&SaveLogininforRequest::LoginLocation, "login_location", "loginLocation"},
      dal::Field{&SaveLogininforRequest::Browser, "browser", "browser"},
      dal::Field{&SaveLogininforRequest::Os, "os", "os"},
      dal::Field{&SaveLogininforRequest::Status, "status", "status"},
      dal::Field{&SaveLogininforRequest::Msg, "msg", "msg"},
      dal::Field{&SaveLogininforRequest::LoginTime, "login_time", "loginTime"});
};

}  // namespace kv::dto::system
