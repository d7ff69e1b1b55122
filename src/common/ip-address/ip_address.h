#pragma once
// Readable place, browser and operating system of a client address. Public addresses are asked
// of the configured geolocation services in turn; private and loopback ones never leave the
// machine.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/curl/request.h"
#include "framework/dal/record.h"

namespace kv::ipaddress {

struct IpAddress {
  std::string Ip;
  std::string Pro;
  std::string ProCode;
  std::string City;
  std::string CityCode;
  std::string Region;
  std::string RegionCode;
  std::string Addr;
  std::string Browser;
  std::string Os;

  static constexpr auto kFields = std::make_tuple(
      dal::Field{&IpAddress::Ip, "", "ip"}, dal::Field{&IpAddress::Pro, "", "pro"},
      dal::Field{&IpAddress::ProCode, "", "proCode"}, dal::Field{&IpAddress::City, "", "city"},
      dal::Field{&IpAddress::CityCode, "", "cityCode"},
      dal::Field{&IpAddress::Region, "", "region"},
      dal::Field{&IpAddress::RegionCode, "", "regionCode"},
      dal::Field{&IpAddress::Addr, "", "addr"}, dal::Field{&IpAddress::Browser, "", "browser"},
      dal::Field{&IpAddress::Os, "", "os"});
};

// One service's answer.
struct IPLocationData {
  std::string Ip, Country, CountryCode, Province, City;
};

// The four kinds of service, in the order they are asked; the n-th entry of the configured
// `geoUrls` is the base address of the n-th kind.
enum class GeoKind { kDomestic, kMapVendor, kIpInfo, kIpGeo };

struct APIEndpoint {
  GeoKind kind;
  std::string URLTemplate;  // with {ip}
  std::chrono::milliseconds Timeout{5000};
  std::map<std::string, std::string> Query;
  std::map<std::string, std::string> Header;
};

struct GeoSettings {
  std::vector<std::string> urls;  // base addresses by kind; empty or missing: not asked
  std::string apiKey;             // of the map vendor's service; empty: that service fails
  std::string referer;            // sent to the map vendor's service
  // The settings of the loaded configuration (services section, and the site address as the
  // Referer).
  static GeoSettings FromConfig();
};

class IPQueryService {
 public:
  explicit IPQueryService(const GeoSettings& settings);
  // Asks the services in order, dropping failures, and stops after an answer placed in China.
  std::vector<IPLocationData> QueryAllPlatforms(const std::string& ip) const;
  // One service; nullopt on any failure (connection, time limit, JSON, success test).
  std::optional<IPLocationData> Query(const APIEndpoint& ep, const std::string& ip) const;
  const std::vector<APIEndpoint>& Endpoints() const { return endpoints_; }

 private:
  std::vector<APIEndpoint> endpoints_;
  curl::Request request_;
};

// The answer of the most common non-empty city (the earliest such group on a tie, and its first
// answer); the first answer when no city is known; nullopt for no answers.
std::optional<IPLocationData> MergeResults(const std::vector<IPLocationData>& results);

// Country (unless empty or "中国"), province and city joined; "未知地址" when all are empty.
std::string FormatAddress(const std::string& province, const std::string& city,
                          const std::string& country);

// Never fails: "内网地址" for private and loopback addresses, "未知地址" for a text that is no
// address or one that no service places.
IpAddress GetAddress(const std::string& ip, const std::string& userAgent);
IpAddress GetAddress(const std::string& ip, const std::string& userAgent,
                     const GeoSettings& settings);

}  // namespace kv::ipaddress
