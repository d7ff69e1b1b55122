#pragma once
// The automatic database backup schedule.

namespace kv::dal {
class Db;
}

namespace kv::service {

// Starts the automatic backup schedule over the shared database handle and returns at once.
// No schedule is kept yet: the call starts nothing.
void InitAutoBackup(dal::Db& db);

}  // namespace kv::service
