/*
 * Turns web requests about certificates, their pictures and their reviews into calls on a
 * certificate service, and the outcome into a JSON reply or a download. A handler reads its input,
 * stops at the first failure, and calls the service. Creating, updating, refreshing, removing and
 * importing certificates also write an operation log entry, once the service call has succeeded.
 * Service failures arrive either as a returned text or as an exception, so some handlers have to
 * check for both. No state is kept between requests: the service object is made anew inside the
 * handler.
 */
#include "app/controller/rsda/certificate_controller.h"

#include <charconv>
#include <string>
#include <vector>

#include "app/controller/handler_support.h"
#include "app/controller/picture_upload.h"
#include "app/model/system/sys_oper_log.h"
#include "app/service/rsda/certificate_service.h"
#include "app/service/system/column_display.h"
#include "app/service/system/oper_log_writer.h"
#include "common/excel/importer.h"
#include "common/utils/strconv.h"
#include "framework/response/response.h"

namespace kv::controller::rsda {

namespace {

namespace ms = model::system;
namespace dr = dto::rsda;
using service::rsda::NewCertificateService;
using service::system::WriteOperLog;

// "[bid_name]"
std::string Label(const std::string& bid, const std::string& name) {
  // Bid 001 and name 张三 give [001_张三].
  return "[" + bid + "_" + name + "]";
}

// A path id read whole as a decimal 64-bit integer; false for any other text.
bool StrictPathId(const web::Context& c, const char* name, std::int64_t* out) {
  std::string text = c.Param(name);
  // from_chars skips no spaces and takes no plus sign, but does accept a minus. For "12a" it
  // writes 12 and stops at the a, so the end test fails; callers must therefore ignore out when
  // the result is false. A number too large for 64 bits fails through ec.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The export widths by field key; every other column 15.
const service::system::ColumnWidths kWidths{
    {"currentStatus", 12}, {"cName", 22}, {"cLssuingDepart", 22}, {"remarks", 30}};

// The two sample rows of the import template.
std::vector<dr::CertificateListResponse> TemplateRows() {
  std::vector<dr::CertificateListResponse> rows(2);
  rows[0].Bid = "001";
  rows[0].Name = "张三";
  rows[0].CName = "软考中级证书";
  rows[0].CNumber = "rk0001";
  rows[0].CType = "职业资格证书";
  rows[0].CLssuingDepart = "国家人社部";
  rows[0].StartDate = datetime::Date(*datetime::TimePoint::Local(2026, 12, 10));
  rows[0].CurrentStatus = "有效";
  rows[0].Remarks = "这是一个测试";
  // This row fills just three fields, among them the two that Export marks red in the template;
  // the others keep their defaults.
  rows[1].Bid = "002";
  rows[1].Name = "李四";
  rows[1].CName = "电焊操作证书";
  return rows;
}

}  // namespace

void CertificateController::List(web::Context& c) {
  dr::CertificateListRequest req;
  if (!BindInto(c, req)) return;
  auto page = NewCertificateService().GetCertificateList(true, req);
  response::NewSuccess().SetPageData(page.rows, page.total).Json(c);
}

void CertificateController::Create(web::Context& c) {
  dr::CreateCertificateRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  auto svc = NewCertificateService();
  // The rules run before anything is stored and use the service's own DB handle. An empty refusal
  // means the request may go on.
  if (auto refusal = service::rsda::CertificateRules().Refusal(svc.DB, req); !refusal.empty())
    return Fail(c, refusal);
  std::int64_t id = 0;
  // CreateCertificate returns the new id, so a failure can reach this handler only as an
  // exception, whose text becomes the reply.
  try {
    id = svc.CreateCertificate(req);
  } catch (const std::exception& e) {
    return Fail(c, e.what());
  }
  WriteOperLog(c, "新增" + Label(req.Bid, svc.HolderName(req.Bid)) + "的证件，名称：" + req.CName,
               ms::BusinessTypeAdd);
  // Pictures come after the insert because they are attached by the id it returned.
  if (!req.FileList.empty()) {
    if (auto err = svc.HandleCertificatePictures(id, req.Bid, req.FileList); !err.empty())
      return Fail(c, err);
  }
  response::NewSuccess().Json(c);
}

void CertificateController::Detail(web::Context& c) {
  auto row = NewCertificateService().GetCertificateById(PathId(c, "infoId"));
  response::NewSuccess().SetData("data", row).Json(c);
}

void CertificateController::Update(web::Context& c) {
  dr::UpdateCertificateRequest req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  auto svc = NewCertificateService();
  // An update keeps the stored holder, so the person rule is left out.
  if (auto refusal = service::rsda::CertificateRules().Refusal(svc.DB, req, service::rules::kUpdate);
      !refusal.empty())
    return Fail(c, refusal);
  // UpdateCertificate fills this with the stored row. The log and the pictures below take the
  // holder from it, not from the request.
  model::rsda::Certificate stored;
  try {
    // Two failure paths meet here: a returned text for a refusal and an exception for the rest.
    // Both end the request before the log is written.
    if (auto refusal = svc.UpdateCertificate(req, &stored); !refusal.empty())
      return Fail(c, refusal);
  } catch (const std::exception& e) {
    return Fail(c, e.what());
  }
  // The holder is the stored one: an update never changes the number.
  WriteOperLog(c, "修改" + Label(stored.Bid, svc.HolderName(stored.Bid)) + "的证件资料",
               ms::BusinessTypeEdit);
  if (!req.FileList.empty()) {
    if (auto err = svc.HandleCertificatePictures(req.Id, stored.Bid, req.FileList); !err.empty())
      return Fail(c, err);
  }
  response::NewSuccess().Json(c);
}

void CertificateController::RefreshStatus(web::Context& c) {
  try {
    NewCertificateService().RefreshCertificateStatus();
  } catch (const std::exception& e) {
    return Fail(c, e.what());
  }
  // Reached only when the refresh did not throw, so a failed refresh leaves no log entry.
  WriteOperLog(c, "更新所有证件资料的状态", ms::BusinessTypeEdit);
  response::NewSuccess().Json(c);
}

void CertificateController::Remove(web::Context& c) {
  std::vector<std::int64_t> ids;
  std::string err;
  if (!utils::StringToIntSlice(c.Param("infoIds"), ",", &ids, &err)) return Fail(c, err);
  auto svc = NewCertificateService();
  std::string labels;
  // The labels are collected before the delete, because the rows supply the holders' numbers and
  // names for the log.
  for (std::int64_t id : ids) {
    auto row = svc.GetCertificateById(id);
    // An id of zero or less is taken as a row that was not found. It adds no label, though its id
    // still goes to DeleteCertificate. For ids 3 and 7 with 7 absent, the label text is that of 3
    // alone.
    if (row.Id <= 0) continue;
    if (!labels.empty()) labels += ", ";
    labels += Label(row.Bid, row.Name);
  }
  try {
    svc.DeleteCertificate(ids);
  } catch (const std::exception& e) {
    return Fail(c, e.what());
  }
  WriteOperLog(c, "删除" + labels + "的证件资料", ms::BusinessTypeDelete);
  response::NewSuccess().Json(c);
}

void CertificateController::Export(web::Context& c) {
  dr::CertificateListRequest req;
  if (!BindInto(c, req)) return;
  auto cols = service::system::LoadExportColumns("certificate", req.IsTemplate, kWidths);
  std::vector<dr::CertificateListResponse> rows;
  // The template takes its rows from memory and runs no certificate query; the bound filters
  // matter only in the other branch.
  if (req.IsTemplate) {
    rows = TemplateRows();
  } else {
    // The first argument is the one List passes as true. Here it turns false only when Selections
    // is exactly "all".
    rows = NewCertificateService().GetCertificateList(req.Selections != "all", req).rows;
  }
  excel::ExportOptions o = excel::StandardExportStyle();
  if (req.IsTemplate) o.RedFontFields = {"bid", "cName"};
  auto ex = service::system::ColumnDisplayExporter(cols, std::move(rows), "certificate",
                                                   std::move(o));
  // On success ExportAndDownload has already answered, so nothing may be sent after it; Fail runs
  // only for an error text.
  if (auto e = ex.ExportAndDownload(c); !e.empty()) Fail(c, e);
}

void CertificateController::ImportData(web::Context& c) {
  excel::Sheet sheet;
  if (!ReadImportSheet(c, sheet)) return;
  std::int64_t stored = 0;
  // The count comes back through stored and is used only when no refusal text was returned; the
  // log and the reply show the same number.
  std::string refused = NewCertificateService().ImportCertificates(sheet, &stored);
  if (!refused.empty()) return Fail(c, refused);
  WriteOperLog(c, "批量导入证件资料，共 " + std::to_string(stored) + " 条", ms::BusinessTypeImport);
  response::NewSuccess().SetMsg("导入成功，共 " + std::to_string(stored) + " 条数据").Json(c);
}

void CertificateController::UploadCertificatePicture(web::Context& c) { UploadTemporaryPicture(c); }

void CertificateController::GetCertificatePictures(web::Context& c) {
  try {
    // The reply is sent inside the try, where rows is in scope; an exception from the query is
    // answered by the catch instead.
    auto rows = NewCertificateService().GetCertificatePicturesByCertificateID(
        PathId(c, "certificateId"));
    response::NewSuccess().SetData("data", rows).Json(c);
  } catch (const std::exception& e) {
    Fail(c, e.what());
  }
}

void CertificateController::DeleteCertificatePicture(web::Context& c) {
  try {
    NewCertificateService().DeleteCertificatePictureByID(PathId(c, "id"));
  } catch (const std::exception& e) {
    return Fail(c, e.what());
  }
  response::NewSuccess().Json(c);
}

void CertificateReviewController::List(web::Context& c) {
  std::int64_t id = 0;
  // Unlike the PathId routes above, the review routes that take an id refuse malformed text such
  // as "12a" themselves, before a service is made.
  if (!StrictPathId(c, "cId", &id)) return Fail(c, "参数错误");
  try {
    auto rows = NewCertificateService().ListCertificateReview(id);
    response::NewSuccess().SetData("data", rows).Json(c);
  } catch (const std::exception& e) {
    Fail(c, e.what());
  }
}

void CertificateReviewController::Update(web::Context& c) {
  dr::CertificateReview req;
  if (!BindInto(c, req, BindFrom::Json)) return;
  // An update can fail by returned text or by exception, and both are answered with their own
  // message.
  try {
    if (auto err = NewCertificateService().UpdateCertificateReview(req); !err.empty())
      return Fail(c, err);
  } catch (const std::exception& e) {
    return Fail(c, e.what());
  }
  response::NewSuccess().Json(c);
}

void CertificateReviewController::Delete(web::Context& c) {
  std::int64_t id = 0;
  if (!StrictPathId(c, "id", &id)) return Fail(c, "参数错误");
  try {
    NewCertificateService().DelCertificateReview(id);
  } catch (const std::exception& e) {
    return Fail(c, e.what());
  }
  response::NewSuccess().Json(c);
}

}  // namespace kv::controller::rsda
