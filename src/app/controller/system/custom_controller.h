#pragma once
// The column display settings routes: list, detail, edit, restore default titles, move.

#include "framework/web/context.h"

namespace kv::controller::system {

struct FieldShowController {
  static void List(web::Context& c);
  static void Detail(web::Context& c);
  static void Update(web::Context& c);
  static void RestoreCustomField(web::Context& c);
  static void UpdateFieldIndex(web::Context& c);
};

}  // namespace kv::controller::system
