#pragma once
// The menu routes: list, selection trees, detail, create, update, remove. No menu handler
// writes an operation-log row.

#include "framework/web/context.h"

namespace kv::controller::system {

struct MenuController {
  static void List(web::Context& c);
  static void Treeselect(web::Context& c);
  static void RoleMenuTreeselect(web::Context& c);
  static void Detail(web::Context& c);
  static void Create(web::Context& c);
  static void Update(web::Context& c);
  static void Remove(web::Context& c);
};

}  // namespace kv::controller::system
