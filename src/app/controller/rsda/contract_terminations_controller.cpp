/*
 * Serves the contract termination requests: listing, showing, applying, changing, approving,
 * rejecting, exporting and importing. Approve and reject share one function that differs only in
 * the status it sets and the log wording. Changes run in a RunChange lambda on the service, and
 * the log entry and success reply follow only when it returns true. The log names the person by
 * looking the contract up by id, since the requests are tied to a contract. Import reads a sheet
 * and hands it to the service, which reports the number of stored rows.
 */
#include "app/controller/rsda/contract_terminations_controller.h"

#include <string>
#include <vector>

#include "app/controller/handler_support.h"
#include "app/controller/rsda/contract_renewals_controller.h"
#include "app/model/system/sys_oper_log.h"
#include "app/service/rsda/contract_terminations_service.h"
#include "app/service/rsda/contracts_service.h"
#include "app/service/system/oper_log_writer.h"
#include "common/excel/exporter.h"
#include "framework/dal/db.h"
#include "framework/response/response.h"

namespace kv::controller::rsda {

namespace {

using service::rsda::ContractsService;
using service::rsda::ContractTerminationsService;
using service::rsda::PersonLabel;
namespace ds = dto::rsda;
namespace oper = model::system;

// Makes a separate lookup of the contract on a new service object, after the change it describes
// has gone through.
std::string LabelOfContract(std::int64_t id) {
  return PersonLabel(ContractsService(dal::DB()).GetContractsById(id));
}

void Decide(web::Context& c, bool approve) {
  ds::ApprovalContractsTerminationRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  // The route decides the status. It is set after binding so that a status in the request body
  // cannot replace it.
  req.Status = approve ? "approved" : "rejected";
  // The service's text is returned as it is, so a refused decision ends here and leaves no log
  // entry.
  if (!RunChange<ContractTerminationsService>(
          c, [&](ContractTerminationsService& s) { return s.ApprovalContractsTermination(req); }))
    return;
  std::string label = LabelOfContract(req.ContractId);
  // Only a rejection records the remarks, as its reason. Approving gives the label followed by
  // 审批劳动合同终止申请，结果：已批准.
  service::system::WriteOperLog(
      c,
      approve ? label + "审批劳动合同终止申请，结果：已批准"
              : "拒绝" + label + "的劳动合同终止申请，理由：" + req.Remarks,
      oper::BusinessTypeEdit);
  response::NewSuccess().Json(c);
}

}  // namespace

void ContractTerminationsController::ListContractsTermination(web::Context& c) {
  ds::ContractsTerminationListRequest req;
  if (!BindInto(c, req, BindFrom::Query)) return;
  auto page =
      ContractTerminationsService(dal::DB()).GetContractsTerminationList(dto::ForList, req);
  response::NewSuccess().SetPageData(page.rows, page.total).Json(c);
}

void ContractTerminationsController::GetContractsTermination(web::Context& c) {
  std::int64_t id = 0;
  // The parser is shared with the renewal routes, so both read the same query key and send the
  // same message for a bad id.
  if (!ReadLaborsId(c, &id)) return;
  auto row = ContractTerminationsService(dal::DB()).GetContractsTerminationByContractId(id);
  // A contract without a termination gives a success reply with null data.
  response::NewSuccess()
      .SetData("data", row ? nlohmann::json(*row) : nlohmann::json(nullptr))
      .Json(c);
}

void ContractTerminationsController::CreateContractsTermination(web::Context& c) {
  ds::CreateContractsTerminationRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  // The request goes to the batch method as a list of one. That call returns no refusal text, so
  // the lambda supplies the empty one.
  if (!RunChange<ContractTerminationsService>(c, [&](ContractTerminationsService& s) {
        s.BatchCreateContractsTermination({req});
        return std::string();
      }))
    return;
  service::system::WriteOperLog(
      c, LabelOfContract(req.ContractId) + "的合同终止申请，终止类型：" + req.TerminationType,
      oper::BusinessTypeAdd);
  response::NewSuccess().Json(c);
}

void ContractTerminationsController::UpdateContractsTermination(web::Context& c) {
  ds::UpdateContractsTerminationRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  // As with creating, the service call yields no text, so only RunChange's result tells whether to
  // go on.
  if (!RunChange<ContractTerminationsService>(c, [&](ContractTerminationsService& s) {
        s.UpdateContractsTermination(req);
        return std::string();
      }))
    return;
  service::system::WriteOperLog(c, "修改" + LabelOfContract(req.ContractId) + "的劳动合同终止申请记录",
                                oper::BusinessTypeEdit);
  response::NewSuccess().Json(c);
}

void ContractTerminationsController::ApproveContractsTermination(web::Context& c) {
  Decide(c, true);
}

void ContractTerminationsController::RejectContractsTermination(web::Context& c) {
  Decide(c, false);
}

void ContractTerminationsController::ExportTermination(web::Context& c) {
  ds::ContractsTerminationListRequest req;
  if (!BindInto(c, req)) return;
  // The template rows come from a static method, so that branch makes no service object and runs
  // no list query. Both branches give the same row type, which lets one exporter below serve both.
  std::vector<ds::ContractsTerminationListResponse> rows =
      req.IsTemplate
          ? ContractTerminationsService::TemplateRows()
          : ContractTerminationsService(dal::DB()).GetContractsTerminationList(dto::ForExport, req).rows;
  excel::ExportOptions o = excel::StandardExportStyle();
  // The template leaves out the review columns, which an applicant does not fill in. The red
  // headings are derived from the import row type, so they follow its required fields without a
  // second list to maintain.
  if (req.IsTemplate) {
    o.ExcludeFields = {"status", "approvedBy", "approvedDate"};
    o.RedFontFields = excel::RequiredFields<ds::ContractsTerminationImportRow>();
  }
  auto ex = excel::NewExcelExporter();
  ex.SetFileName(excel::ExportFileName("termination")).SetOptions(o).SetData(std::move(rows));
  ex.SetAutoHeadersFromStruct();
  // A successful export has already sent the file as the reply, so only an error text is answered
  // here.
  if (auto err = ex.ExportAndDownload(c); !err.empty()) Fail(c, err);
}

void ContractTerminationsController::ImportDataTerminations(web::Context& c) {
  excel::Sheet sheet;
  if (!ReadImportSheet(c, sheet)) return;
  std::int64_t n = 0;
  // The import reports a refusal as text and its row count through n, which is read only after the
  // text proves empty.
  std::string refused = ContractTerminationsService(dal::DB()).ImportTerminations(sheet, &n);
  if (!refused.empty()) return Fail(c, refused);
  service::system::WriteOperLog(c, "批量导入劳动合同终止申请，共 " + std::to_string(n) + " 条",
                                oper::BusinessTypeImport);
  response::NewSuccess().SetMsg("导入成功，共 " + std::to_string(n) + " 条数据").Json(c);
}

}  // namespace kv::controller::rsda
