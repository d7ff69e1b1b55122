/*
 * Declares the handlers as static methods of two structs without data, so a route can point at one
 * without building a controller object. A handler reads its request and sends its reply through
 * the web::Context it is given.
 */
#pragma once
// The routes under /rsda/certificate and /rsda/certificateReview.

#include "framework/web/context.h"

namespace kv::controller::rsda {

struct CertificateController {
  static void List(web::Context& c);
  static void Create(web::Context& c);
  static void Detail(web::Context& c);
  static void Update(web::Context& c);
  static void RefreshStatus(web::Context& c);
  static void Remove(web::Context& c);
  static void Export(web::Context& c);
  static void ImportData(web::Context& c);
  static void UploadCertificatePicture(web::Context& c);
  static void GetCertificatePictures(web::Context& c);
  static void DeleteCertificatePicture(web::Context& c);
};

struct CertificateReviewController {
  static void List(web::Context& c);
  static void Update(web::Context& c);
  static void Delete(web::Context& c);
};

}  // namespace kv::controller::rsda
