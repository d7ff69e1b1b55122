#pragma once
// Request and reply records of the login-log and operation-log administration. The list rows
// take their fields from the log records; the export rows carry the words and texts that the
// workbook shows, with its column titles and widths.

#include <cstdint>
#include <string>
#include <tuple>

#include "app/dto/page_request.h"
#include "app/model/system/sys_logininfor.h"
#include "app/model/system/sys_oper_log.h"
#include "framework/dal/record.h"

namespace kv::dto::system {

// The ordering fields of both log lists; OrderRule ("ASC" or "DESC") is not bound, the handler
// fills it from IsAsc.
#define KV_LOG_ORDER_FIELDS(Rec)                                     \
  ::kv::dal::Field{&Rec::OrderByColumn, "", "orderByColumn"},        \
      ::kv::dal::Field{&Rec::IsAsc, "", "isAsc"}

struct LogininforListRequest {
  std::int64_t PageNum = 0;
  std::int64_t PageSize = 0;
  std::string Selections;
  std::string Ipaddr;
  std::string UserName;
  std::string Status;
  std::string LoginTimeBegin;
  std::string LoginTimeEnd;
  std::string OrderByColumn;
  std::string IsAsc;
  std::string OrderRule;  // not bound

  static constexpr auto kFields = std::make_tuple(
      KV_PAGE_FIELDS(LogininforListRequest), dal::Field{&LogininforListRequest::Ipaddr, "", "ipaddr"},
      dal::Field{&LogininforListRequest::UserName, "", "userName"},
      dal::Field{&LogininforListRequest::Status, "", "status"},
      dal::Field{&LogininforListRequest::LoginTimeBegin, "", "loginTimeBegin"},
      dal::Field{&LogininforListRequest::LoginTimeEnd, "", "loginTimeEnd"},
      KV_LOG_ORDER_FIELDS(LogininforListRequest));
};

struct LogininforListResponse : model::system::SysLogininfor {
  using R = model::system::SysLogininfor;
  static constexpr auto kFields = dal::Pick(R::kFields, &R::InfoId, &R::UserName, &R::Ipaddr,
                                            &R::LoginLocation, &R::Browser, &R::Os, &R::Status,
                                            &R::Msg, &R::LoginTime);
};

// Its own record rather than the list row: the sheet has its own titles and widths, and shows
// the operating system before the browser.
struct LogininforExportResponse {
  std::int64_t InfoId = 0;
  std::string UserName;
  std::string Ipaddr;
  std::string LoginLocation;
  std::string Os;
  std::string Browser;
  std::string Status;  // "成功", "失败", or the stored value
  std::string Msg;
  std::string LoginTime;  // yyyy-MM-dd HH:mm:ss

  using E = LogininforExportResponse;
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&E::InfoId, "", "infoId", 0, "访问编号", 14},
      dal::Field{&E::UserName, "", "userName", 0, "操作用户", 14},
      dal::Field{&E::Ipaddr, "", "ipaddr", 0, "操作 IP", 20},
      dal::Field{&E::LoginLocation, "", "loginLocation", 0, "操作地点", 15},
      dal::Field{&E::Os, "", "os", 0, "操作系统", 15},
      dal::Field{&E::Browser, "", "browser", 0, "浏览器", 15},
      dal::Field{&E::Status, "", "status", 0, "状态", 12},
      dal::Field{&E::Msg, "", "msg", 0, "描述", 15},
      dal::Field{&E::LoginTime, "", "loginTime", 0, "访问时间", 22});
};

struct OperLogListRequest {
  std::int64_t PageNum = 0;
  std::int64_t PageSize = 0;
  std::string Selections;
  std::string OperLocation;
  std::string Title;
  std::string OperName;
  std::string BusinessType;
  std::string Status;
  std::string OperTimeBegin;
  std::string OperTimeEnd;
  std::string OrderByColumn;
  std::string IsAsc;
  std::string OrderRule;  // not bound

  using Q = OperLogListRequest;
  static constexpr auto kFields = std::make_tuple(
      KV_PAGE_FIELDS(OperLogListRequest), dal::Field{&Q::OperLocation, "", "operLocation"},
      dal::Field{&Q::Title, "", "title"}, dal::Field{&Q::OperName, "", "operName"},
      dal::Field{&Q::BusinessType, "", "businessType"}, dal::Field{&Q::Status, "", "status"},
      dal::Field{&Q::OperTimeBegin, "", "operTimeBegin"},
      dal::Field{&Q::OperTimeEnd, "", "operTimeEnd"}, KV_LOG_ORDER_FIELDS(OperLogListRequest));
};

// The list sends the status as a number (the stored text read as one).
struct OperLogListResponse : model::system::SysOperLog {
  using R = model::system::SysOperLog;
  std::int64_t StatusValue = 0;

  static constexpr auto kFields = std::tuple_cat(
      dal::Pick(R::kFields, &R::OperId, &R::Title, &R::BusinessType, &R::OperName, &R::OperIp,
                &R::OperLocation),
      std::make_tuple(dal::Field{&OperLogListResponse::StatusValue, "status", "status"}),
      dal::Pick(R::kFields, &R::OperTime));
};

struct OperLogExportResponse {
  std::int64_t OperId = 0;
  std::string Title;
  std::string BusinessType;  // the word of the type
  std::string OperName;
  std::string OperIp;
  std::string OperLocation;
  std::string Status;    // "正常", "失败", "未知"
  std::string OperTime;  // yyyy-MM-dd HH:mm:ss

  using E = OperLogExportResponse;
  static constexpr auto kFields = std::make_tuple(
      dal::Field{&E::OperId, "", "operId", 0, "日志序号", 14},
      dal::Field{&E::Title, "", "title", 0, "日志内容", 30},
      dal::Field{&E::BusinessType, "", "businessType", 0, "操作类型", 12},
      dal::Field{&E::OperName, "", "operName", 0, "操作人员", 15},
      dal::Field{&E::OperIp, "", "operIp", 0, "操作IP", 20},
      dal::Field{&E::OperLocation, "", "operLocation", 0, "操作地点", 15},
      dal::Field{&E::Status, "", "status", 0, "操作状态", 12},
      dal::Field{&E::OperTime, "", "operTime", 0, "操作时间", 22});
};

#undef KV_LOG_ORDER_FIELDS

}  // namespace kv::dto::system
