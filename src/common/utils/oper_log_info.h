#pragma once
// Who made a change and from where, for its operation-log row.

#include <string>

#include "framework/web/context.h"

namespace kv::utils {

struct OperLogInfo {
  std::string OperName;
  std::string OperIp;        // the client address as the geolocation reports it
  std::string OperLocation;  // its place text ("内网地址", "未知地址", or the place)
};

// The operator name as given, and the client address of the request (GetClientIP) with its
// place (GetAddress with the request's User-Agent). Never fails; a public address may wait on
// the geolocation services.
OperLogInfo GetOperLogInfo(const web::Context& c, const std::string& operName);

}  // namespace kv::utils
