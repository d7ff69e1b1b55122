/*
 * Tells whether baseinfo holds a row with the given bid and sflz 0; a database error counts as no
 * such row.
 */
#include "app/controller/rsda/record_kind_controller_impl.h"

namespace kv::controller::rsda::record_kind {

bool ActivePersonExists(const std::string& bid) {
  try {
    return !dal::Pluck(dal::DB(), "SELECT id FROM baseinfo WHERE bid = ? AND sflz = 0 LIMIT 1",
                       dal::Args(bid))
                .empty();
  } catch (const dal::DbError&) {
    return false;
  }
}

}  // namespace kv::controller::rsda::record_kind
