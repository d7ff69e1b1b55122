#pragma once
// Sessions as a set of Redis keys. Sign-in uses the removal of a user name's sessions; the
// list and forced logout are administration.

#include <string>

#include "framework/dal/db.h"

namespace kv::service::system {

class OnlineUserService {
 public:
  explicit OnlineUserService(dal::Executor& db) : DB(db) {}

  // Ends every session whose record carries exactly this user name (byte for byte). An empty
  // name does nothing. Returns the error of the key listing; failed reads and deletions of
  // single keys are skipped.
  std::string DeleteTokenByUserName(const std::string& userName);

  dal::Executor& DB;  // for the operation-log rows of administration
};

// A SCAN pattern that matches keys beginning with the text, whatever glob characters it holds.
std::string PrefixPattern(const std::string& prefix);

}  // namespace kv::service::system
