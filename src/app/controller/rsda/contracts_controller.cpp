/*
 * Turns labour-contract requests into calls on ContractsService and answers in JSON or, for the
 * export, as a workbook. A handler returns at once when its input does not bind, because BindInto
 * has then already answered. Changes to contract rows run inside RunChange, whose callback returns
 * an empty string for success or the text of a refusal. The operation log and any file work come
 * after RunChange has returned true, so a refused change leaves no log row and moves or removes no
 * file.
 */
#include "app/controller/rsda/contracts_controller.h"

#include <string>
#include <vector>

#include "app/controller/handler_support.h"
#include "app/model/system/sys_oper_log.h"
#include "app/service/rsda/contracts_service.h"
#include "app/service/system/column_display.h"
#include "app/service/system/oper_log_writer.h"
#include "common/excel/exporter.h"
#include "common/upload/stored_file.h"
#include "common/upload/temp_files.h"
#include "common/utils/strconv.h"
#include "framework/dal/db.h"
#include "framework/response/response.h"
#include "platform/console_log.h"

namespace kv::controller::rsda {

namespace {

using service::rsda::ContractsService;
using service::rsda::PersonLabel;
namespace ds = dto::rsda;
namespace oper = model::system;

// Moves the listed files into the contract's attachments; "" or the folder's failure.
std::string HandleContractAttachments(std::int64_t contractId,
                                      const std::vector<upload::FileListItem>& files) {
  // MoveFileList does the moving and calls `record` with a path, so that the attachment row gets a
  // path string and not the client's list item.
  upload::MoveOptions o;
  o.folder = "labor";
  // The callback reports by its return value: an empty string when the row was stored, the
  // database's text when it was not. Catching DbError here keeps the exception from passing
  // through MoveFileList.
  o.record = [contractId](const std::string& path) {
    try {
      ContractsService(dal::DB()).CreateContractAttachment(contractId, path);
    } catch (const dal::DbError& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  return upload::MoveFileList(files, o).error;
}

}  // namespace

void ContractsController::List(web::Context& c) {
  ds::ContractsListRequest req;
  if (!BindInto(c, req, BindFrom::Query)) return;
  auto page = ContractsService(dal::DB()).GetContractsList(dto::ForList, req);
  response::NewSuccess().SetPageData(page.rows, page.total).Json(c);
}

void ContractsController::Detail(web::Context& c) {
  auto contract = ContractsService(dal::DB()).GetContractsById(PathId(c, "infoId"));
  response::NewSuccess().SetData("data", contract).Json(c);
}

void ContractsController::Create(web::Context& c) {
  ds::CreateContractsRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  std::int64_t id = 0;
  // The service hands the new contract's id back through `&id`; the read-back and the attachments
  // below both need it.
  if (!RunChange<ContractsService>(
          c, [&](ContractsService& s) { return s.CreateContracts(req, &id); }))
    return;
  // Read back from the database because the log title takes the person's label and the contract
  // number from the stored row and not from the request.
  auto stored = ContractsService(dal::DB()).GetContractsById(id);
  service::system::WriteOperLog(
      c, "新增" + PersonLabel(stored) + "的劳动合同，编号：" + stored.ContractNumber,
      oper::BusinessTypeAdd);
  // The attachment rows refer to the contract's id, so this step cannot come before the insert. A
  // failure's text is answered in place of success.
  if (!req.FileList.empty()) {
    if (auto err = HandleContractAttachments(id, req.FileList); !err.empty()) return Fail(c, err);
  }
  response::NewSuccess().Json(c);
}

void ContractsController::Update(web::Context& c) {
  ds::UpdateContractsRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  if (!RunChange<ContractsService>(c, [&](ContractsService& s) { return s.UpdateContracts(req); }))
    return;
  // The label comes from the row after the update, so the log names the person the contract now
  // belongs to.
  auto stored = ContractsService(dal::DB()).GetContractsById(req.Id);
  service::system::WriteOperLog(c, "修改" + PersonLabel(stored) + "的劳动合同",
                                oper::BusinessTypeEdit);
  // An empty list skips the move, so an edit of the plain fields needs no files in the body.
  if (!req.FileList.empty()) {
    if (auto err = HandleContractAttachments(req.Id, req.FileList); !err.empty())
      return Fail(c, err);
  }
  response::NewSuccess().Json(c);
}

void ContractsController::UpdateContractsStatus(web::Context& c) {
  ds::UpdateContractsStatusRequest req;
  if (!BindInto(c, req)) return;
  // The service gets nothing from the request, neither ids nor a filter, which is why the log
  // title speaks of all contracts and names no person.
  if (!RunChange<ContractsService>(c,
                                   [&](ContractsService& s) { return s.UpdateContractsStatus(); }))
    return;
  service::system::WriteOperLog(c, "更新所有合同的状态", oper::BusinessTypeEdit);
  response::NewSuccess().SetMsg("状态更新成功").Json(c);
}

// Works in a fixed order: read the labels, delete the rows, remove the files, write the log. The
// labels must be read first, since a deleted contract can no longer be looked up for its person.
void ContractsController::Remove(web::Context& c) {
  std::vector<std::int64_t> ids;
  std::string error;
  if (!utils::StringToIntSlice(c.Param("infoIds"), ",", &ids, &error)) return Fail(c, error);
  std::vector<std::string> labels;
  {
    ContractsService s(dal::DB());
    for (std::int64_t id : ids) {
      auto contract = s.GetContractsById(id);
      // A contract that does not exist comes back with Id 0 and gives no label, though its id
      // stays in the list passed to the delete. With ids 3,5,9 and no contract 5, the log names
      // the persons of 3 and 9, joined by ", ".
      if (contract.Id != 0) labels.push_back(PersonLabel(contract));
    }
  }
  std::vector<std::string> files;
  if (!RunChange<ContractsService>(c, [&](ContractsService& s) {
        // DeleteContracts fills `files` with the stored paths, which would be out of reach once
        // the rows are gone.
        s.DeleteContracts(ids, &files);
        return std::string();
      })) {
    return;
  }
  // Files go only after the change succeeded; a refused delete returns above and leaves them on
  // disk for the rows that still point to them.
  for (const auto& path : files) upload::RemoveStoredFile(path);
  service::system::WriteOperLog(c, "删除" + JoinTexts(labels, ", ") + "的劳动合同记录",
                                oper::BusinessTypeDelete);
  response::NewSuccess().Json(c);
}

void ContractsController::GetContractAttachments(web::Context& c) {
  try {
    auto rows =
        ContractsService(dal::DB()).GetContractAttachmentsByContractId(PathId(c, "contractId"));
    response::NewSuccess().SetData("data", rows).Json(c);
  } catch (const dal::DbError& e) {
    Fail(c, e.what());
  }
}

void ContractsController::DeleteContractAttachment(web::Context& c) {
  std::string path;
  // The lookup and the delete share one callback, so an unknown id is refused with a message
  // before anything is deleted. The path is carried out through the captured `path`, because the
  // file is removed only after the change has succeeded.
  if (!RunChange<ContractsService>(c, [&](ContractsService& s) {
        auto row = s.GetContractAttachmentById(PathId(c, "id"));
        if (!row) return std::string("附件不存在");
        s.DeleteContractAttachmentById(row->ID);
        path = row->FilePath;
        return std::string();
      })) {
    return;
  }
  // A row without a path has no file to remove. A failed removal is printed to the console and the
  // request still succeeds, since the attachment row is already gone.
  if (!path.empty()) {
    if (auto err = upload::RemoveStoredFile(path); !err.empty())
      console::Printf("--删除附件文件失败: %s", err.c_str());
  }
  response::NewSuccess().Json(c);
}

void ContractsController::UploadContractAttachment(web::Context& c) {
  const auto* file = c.FormFile("file");
  if (!file) return Fail(c, web::kErrNoSuchFile);
  // Only a temporary file is made here and no contract row is written; the client gets the file's
  // url in the answer.
  upload::TempUpload up = upload::SaveTemporary(file->filename, *file);
  if (!up.error.empty()) return Fail(c, up.error);
  response::NewSuccess().SetData("url", up.url).Json(c);
}

void ContractsController::Export(web::Context& c) {
  ds::ContractsListRequest req;
  if (!BindInto(c, req)) return;
  static const service::system::ColumnWidths kWidths{
      {"signDate", 15},     {"effectiveDate", 15}, {"expiryDate", 15}, {"department", 25},
      {"specialTerms", 25}, {"salary", 12},        {"status", 12}};
  // The last argument names the columns kept out of the import template, here the status.
  auto columns =
      service::system::LoadExportColumns("contracts", req.IsTemplate, kWidths, {"status"});
  // The template is filled from fixed rows without asking the database; a real export runs the
  // list query with the same filter as the list page, but in export mode.
  std::vector<ds::ContractsListResponse> rows =
      req.IsTemplate ? ContractsService::TemplateRows()
                     : ContractsService(dal::DB()).GetContractsList(dto::ForExport, req).rows;
  excel::ExportOptions o = excel::StandardExportStyle();
  // The red headings come from the required fields of ContractsImportRow, the import's own row
  // type, so a field made required there is marked in the template too.
  if (req.IsTemplate) o.RedFontFields = excel::RequiredFields<ds::ContractsImportRow>();
  auto ex =
      service::system::ColumnDisplayExporter(columns, std::move(rows), "contract", std::move(o));
  // On success the workbook itself is the answer, so only a failure is answered here.
  if (auto err = ex.ExportAndDownload(c); !err.empty()) Fail(c, err);
}

void ContractsController::ImportData(web::Context& c) {
  excel::Sheet sheet;
  if (!ReadImportSheet(c, sheet)) return;
  std::int64_t n = 0;
  // A non-empty result is the reason the import was refused, and it ends the request before the
  // log. Otherwise `n` holds the number of rows: with 12 rows both the log and the answer say 12.
  std::string refused = ContractsService(dal::DB()).ImportContracts(sheet, &n);
  if (!refused.empty()) return Fail(c, refused);
  service::system::WriteOperLog(c, "批量导入劳动合同，共 " + std::to_string(n) + " 条",
                                oper::BusinessTypeImport);
  response::NewSuccess().SetMsg("导入成功，共 " + std::to_string(n) + " 条数据").Json(c);
}

}  // namespace kv::controller::rsda
