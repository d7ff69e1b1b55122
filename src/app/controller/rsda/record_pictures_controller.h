#pragma once
// The picture routes of the record kinds that carry pictures: the upload into the temporary
// picture folder (pictures only), a record's picture list and the deletion of one picture row
// (its file stays). Instantiated in the kind's own source.

#include <string>

#include "app/controller/handler_support.h"
#include "app/controller/picture_upload.h"
#include "app/service/rsda/record_pictures.h"
#include "common/upload/picture_type.h"
#include "framework/dal/db.h"
#include "framework/response/response.h"
#include "framework/web/context.h"

namespace kv::controller::rsda {

template <typename P>
struct RecordPictureController {
  // POST uploadPicture: the file of the form field "file"; answers its temporary path as `url`.
  static void Upload(web::Context& c) {
    UploadTemporaryPicture(c, &upload::IsRecordPicture);
  }

  // GET pictures/:<record id>: the record's picture rows.
  static void List(web::Context& c) {
    try {
      auto rows =
          service::rsda::RecordPictureService<P>(dal::DB()).ListByRecord(PathId(c, P::kListParam));
      response::NewSuccess().SetData("data", rows).Json(c);
    } catch (const dal::DbError& e) {
      Fail(c, e.what());
    }
  }

  // DELETE pictures/:id: the row only.
  static void Delete(web::Context& c) {
    try {
      service::rsda::RecordPictureService<P>(dal::DB()).DeleteById(PathId(c, "id"));
    } catch (const dal::DbError& e) {
      return Fail(c, e.what());
    }
    response::NewSuccess().Json(c);
  }
};

}  // namespace kv::controller::rsda
