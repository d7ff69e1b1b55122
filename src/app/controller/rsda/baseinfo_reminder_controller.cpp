// The reminder panel, the four reminder lists and their workbooks, and the reminder windows.

#include <memory>
#include <string>

#include "app/controller/handler_support.h"
#include "app/controller/rsda/baseinfo_controller.h"
#include "app/service/rsda/baseinfo_service.h"
#include "app/service/rsda/reminder_workbook.h"
#include "framework/response/response.h"

namespace kv::controller::rsda {

namespace {

using service::rsda::BaseInfoService;
using dto::rsda::ReminderListRequest;
using dto::rsda::ReminderPage;

// Every qualifying row goes into a workbook, up to this many.
constexpr std::int64_t kExportRows = 99999;

// Pointer to a non-const BaseInfoService method that takes the request and a moment and returns a
// page of Item. Both templates below deduce Item from the method they are given, so a new list
// must match this signature exactly.
template <typename Item>
using ListService = ReminderPage<Item> (BaseInfoService::*)(const ReminderListRequest&,
                                                             const datetime::TimePoint&);

// Answers one page of a reminder list. The service method is a parameter, so binding and reply are
// written once for the four lists.
template <typename Item>
void AnswerReminderList(web::Context& c, ListService<Item> list) {
  ReminderListRequest req;
  if (!BindInto(c, req, BindFrom::Query)) return;
  // The parentheses are required: a call binds tighter than .*, so without them the pointer itself
  // would be called. The temporary service lives until the end of the statement, long enough for
  // the call.
  auto page = (BaseInfoService(dal::DB()).*list)(req, datetime::ClockNow());
  response::NewSuccess().SetPageData(page.rows, page.total).Json(c);
}

// The list's every row (the page sent is ignored) as a workbook named prefix_<ms>.xlsx.
template <typename Item>
void AnswerReminderWorkbook(web::Context& c, ListService<Item> list, const char* prefix) {
  ReminderListRequest req;
  if (!BindInto(c, req)) return;
  // Both values must be set after BindInto, which could otherwise put the caller's paging back.
  req.PageNum = 1;
  req.PageSize = kExportRows;
  // One clock reading both selects the rows and names the file, so the two agree on the moment.
  const datetime::TimePoint now = datetime::ClockNow();
  auto page = (BaseInfoService(dal::DB()).*list)(req, now);
  // With no rows the reply is a failure message, and no workbook is built.
  if (page.rows.empty()) return Fail(c, "暂无数据可导出");
  excel::XlsxFile file;
  // An empty text means success, here and for ReadAll below; other text is sent behind the failure
  // prefix.
  if (std::string e = service::rsda::WriteReminderWorkbook(service::rsda::ReminderSheetOf(page.rows), file);
      !e.empty())
    return Fail(c, "导出失败: " + e);
  std::string bytes;
  if (std::string e = file.ReadAll(bytes); !e.empty()) return Fail(c, "导出失败: " + e);
  c.Data(200, "application/octet-stream", std::move(bytes));
  // For the prefix labor_reminders_ and 1700000000000 ms the name is
  // labor_reminders_1700000000000.xlsx.
  c.SetHeader("Content-Disposition", "attachment; filename=\"" + std::string(prefix) +
                                         std::to_string(now.UnixMilli()) + ".xlsx\"");
}

}  // namespace

void BaseInfoController::GetDashboardReminders(web::Context& c) {
  auto panel = BaseInfoService(dal::DB()).GetDashboardReminders(datetime::ClockNow());
  response::NewSuccess().SetData("data", panel).Json(c);
}

void BaseInfoController::GetBirthdayRemindersList(web::Context& c) {
  AnswerReminderList(c, &BaseInfoService::GetBirthdayRemindersList);
}
void BaseInfoController::GetLaborRemindersList(web::Context& c) {
  AnswerReminderList(c, &BaseInfoService::GetLaborRemindersList);
}
void BaseInfoController::GetReviewRemindersList(web::Context& c) {
  AnswerReminderList(c, &BaseInfoService::GetReviewRemindersList);
}
void BaseInfoController::GetLeaveRemindersList(web::Context& c) {
  AnswerReminderList(c, &BaseInfoService::GetLeaveRemindersList);
}

// Passing the same service method as the list route keeps the workbook's selection rules equal to
// the list's.
void BaseInfoController::ExportBirthdayReminders(web::Context& c) {
  AnswerReminderWorkbook(c, &BaseInfoService::GetBirthdayRemindersList, "birthday_reminders_");
}
void BaseInfoController::ExportLaborReminders(web::Context& c) {
  AnswerReminderWorkbook(c, &BaseInfoService::GetLaborRemindersList, "labor_reminders_");
}
void BaseInfoController::ExportReviewReminders(web::Context& c) {
  AnswerReminderWorkbook(c, &BaseInfoService::GetReviewRemindersList, "review_reminders_");
}
void BaseInfoController::ExportLeaveReminders(web::Context& c) {
  AnswerReminderWorkbook(c, &BaseInfoService::GetLeaveRemindersList, "leave_reminders_");
}

void BaseInfoController::GetReminderDays(web::Context& c) {
  const std::string type = c.Query("type");
  if (type.empty()) return Fail(c, "缺少type参数");
  std::int64_t days = 0;
  // The number comes back through days and the error as the return value, so days is sent only
  // once the text proves empty.
  if (std::string e = BaseInfoService(dal::DB()).GetReminderDays(type, days); !e.empty())
    return Fail(c, e);
  response::NewSuccess().SetData("type", type).SetData("days", days).Json(c);
}

void BaseInfoController::SetReminderDays(web::Context& c) {
  dto::rsda::SetReminderDaysRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  if (std::string e = BaseInfoService(dal::DB()).SetReminderDays(req.Type, req.Days); !e.empty())
    return Fail(c, e);
  response::NewSuccess().SetMsg("设置成功").Json(c);
}

}  // namespace kv::controller::rsda
