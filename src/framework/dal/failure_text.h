#pragma once
// What a user is told of a failed statement.

#include <string>

#include "framework/dal/db.h"

namespace kv::dal {

// The kind of failure in general words (a missing table, a lost connection, a busy server),
// never the statement or the server's own text.
std::string FailureText(const DbError& e);

}  // namespace kv::dal
