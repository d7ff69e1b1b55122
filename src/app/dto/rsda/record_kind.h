#pragma once
// What the filter record of every record kind carries beside its own filters: the page, the
// selection, the match mode of the text filters and the template flag of the export.

#include <cstdint>
#include <string>

#include "app/dto/page_request.h"
#include "framework/dal/record.h"

namespace kv::dto::rsda {

struct RecordKindFilter {
  std::int64_t PageNum = 0;
  std::int64_t PageSize = 0;
  std::string Selections;
  std::string SearchMode;   // exactly "1": text filters match substrings; otherwise exactly
  bool IsTemplate = false;  // export only: the import template with its sample rows
};

// The declaration of those fields inside a kind's filter record `Rec` (which derives from
// RecordKindFilter).
#define KV_KIND_FILTER_FIELDS(Rec)                              \
  KV_PAGE_FIELDS(Rec), ::kv::dal::Field{&Rec::SearchMode, "", "seachModle"}, \
      ::kv::dal::Field{&Rec::IsTemplate, "", "isTemplate"}

}  // namespace kv::dto::rsda
