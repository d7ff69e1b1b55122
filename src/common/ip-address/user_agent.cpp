/*
 * Finds browser and system names by searching the header for known tokens, with two separate rule
 * chains over one case-sensitive substring test. The first hit decides in both, so the order of
 * the tests is part of the result. Where nothing matches, the session chain answers "未知" and the
 * detailed chain leaves the field empty.
 */
#include "common/ip-address/user_agent.h"

#include <utility>

namespace kv::ipaddress {

namespace {

bool Has(std::string_view ua, std::string_view s) { return ua.find(s) != std::string_view::npos; }

std::string WindowsName(std::string_view ua) {
  static constexpr std::pair<std::string_view, std::string_view> kVersions[] = {
      {"Windows NT 10.0", "Windows 10"},   {"Windows NT 6.3", "Windows 8.1"},
      {"Windows NT 6.2", "Windows 8"},     {"Windows NT 6.1", "Windows 7"},
      {"Windows NT 6.0", "Windows Vista"}, {"Windows NT 5.2", "Windows XP"},
      {"Windows NT 5.1", "Windows XP"},    {"Windows Phone", "Windows Phone"},
  };
  for (const auto& [token, name] : kVersions) {
    if (Has(ua, token)) return std::string(name);
  }
  // Reached for an NT version outside the table: "Windows NT 5.0" gives plain "Windows".
  return "Windows";
}

std::string SessionOsName(std::string_view ua) {
  if (Has(ua, "Windows")) return "Windows";
  if (Has(ua, "Mac OS")) return "Mac OS";
  // Android headers usually name Linux too; the exclusion leaves them for the next test.
  if (Has(ua, "Linux") && !Has(ua, "Android")) return "Linux";
  if (Has(ua, "Android")) return "Android";
  if (Has(ua, "iPhone") || Has(ua, "iPad") || Has(ua, "iOS")) return "iOS";
  return "未知";
}

std::string SessionBrowserName(std::string_view ua) {
  // Edge also sends "Chrome/" and "Safari/", so it would be taken for Chrome if tested later.
  if (Has(ua, "Edg/")) return "Edge";
  if (Has(ua, "Chrome/")) return "Chrome";
  if (Has(ua, "Firefox/")) return "Firefox";
  if (Has(ua, "Safari/") && !Has(ua, "Chrome/")) return "Safari";
  if (Has(ua, "Opera/") || Has(ua, "OPR/")) return "Opera";
  return "未知";
}

}  // namespace

UserAgentInfo ParseSessionUserAgent(std::string_view ua) {
  UserAgentInfo info;
  info.browser = SessionBrowserName(ua);
  info.os = SessionOsName(ua);
  return info;
}

UserAgentInfo ParseUserAgent(std::string_view ua) {
  UserAgentInfo info;
  // Order matters: mobile systems also name the desktop system they derive from.
  if (Has(ua, "Windows")) {
    info.os = WindowsName(ua);
  } else if (Has(ua, "iPhone") || Has(ua, "iPad") || Has(ua, "iPod")) {
    // These headers contain "like Mac OS X", so this branch has to stand before the Mac one.
    info.os = "iOS";
  } else if (Has(ua, "Android")) {
    info.os = "Android";
  } else if (Has(ua, "Mac OS X") || Has(ua, "Macintosh")) {
    info.os = "Mac OS X";
  } else if (Has(ua, "CrOS")) {
    info.os = "Chrome OS";
  } else if (Has(ua, "Linux")) {
    info.os = "Linux";
  }

  // Browsers built on another engine name that engine too, so the specific names go first.
  if (Has(ua, "Edg/") || Has(ua, "Edge/") || Has(ua, "EdgA/") || Has(ua, "EdgiOS/")) {
    info.browser = "Edge";
  } else if (Has(ua, "OPR/") || Has(ua, "Opera")) {
    info.browser = "Opera";
  } else if (Has(ua, "Firefox/") || Has(ua, "FxiOS/")) {
    info.browser = "Firefox";
  } else if (Has(ua, "Chrome/") || Has(ua, "CriOS/")) {
    // On iOS, Chrome sends "CriOS/" and Firefox "FxiOS/", each together with "Safari/", so both
    // are settled before Safari is considered.
    info.browser = "Chrome";
  } else if (Has(ua, "Safari/") && Has(ua, "Version/")) {
    // Many other WebKit clients send "Safari/" as well. Without "Version/" the browser stays empty
    // unless a later test matches.
    info.browser = "Safari";
  } else if (Has(ua, "MSIE ") || Has(ua, "Trident/")) {
    // Internet Explorer 11 no longer sends "MSIE " and is recognised by "Trident/".
    info.browser = "Internet Explorer";
  }
  return info;
}

}  // namespace kv::ipaddress
