/*
 * Names a client by testing its User-Agent for fixed substrings, with the system and the browser
 * decided independently. Rule order matters, because one text can contain several of the marks.
 */
#include "app/controller/user_agent.h"

namespace kv::controller {

namespace {

bool Has(std::string_view ua, std::string_view part) {
  return ua.find(part) != std::string_view::npos;
}

std::string OsName(std::string_view ua) {
  if (Has(ua, "Windows")) return "Windows";
  if (Has(ua, "Mac OS")) return "Mac OS";
  if (Has(ua, "Linux") && !Has(ua, "Android")) return "Linux";
  if (Has(ua, "Android")) return "Android";
  if (Has(ua, "iPhone") || Has(ua, "iPad") || Has(ua, "iOS")) return "iOS";
  return "未知";
}

std::string BrowserName(std::string_view ua) {
  // Edge goes first because its text also carries "Chrome/" and "Safari/"; tested later, it would
  // be named Chrome.
  if (Has(ua, "Edg/")) return "Edge";
  if (Has(ua, "Chrome/")) return "Chrome";
  if (Has(ua, "Firefox/")) return "Firefox";
  if (Has(ua, "Safari/") && !Has(ua, "Chrome/")) return "Safari";
  if (Has(ua, "Opera/") || Has(ua, "OPR/")) return "Opera";
  return "未知";
}

}  // namespace

UserAgentNames ParseUserAgent(std::string_view userAgent) {
  return {OsName(userAgent), BrowserName(userAgent)};
}

}  // namespace kv::controller
