#pragma once
// The labour-contract routes: list, detail, create, update, status refresh, delete, the
// attachments (list, delete, upload into the temporary picture folder), export and import.

#include "framework/web/context.h"

namespace kv::controller::rsda {

struct ContractsController {
  static void List(web::Context& c);
  static void Detail(web::Context& c);
  static void Create(web::Context& c);
  static void Update(web::Context& c);
  static void UpdateContractsStatus(web::Context& c);
  static void Remove(web::Context& c);
  static void GetContractAttachments(web::Context& c);
  static void DeleteContractAttachment(web::Context& c);
  static void UploadContractAttachment(web::Context& c);
  static void ImportData(web::Context& c);
  static void Export(web::Context& c);
};

}  // namespace kv::controller::rsda
