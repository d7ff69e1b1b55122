#pragma once
// What a backup or restore that was killed (kill -9, a power cut) leaves behind, removed once at
// start, before the schedule runs and before any request is served: option files with the
// database password in the private folder, partial dumps, and the restore's staging database.
//
//   service::database::RemoveLeftovers(dal::DB());   // main.cpp, after the pools are up

#include "framework/dal/db.h"

namespace kv::service::database {

// Failures are dropped: a leftover that cannot be removed now is tried again at the next start.
void RemoveLeftovers(dal::Db& db);

}  // namespace kv::service::database
