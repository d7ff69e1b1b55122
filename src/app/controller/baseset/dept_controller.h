#pragma once
// The department routes: list, list without a subtree, detail, create, update, remove, clean.

#include "framework/web/context.h"

namespace kv::controller::baseset {

struct DepartmentController {
  static void List(web::Context& c);
  static void ListExclude(web::Context& c);
  static void Detail(web::Context& c);
  static void Create(web::Context& c);
  static void Update(web::Context& c);
  static void Remove(web::Context& c);
  static void Clean(web::Context& c);
};

}  // namespace kv::controller::baseset
