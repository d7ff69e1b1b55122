#pragma once
// Paging and selection of every list and export.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/dal/record.h"

namespace kv::dto {

struct PageRequest {
  std::int64_t PageNum = 0;
  std::int64_t PageSize = 0;
};

// The fields that list and export requests carry beside their own filters; request records
// declare them with PageFields() so that binding and JSON follow.
#define KV_PAGE_FIELDS(Rec)                                                   \
  ::kv::dal::Field{&Rec::PageNum, "", "pageNum"},                             \
      ::kv::dal::Field{&Rec::PageSize, "", "pageSize"},                       \
      ::kv::dal::Field{&Rec::Selections, "", "selections"}

// What `selections` asks for.
struct Selection {
  // Page: empty text; All: exactly "all"; Ids: the ids read; NoIds: a text that names no id.
  enum Kind { Page, All, Ids, NoIds } kind = Page;
  std::vector<std::int64_t> ids;  // for Ids; never empty
};

// Reads `selections`: the items between "," are trimmed and read as decimal ids; an unreadable
// item is skipped rather than failing the whole list.
Selection ParseSelections(const std::string& selections);

// LIMIT and OFFSET of a page, safe against hostile values: no rows when the size is not
// positive, and no overflow for huge numbers.
struct Page {
  bool empty = true;  // no rows at all
  std::int64_t limit = 0;
  std::int64_t offset = 0;
};
Page PageOf(std::int64_t pageNum, std::int64_t pageSize);

}  // namespace kv::dto
