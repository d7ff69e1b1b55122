#pragma once
// The request handlers of a record kind; RegisterRecordKind binds its seven routes to these.
// The definitions are in record_kind_controller_impl.h, instantiated once per kind in the
// kind's own source.

#include "framework/web/context.h"

namespace kv::controller::rsda {

template <typename K>
struct RecordKindController {
  // GET list: rows and total of the filter in the query.
  static void List(web::Context& c);
  // POST add<Kind>: one new record.
  static void Create(web::Context& c);
  // GET /:infoId: the list row, or the zero row.
  static void Detail(web::Context& c);
  // PUT update<Kind>: the kind's columns of the record with the body's id.
  static void Update(web::Context& c);
  // DELETE /:infoIds: ids joined by ",".
  static void Remove(web::Context& c);
  // POST export: the list as a workbook by the column display settings, or the import template.
  static void Export(web::Context& c);
  // POST importData: a workbook in the form field "file", stored all or nothing.
  static void ImportData(web::Context& c);
};

}  // namespace kv::controller::rsda
