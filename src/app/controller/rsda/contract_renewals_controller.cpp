/*
 * Serves the contract renewal requests: it lists and shows renewals, takes in applications one at
 * a time or as a JSON list, records reviews and exports the list. Reads call the service directly,
 * while changes go through RunChange with a lambda that does the work on the service it is handed.
 * When RunChange returns false the handler ends at once, so the log entry and the success reply
 * are reached only after a change that went through. The strict contract id parser defined here is
 * also used by the termination handlers.
 */
#include "app/controller/rsda/contract_renewals_controller.h"

#include <charconv>
#include <string>
#include <vector>

#include "app/controller/handler_support.h"
#include "app/model/system/sys_oper_log.h"
#include "app/service/rsda/baseinfo_service.h"
#include "app/service/rsda/contract_renewals_service.h"
#include "app/service/system/oper_log_writer.h"
#include "common/excel/exporter.h"
#include "framework/dal/db.h"
#include "framework/response/response.h"

namespace kv::controller::rsda {

namespace {

using service::rsda::ContractRenewalsService;
namespace ds = dto::rsda;
namespace oper = model::system;

// "[bid_name]" of the person the request names.
std::string LabelOfBid(const std::string& bid) {
  return "[" + bid + "_" + service::rsda::NewBaseInfoService().GetBaseInfoByBid(bid).Name + "]";
}

// A zero date is written out as 0001-01-01, so the log text keeps both ends of the period even
// when one was not given.
std::string DayText(const datetime::Date& d) { return d.IsZero() ? "0001-01-01" : d.DateString(); }

// Binds a JSON list of applications; false when it does not bind (answered).
bool BindApplications(web::Context& c, std::vector<ds::SaveContractsRenewal>& out) {
  // The body is bound as raw JSON first, so its shape can be checked before the entries are
  // converted one by one.
  nlohmann::json body;
  if (!BindInto(c, body)) return false;
  try {
    // A single object instead of a list is refused here, and the message names the type received,
    // "object" in that case. An empty list passes and leaves out as it was.
    if (!body.is_array())
      throw dal::BindError("json: cannot unmarshal " + std::string(body.type_name()) +
                           " into a list of renewal applications");
    // Entries are appended as they convert. If the third one throws, out already holds the first
    // two, so a caller must drop the list when the result is false.
    for (const auto& item : body) {
      ds::SaveContractsRenewal a;
      dal::FromJson(item, a);
      out.push_back(std::move(a));
    }
  } catch (const std::exception& e) {
    Fail(c, e.what());
    return false;
  }
  return true;
}

}  // namespace

// Kept outside the unnamed namespace because the termination controller calls it too.
bool ReadLaborsId(web::Context& c, std::int64_t* id) {
  std::string text = c.Query("laborsId");
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *id);
  // The end test is what refuses "12x", where parsing stops at the x with 12 already written to
  // id. A value too large for 64 bits fails through ec, while a negative number passes. On false
  // the reply has been sent, so the caller just returns.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
    Fail(c, "无效的合同ID");
    return false;
  }
  return true;
}

void ContractRenewalsController::ListContractsRenewal(web::Context& c) {
  ds::ContractsRenewalListRequest req;
  if (!BindInto(c, req)) return;
  auto page = ContractRenewalsService(dal::DB()).GetContractsRenewalList(dto::ForList, req);
  response::NewSuccess().SetPageData(page.rows, page.total).Json(c);
}

void ContractRenewalsController::GetContractsRenewal(web::Context& c) {
  std::int64_t id = 0;
  if (!ReadLaborsId(c, &id)) return;
  auto row = ContractRenewalsService(dal::DB()).GetContractsRenewalByContractId(id);
  // A contract without a renewal is not an error: the reply is a success whose data is null. The
  // test on row must come before it is dereferenced.
  response::NewSuccess()
      .SetData("data", row ? nlohmann::json(*row) : nlohmann::json(nullptr))
      .Json(c);
}

void ContractRenewalsController::CreateContractsRenewal(web::Context& c) {
  ds::CreateContractsRenewalRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  // The single application is wrapped in a list of one, so it takes the same service path as the
  // batch route. The service call hands back no refusal text here, so the lambda returns an empty
  // one.
  if (!RunChange<ContractRenewalsService>(c, [&](ContractRenewalsService& s) {
        s.BatchCreateContractsRenewal({req});
        return std::string();
      }))
    return;
  // With a start of 2026-01-01 and no end date, the period reads 2026-01-01 ~ 0001-01-01.
  service::system::WriteOperLog(c,
                                LabelOfBid(req.Bid) + "的合同续签申请，新时间：" +
                                    DayText(req.StartDate) + " ~ " + DayText(req.EndDate),
                                oper::BusinessTypeAdd);
  response::NewSuccess().Json(c);
}

void ContractRenewalsController::BatchCreateContractsRenewal(web::Context& c) {
  std::vector<ds::SaveContractsRenewal> list;
  // A false result means BindApplications has dealt with the reply, and the partly filled list is
  // dropped.
  if (!BindApplications(c, list)) return;
  if (!RunChange<ContractRenewalsService>(c, [&](ContractRenewalsService& s) {
        s.BatchCreateContractsRenewal(list);
        return std::string();
      }))
    return;
  // The entry gives only the number of applications sent, not the persons they concern.
  service::system::WriteOperLog(c, "批量新增劳动合同续签，共" + std::to_string(list.size()) + "条",
                                oper::BusinessTypeAdd);
  response::NewSuccess().Json(c);
}

void ContractRenewalsController::UpdateContractsRenewal(web::Context& c) {
  ds::UpdateContractsRenewalRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  if (!RunChange<ContractRenewalsService>(c, [&](ContractRenewalsService& s) {
        s.UpdateContractsRenewal(req);
        return std::string();
      }))
    return;
  service::system::WriteOperLog(c, "修改" + LabelOfBid(req.Bid) + "的劳动合同续签申请记录",
                                oper::BusinessTypeEdit);
  response::NewSuccess().Json(c);
}

void ContractRenewalsController::ApprovalContractsRenewal(web::Context& c) {
  ds::ApprovalContractsRenewalRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  // Filled by the service during the approval, so the log text can be built only after RunChange
  // has returned.
  std::string person;
  // Here the service's own text is passed on, so a refused approval stops the handler through
  // RunChange's false result.
  if (!RunChange<ContractRenewalsService>(
          c, [&](ContractRenewalsService& s) { return s.ApprovalContractsRenewal(req, &person); }))
    return;
  service::system::WriteOperLog(c, person + "审核劳动合同续签，结果：" + req.Result,
                                oper::BusinessTypeEdit);
  response::NewSuccess().Json(c);
}

void ContractRenewalsController::BatchApprovalContractsRenewal(web::Context& c) {
  ds::BatchApprovalContractsRenewalRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  std::vector<std::string> labels;
  if (!RunChange<ContractRenewalsService>(c, [&](ContractRenewalsService& s) {
        return s.BatchApprovalContractsRenewal(req, &labels);
      }))
    return;
  // The service collected one text per label. Labels A and B give "A,B" in front of the fixed
  // wording, followed by the one result shared by the whole batch.
  service::system::WriteOperLog(
      c, JoinTexts(labels, ",") + "批量审核劳动合同续签，结果：" + req.Result,
      oper::BusinessTypeEdit);
  response::NewSuccess().Json(c);
}

void ContractRenewalsController::ExportRenewal(web::Context& c) {
  ds::ContractsRenewalListRequest req;
  if (!BindInto(c, req)) return;
  auto rows = ContractRenewalsService(dal::DB()).GetContractsRenewalList(dto::ForExport, req).rows;
  // No column list is set here: the headings are taken from the row type.
  auto ex = excel::NewExcelExporter();
  ex.SetFileName(excel::ExportFileName("renewal"))
      .SetOptions(excel::StandardExportStyle())
      .SetData(std::move(rows));
  ex.SetAutoHeadersFromStruct();
  if (auto err = ex.ExportAndDownload(c); !err.empty()) Fail(c, err);
}

}  // namespace kv::controller::rsda
