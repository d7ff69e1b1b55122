/*
 * Turns a client address into a readable place: settings become a list of endpoints, each one is
 * asked over HTTP, its JSON is read into a common record, and the records are put to a vote by
 * city. GetAddress runs this chain after filling in browser and system, so those two are set even
 * for a private, invalid or unplaced address. A failed request or unreadable reply becomes nullopt
 * and is dropped, and having no answers at all ends in a fallback text. The services are asked one
 * after another, so their waiting times add up.
 */
#include "common/ip-address/ip_address.h"

#include <algorithm>
#include <iterator>
#include <nlohmann/json.hpp>

#include "common/ip-address/ip.h"
#include "common/ip-address/user_agent.h"
#include "config/config.h"
#include "platform/text.h"

namespace kv::ipaddress {

namespace {

using nlohmann::json;

constexpr const char* kVendorUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36";

// Reads a text field of an object into *out. Absent or null leaves it empty; any other kind of
// value makes the whole answer unreadable.
bool Text(const json& obj, const char* key, std::string* out) {
  // A parent that was absent arrives here as null; its fields then stay empty instead of failing
  // the answer.
  if (!obj.is_object()) return true;
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  *out = it->get<std::string>();
  return true;
}

// A nested object, or null when absent; false when present but not an object.
bool Object(const json& obj, const char* key, json* out) {
  *out = json();
  // Absence is passed down: when "result" is missing, the lookup of "ad_info" in it also succeeds
  // with null.
  if (!obj.is_object()) return true;
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return true;
  if (!it->is_object()) return false;
  *out = *it;
  return true;
}

// Only a JSON integer can match; a status sent as the text "200" or as 200.0 counts as a failure.
bool IntEquals(const json& obj, const char* key, long want) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_number_integer() && it->get<long>() == want;
}

std::optional<IPLocationData> ReadDomestic(const json& j) {
  // The reply carries its own status, which must be 200 besides the HTTP success checked in Query.
  // A reply that passes but has no "data" still counts as an answer, with all fields empty.
  if (!j.is_object() || !IntEquals(j, "ret", 200)) return std::nullopt;
  json data;
  IPLocationData r;
  if (!Object(j, "data", &data) || !Text(data, "ip", &r.Ip) || !Text(data, "country", &r.Country) ||
      !Text(data, "country_code", &r.CountryCode) || !Text(data, "prov", &r.Province) ||
      !Text(data, "city", &r.City)) {
    return std::nullopt;
  }
  return r;
}

std::optional<IPLocationData> ReadMapVendor(const json& j, const std::string& ip) {
  if (!j.is_object() || !IntEquals(j, "status", 0)) return std::nullopt;
  json result, ad;
  IPLocationData r;
  // No address is read from this reply, so the one asked about is filled in.
  r.Ip = ip;
  if (!Object(j, "result", &result) || !Object(result, "ad_info", &ad) ||
      !Text(ad, "nation", &r.Country) || !Text(ad, "nation_code", &r.CountryCode) ||
      !Text(ad, "province", &r.Province) || !Text(ad, "city", &r.City)) {
    return std::nullopt;
  }
  return r;
}

std::optional<IPLocationData> ReadIpInfo(const json& j) {
  if (!j.is_object()) return std::nullopt;
  IPLocationData r;
  if (!Text(j, "ip", &r.Ip) || !Text(j, "country", &r.Country) || !Text(j, "region", &r.Province) ||
      !Text(j, "city", &r.City)) {
    return std::nullopt;
  }
  // One field serves as both country name and code. This is why QueryAllPlatforms has to recognise
  // "CN" as well as "中国".
  r.CountryCode = r.Country;
  return r;
}

std::optional<IPLocationData> ReadIpGeo(const json& j) {
  if (!j.is_object()) return std::nullopt;
  std::string status;
  IPLocationData r;
  // An absent status leaves the text empty, which differs from "success", so such a reply is
  // refused too.
  if (!Text(j, "status", &status) || status != "success" || !Text(j, "query", &r.Ip) ||
      !Text(j, "country", &r.Country) || !Text(j, "countryCode", &r.CountryCode) ||
      !Text(j, "regionName", &r.Province) || !Text(j, "city", &r.City)) {
    return std::nullopt;
  }
  return r;
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
  // The search resumes behind the inserted text, so a replacement containing the pattern is not
  // expanded again. The pattern must not be empty: it would match at every position and the loop
  // would never end.
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) {
    s.replace(pos, from.size(), to);
  }
  return s;
}

}  // namespace

GeoSettings GeoSettings::FromConfig() {
  const auto& c = config::Data;
  GeoSettings s;
  s.urls = c.services.geoUrls;
  s.apiKey = c.services.geoApiKey;
  // Without a site domain the referer stays empty, and the constructor then sets no Referer
  // header.
  if (!c.kvsoft.domain.empty()) {
    s.referer = (c.kvsoft.ssl ? "https://" : "http://") + c.kvsoft.domain + "/";
  }
  return s;
}

IPQueryService::IPQueryService(const GeoSettings& settings) {
  static constexpr GeoKind kKinds[] = {GeoKind::kDomestic, GeoKind::kMapVendor, GeoKind::kIpInfo,
                                       GeoKind::kIpGeo};
  // The position in the list decides the kind, and entries beyond the fourth are ignored.
  for (size_t i = 0; i < settings.urls.size() && i < std::size(kKinds); ++i) {
    std::string base = settings.urls[i];
    while (!base.empty() && base.back() == '/') base.pop_back();
    // A blank entry keeps its place, because i still advances: with an empty first entry, the
    // second is still treated as kMapVendor. An entry made only of slashes is blank as well by
    // now.
    if (base.empty()) continue;
    APIEndpoint ep{kKinds[i], "", std::chrono::milliseconds(5000), {}, {}};
    // A continue inside this switch belongs to the for loop, so it also skips the push_back below.
    switch (ep.kind) {
      case GeoKind::kDomestic:
        ep.URLTemplate = base + "/get?ip={ip}";
        break;
      case GeoKind::kMapVendor:
        // Without a key the service refuses every request; it is not asked at all.
        if (settings.apiKey.empty()) continue;
        ep.URLTemplate = base + "/ws/location/v1/ip?ip={ip}";
        ep.Query["key"] = settings.apiKey;
        if (!settings.referer.empty()) ep.Header["Referer"] = settings.referer;
        ep.Header["User-Agent"] = kVendorUserAgent;
        break;
      case GeoKind::kIpInfo:
        ep.URLTemplate = base + "/{ip}/json";
        break;
      case GeoKind::kIpGeo:
        ep.URLTemplate = base + "/json/{ip}";
        break;
    }
    endpoints_.push_back(std::move(ep));
  }
}

std::optional<IPLocationData> IPQueryService::Query(const APIEndpoint& ep,
                                                    const std::string& ip) const {
  curl::RequestParam p;
  // The address is inserted without escaping. GetAddress passes only texts that IsIP accepts, so
  // no slash or question mark can change the URL; another caller must ensure the same.
  p.Url = ReplaceAll(ep.URLTemplate, "{ip}", ip);
  p.Method = "GET";
  p.Header = ep.Header;
  p.Query = ep.Query;
  // The deadline is computed anew for each call, so a slow service does not use up the time of the
  // next one.
  p.Context = curl::RequestContext{std::chrono::steady_clock::now() + ep.Timeout, nullptr};
  auto reply = request_.Send(p);
  if (!reply.ok()) return std::nullopt;
  // With false as the third argument, malformed JSON yields a discarded value instead of an
  // exception, which would otherwise escape through GetAddress.
  json j = json::parse(reply.body, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  switch (ep.kind) {
    case GeoKind::kDomestic:
      return ReadDomestic(j);
    case GeoKind::kMapVendor:
      return ReadMapVendor(j, ip);
    case GeoKind::kIpInfo:
      return ReadIpInfo(j);
    case GeoKind::kIpGeo:
      return ReadIpGeo(j);
  }
  return std::nullopt;
}

std::vector<IPLocationData> IPQueryService::QueryAllPlatforms(const std::string& ip) const {
  std::vector<IPLocationData> answers;
  for (const auto& ep : endpoints_) {
    auto r = Query(ep, ip);
    if (!r) continue;
    answers.push_back(*r);
    // Stopping here saves the remaining requests. Answers collected earlier stay in the list and
    // still take part in the vote.
    if (r->Country == "中国" || r->Country == "CN") break;
  }
  return answers;
}

std::optional<IPLocationData> MergeResults(const std::vector<IPLocationData>& results) {
  if (results.empty()) return std::nullopt;
  if (results.size() == 1) return results.front();
  // Groups in order of first appearance: city, first index, size.
  struct Group {
    std::string city;
    size_t first;
    int count;
  };
  std::vector<Group> groups;
  for (size_t i = 0; i < results.size(); ++i) {
    // Trimming makes "上海" and "上海 " one group; it affects only the comparison, and the returned
    // record keeps its city as received. Blank cities cast no vote.
    std::string city = utils::TrimAsciiSpace(results[i].City);
    if (city.empty()) continue;
    auto it =
        std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return g.city == city; });
    if (it == groups.end()) {
      groups.push_back({city, i, 1});
    } else {
      ++it->count;
    }
  }
  if (groups.empty()) return results.front();
  // The pointer stays valid because groups no longer grows from here on.
  const Group* best = &groups.front();
  for (const auto& g : groups) {
    // The strict comparison leaves a tie with the earlier group. For the cities 北京, 上海, blank, 上海
    // the groups are 北京 (first 0, count 1) and 上海 (first 1, count 2), so results[1] is returned.
    if (g.count > best->count) best = &g;
  }
  return results[best->first];
}

std::string FormatAddress(const std::string& province, const std::string& city,
                          const std::string& country) {
  std::string out;
  if (!country.empty() && country != "中国") out += country;
  out += province;
  out += city;
  return out.empty() ? "未知地址" : out;
}

IpAddress GetAddress(const std::string& ip, const std::string& userAgent) {
  return GetAddress(ip, userAgent, GeoSettings::FromConfig());
}

IpAddress GetAddress(const std::string& ip, const std::string& userAgent,
                     const GeoSettings& settings) {
  IpAddress a;
  UserAgentInfo ua = ParseUserAgent(userAgent);
  a.Browser = ua.browser;
  a.Os = ua.os;
  a.Ip = ip;
  // This test must precede the IsIP one: "localhost" is no address, so it would otherwise be
  // reported as unknown.
  if (ip == "127.0.0.1" || ip == "::1" || ip == "localhost" || IsPrivateIP(ip)) {
    a.Addr = "内网地址";
    return a;
  }
  if (!IsIP(ip)) {
    a.Addr = "未知地址";
    return a;
  }
  auto best = MergeResults(IPQueryService(settings).QueryAllPlatforms(ip));
  if (!best) {
    a.Addr = "未知地址";
    return a;
  }
  // When the chosen answer names no address, the one passed in stays.
  if (!best->Ip.empty()) a.Ip = best->Ip;
  a.Pro = best->Province;
  a.ProCode = best->CountryCode;
  a.City = best->City;
  a.Addr = FormatAddress(best->Province, best->City, best->Country);
  return a;
}

}  // namespace kv::ipaddress
