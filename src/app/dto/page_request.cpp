/*
 * Turns raw paging and selection input into an id list or a limit and offset, keeping no state
 * between calls.
 */
#include "app/dto/page_request.h"

#include <limits>

namespace kv::dto {

Selection ParseSelections(const std::string& selections) {
  Selection s;
  if (selections.empty()) return s;
  if (selections == "all") {
    s.kind = Selection::All;
    return s;
  }
  std::size_t start = 0;
  // The loop ends because start moves past end each round. "3, x,5" yields 3 and 5; a trailing
  // comma only adds an empty piece.
  while (start <= selections.size()) {
    std::size_t end = selections.find(',', start);
    if (end == std::string::npos) end = selections.size();
    std::string piece = selections.substr(start, end - start);
    std::size_t a = piece.find_first_not_of(" \t\r\n\v\f");
    std::size_t b = piece.find_last_not_of(" \t\r\n\v\f");
    if (a != std::string::npos) {
      bool ok;
      std::int64_t id = dal::ParseInt(std::string_view(piece).substr(a, b - a + 1), ok);
      if (ok) s.ids.push_back(id);
    }
    start = end + 1;
  }
  s.kind = s.ids.empty() ? Selection::NoIds : Selection::Ids;
  return s;
}

Page PageOf(std::int64_t pageNum, std::int64_t pageSize) {
  Page p;
  if (pageSize <= 0) return p;
  p.empty = false;
  p.limit = pageSize;
  if (pageNum > 1) {
    std::int64_t pages = pageNum - 1;
    // Dividing first keeps the product below in range: page 3 of size 20 gives pages 2 and offset
    // 40.
    if (pages > std::numeric_limits<std::int64_t>::max() / pageSize) {
      p.empty = true;  // far beyond any table
      return p;
    }
    p.offset = pages * pageSize;
  }
  return p;
}

}  // namespace kv::dto
