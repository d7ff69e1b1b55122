#pragma once
// The data-clearing page: whole table groups, or the records of chosen kinds within dates.

#include "framework/web/context.h"

namespace kv::controller::database {

struct DataClearController {
  static void ClearData(web::Context& c);
  static void ClearDataByDate(web::Context& c);
};

}  // namespace kv::controller::database
