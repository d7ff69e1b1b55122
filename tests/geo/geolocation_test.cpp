/*
 * Checks how an IP address becomes a place name. GetAddress settles private addresses and
 * malformed text by itself and asks the configured services, in order, only about public ones. An
 * answer from China ends the search; otherwise the successful answers are merged by a vote on the
 * city. The fixture points the settings at FakeServices, so a test prepares answers, calls
 * GetAddress, and then checks both the result and which services were asked. The last tests call
 * the merging, formatting, range and user-agent helpers directly.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/ip-address/ip.h"
#include "common/ip-address/ip_address.h"
#include "common/ip-address/user_agent.h"
#include "config/config.h"
#include "fake_services.h"

namespace kv::ipaddress {
namespace {

using testgeo::Answer;
using testgeo::FakeServices;

constexpr const char* kChromeOnWindows =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/120.0.0.0 Safari/537.36";
constexpr const char* kPublicIp = "203.0.113.10";  // documentation range: only the fakes see it
constexpr const char* kApiKey = "ABCDE-FGHIJ-KLMNO-PQRST-UVWXY-Z0123";

// Body for s1: success is the number 200 in "ret", and the place sits under "data". The arguments
// are pasted in unescaped, so a quote or backslash in one would break the JSON.
std::string Domestic(const std::string& country, const std::string& prov, const std::string& city,
                     const std::string& ip = kPublicIp) {
  return R"({"ret":200,"data":{"ip":")" + ip + R"(","country":")" + country +
         R"(","country_code":"CN","prov":")" + prov + R"(","city":")" + city + R"("}})";
}
std::string Vendor(const std::string& nation, const std::string& prov, const std::string& city) {
  return R"({"status":0,"result":{"ip":"1.1.1.1","ad_info":{"nation":")" + nation +
         R"(","nation_code":"XX","province":")" + prov + R"(","city":")" + city + R"("}}})";
}
// Body for s3: a flat object with no success field, whose country is a code such as "US" or "CN".
std::string IpInfo(const std::string& country, const std::string& region, const std::string& city) {
  return R"({"ip":")" + std::string(kPublicIp) + R"(","country":")" + country + R"(","region":")" +
         region + R"(","city":")" + city + R"("})";
}
// Body for s4: success is the text "success", and the address is returned under "query".
std::string IpGeo(const std::string& country, const std::string& region, const std::string& city) {
  return R"({"status":"success","query":")" + std::string(kPublicIp) + R"(","country":")" +
         country + R"(","countryCode":"ZZ","regionName":")" + region + R"(","city":")" + city +
         R"("})";
}

class GeolocationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.Reset();
    // The position in urls decides which service a base address belongs to, s1 first.
    settings_.urls = fake_.AllBases();
    settings_.apiKey = kApiKey;
    settings_.referer = "http://archive.example/";
  }
  FakeServices fake_;
  GeoSettings settings_;
};

TEST_F(GeolocationTest, PrivateAndLoopbackNeverLeaveTheMachine) {
  for (const char* ip : {"127.0.0.1", "::1", "localhost", "10.1.2.3", "192.168.0.8", "172.20.1.1",
                         "100.64.0.1", "198.19.0.1", "fe80::1", "127.8.9.10", "169.254.3.4",
                         "fd12:3456::1", "::ffff:10.0.0.1", "100.127.255.255"}) {
    IpAddress a = GetAddress(ip, kChromeOnWindows, settings_);
    EXPECT_EQ(a.Addr, "内网地址") << ip;
    EXPECT_EQ(a.Ip, ip);
    EXPECT_TRUE(a.Pro.empty() && a.City.empty()) << ip;
    // Browser and system come from the user-agent text alone, so they are filled in without any
    // lookup.
    EXPECT_EQ(a.Browser, "Chrome");
    EXPECT_EQ(a.Os, "Windows 10");
  }
  EXPECT_TRUE(fake_.Requests().empty());
}

TEST_F(GeolocationTest, TextThatIsNoAddressIsUnknownWithoutAsking) {
  // These include a port, a zone suffix, a leading zero and a path. The address becomes part of
  // the URL path for s3 and s4, so text like the last one must be stopped before a request is
  // built.
  for (const char* ip : {"未知IP", "", "example.com", "1.2.3", "1.2.3.4:80", "fe80::1%eth0",
                         "01.2.3.4", "1.2.3.4/../x"}) {
    IpAddress a = GetAddress(ip, "", settings_);
    EXPECT_EQ(a.Addr, "未知地址") << ip;
    // The caller's text is returned unchanged, even when it is no address.
    EXPECT_EQ(a.Ip, ip);
  }
  EXPECT_TRUE(fake_.Requests().empty());
}

TEST_F(GeolocationTest, FirstServiceInChinaEndsTheSearch) {
  fake_.Set("s1", {200, Domestic("中国", "浙江省", "杭州市"), {}});
  // A foreign answer waits at s3, so a search that wrongly went on would show up in the list of
  // services asked.
  fake_.Set("s3", {200, IpInfo("US", "California", "Mountain View"), {}});
  IpAddress a = GetAddress(kPublicIp, kChromeOnWindows, settings_);
  EXPECT_EQ(a.Addr, "浙江省杭州市");
  EXPECT_EQ(a.Pro, "浙江省");
  EXPECT_EQ(a.City, "杭州市");
  // ProCode carries the service's country code, not a code for the province.
  EXPECT_EQ(a.ProCode, "CN");
  EXPECT_EQ(a.Ip, kPublicIp);
  EXPECT_TRUE(a.CityCode.empty() && a.Region.empty() && a.RegionCode.empty());
  EXPECT_EQ(fake_.ServicesAsked(), std::vector<std::string>{"s1"});
  auto seen = fake_.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].query["ip"], kPublicIp);
}

TEST_F(GeolocationTest, EveryFailureMovesOnAndNoAnswerIsUnknown) {
  // The body still names a city, so the test would notice if data were used without checking
  // "ret". The other three fail in different ways: no JSON, an empty 502, and a status of "fail".
  fake_.Set("s1", {200, R"({"ret":500,"data":{"city":"杭州市"}})", {}});  // failed success test
  fake_.Set("s2", {200, "<html>not json</html>", {}});
  fake_.Set("s3", {502, "", {}});  // a body that does not read as JSON
  fake_.Set("s4", {200, R"({"status":"fail","city":"X"})", {}});
  IpAddress a = GetAddress(kPublicIp, "", settings_);
  EXPECT_EQ(a.Addr, "未知地址");
  EXPECT_EQ(a.Ip, kPublicIp);
  EXPECT_TRUE(a.Pro.empty() && a.City.empty() && a.ProCode.empty());
  EXPECT_EQ(fake_.ServicesAsked(), (std::vector<std::string>{"s1", "s2", "s3", "s4"}));
}

TEST_F(GeolocationTest, SuccessTestsAndFieldTypesAreStrict) {
  // Each body fails its own service: wrong kind of status, wrong kind of field, no object.
  fake_.Set("s1", {200, R"({"ret":"200","data":{"country":"中国","city":"A"}})", {}});
  // A number where text belongs discards the whole answer. Had this one been accepted, its nation
  // 中国 would have ended the search after two requests instead of four.
  fake_.Set("s2", {200, R"({"status":0,"result":{"ad_info":{"nation":"中国","city":7}}})", {}});
  fake_.Set("s3", {200, R"(["CN"])", {}});
  fake_.Set("s4",
            {200, R"({"status":"success","country":"中国","city":null,"regionName":"R"})", {}});
  IpAddress a = GetAddress(kPublicIp, "", settings_);
  // Only the fourth answer counts (a null field reads as empty); Country "中国" is left out.
  EXPECT_EQ(a.Addr, "R");
  EXPECT_EQ(fake_.ServicesAsked().size(), 4u);
}

TEST_F(GeolocationTest, MapVendorGetsItsKeyRefererAndUserAgent) {
  // s1 has to fail first, or the search might not reach the map vendor. The HTTP status is 200
  // here; the "ret" value is what makes it a failure.
  fake_.Set("s1", {200, R"({"ret":404})", {}});
  fake_.Set("s2", {200, Vendor("中国", "广东省", "深圳市"), {}});
  IpAddress a = GetAddress(kPublicIp, "", settings_);
  EXPECT_EQ(a.Addr, "广东省深圳市");
  EXPECT_EQ(a.Ip, kPublicIp) << "the vendor's answer carries the address asked for";
  EXPECT_EQ(a.ProCode, "XX");
  auto seen = fake_.Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].query["key"], kApiKey);
  EXPECT_EQ(seen[1].query["ip"], kPublicIp);
  EXPECT_EQ(seen[1].headers["Referer"], "http://archive.example/");
  // The caller passed an empty user agent, so this text is the lookup's own and not the visitor's.
  EXPECT_EQ(seen[1].headers["User-Agent"],
            "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36");
}

TEST_F(GeolocationTest, WithoutKeyTheMapVendorIsSkipped) {
  settings_.apiKey.clear();
  // This answer from China would win if s2 were asked, so the Japanese result proves the skip. s1
  // and s3 have no answer set and fail with 404.
  fake_.Set("s2", {200, Vendor("中国", "广东省", "深圳市"), {}});
  fake_.Set("s4", {200, IpGeo("Japan", "Tokyo", "Shibuya"), {}});
  IpAddress a = GetAddress(kPublicIp, "", settings_);
  EXPECT_EQ(a.Addr, "JapanTokyoShibuya");
  EXPECT_EQ(a.ProCode, "ZZ");
  EXPECT_EQ(fake_.ServicesAsked(), (std::vector<std::string>{"s1", "s3", "s4"}));
}

TEST_F(GeolocationTest, ForeignAnswersAreMergedByCityVotes) {
  // The cities are " A ", "B", "A" and "C". Trimmed for the vote, A has two votes against one
  // each, and the earliest A answer is s1's. Its address differs from the one asked about, to show
  // that s1's own value is kept, unlike the vendor's.
  fake_.Set("s1", {200, Domestic("美国", "加州", " A ", "198.51.100.1"), {}});
  fake_.Set("s2", {200, Vendor("美国", "加州", "B"), {}});
  fake_.Set("s3", {200, IpInfo("US", "CA", "A"), {}});
  fake_.Set("s4", {200, IpGeo("United States", "California", "C"), {}});
  IpAddress a = GetAddress(kPublicIp, "", settings_);
  EXPECT_EQ(fake_.ServicesAsked().size(), 4u);
  EXPECT_EQ(a.Addr, "美国加州 A ") << "the first answer of the winning city, untrimmed";
  EXPECT_EQ(a.Ip, "198.51.100.1") << "the address as the answering service reports it";
}

TEST_F(GeolocationTest, IpInfoReportsCnAndStops) {
  fake_.Set("s3", {200, IpInfo("CN", "Zhejiang", "Hangzhou"), {}});
  fake_.Set("s4", {200, IpGeo("China", "Zhejiang", "Hangzhou"), {}});
  IpAddress a = GetAddress("2001:db8::8", "", settings_);
  // "CN" counts as China for ending the search, but the address text leaves out only "中国", so the
  // code stays in front.
  EXPECT_EQ(a.Addr, "CNZhejiangHangzhou");
  EXPECT_EQ(a.ProCode, "CN");
  EXPECT_EQ(fake_.ServicesAsked(), (std::vector<std::string>{"s1", "s2", "s3"}));
  auto seen = fake_.Requests();
  EXPECT_EQ(seen.back().path, "/s3/2001:db8::8/json");
}

TEST_F(GeolocationTest, EmptyPlaceIsUnknown) {
  // The service reports success but gives no country, region or city, so there is nothing to build
  // an address from.
  fake_.Set("s4", {200, R"({"status":"success","query":"203.0.113.10"})", {}});
  IpAddress a = GetAddress(kPublicIp, "", settings_);
  EXPECT_EQ(a.Addr, "未知地址");
}

TEST_F(GeolocationTest, UnconfiguredServicesAreNotAsked) {
  // An empty base address switches off the service at that position. The trailing slash on the
  // last one must not produce a double slash in the request path.
  settings_.urls = {"", "", "", fake_.Base("s4") + "/"};
  fake_.Set("s4", {200, IpGeo("Japan", "Tokyo", "Shibuya"), {}});
  EXPECT_EQ(GetAddress(kPublicIp, "", settings_).Addr, "JapanTokyoShibuya");
  EXPECT_EQ(fake_.ServicesAsked(), std::vector<std::string>{"s4"});
  EXPECT_EQ(fake_.Requests()[0].path, "/s4/json/203.0.113.10");
}

TEST_F(GeolocationTest, WithoutServicesSectionEveryPublicAddressIsUnknown) {
  // The two-argument GetAddress takes its settings from this global configuration instead of
  // settings_. With no service addresses nothing can be asked, yet private addresses are still
  // recognised.
  config::Data.services = {};
  config::Data.kvsoft.domain = "archive.example";
  EXPECT_EQ(GetAddress(kPublicIp, "").Addr, "未知地址");
  EXPECT_EQ(GetAddress("192.168.1.1", "").Addr, "内网地址");
  EXPECT_TRUE(fake_.Requests().empty());
}

TEST_F(GeolocationTest, SettingsComeFromTheServicesSection) {
  config::Data.services.geoUrls = {fake_.Base("s1")};
  config::Data.services.geoApiKey = kApiKey;
  config::Data.kvsoft.domain = "archive.example:8080";
  config::Data.kvsoft.ssl = true;
  GeoSettings s = GeoSettings::FromConfig();
  EXPECT_EQ(s.urls, std::vector<std::string>{fake_.Base("s1")});
  EXPECT_EQ(s.apiKey, kApiKey);
  // The referer is built from the ssl flag and the domain, keeping the port and adding a final
  // slash.
  EXPECT_EQ(s.referer, "https://archive.example:8080/");
  fake_.Set("s1", {200, Domestic("中国", "北京市", "北京市"), {}});
  // Province and city are simply joined, so a city that is its own province appears twice.
  EXPECT_EQ(GetAddress(kPublicIp, "").Addr, "北京市北京市");
  // The configuration is global, so it is cleared to keep these addresses out of later tests;
  // their server ends with this fixture.
  config::Data = {};
}

TEST_F(GeolocationTest, EveryServiceHasAFiveSecondLimit) {
  IPQueryService svc(settings_);
  ASSERT_EQ(svc.Endpoints().size(), 4u);
  for (const auto& ep : svc.Endpoints()) EXPECT_EQ(ep.Timeout, std::chrono::seconds(5));
}

TEST_F(GeolocationTest, ASilentServiceCountsAsFailedAfterItsLimit) {
  settings_.urls = {fake_.Base("s1"), "", "", fake_.Base("s4")};
  // The delay of 6.5 seconds exceeds the limit of 5, and the answer is from China, so waiting for
  // it would have changed the result.
  fake_.Set("s1", {200, Domestic("中国", "浙江省", "杭州市"), std::chrono::milliseconds(6500)});
  fake_.Set("s4", {200, IpGeo("Japan", "Tokyo", "Shibuya"), {}});
  auto start = std::chrono::steady_clock::now();
  IpAddress a = GetAddress(kPublicIp, "", settings_);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(a.Addr, "JapanTokyoShibuya");
  // The lower bound allows a little timer slack below 5 seconds. The upper one stays under 6.5,
  // which proves that the late answer was not awaited.
  EXPECT_GE(took, std::chrono::milliseconds(4900));
  EXPECT_LT(took, std::chrono::milliseconds(6400));
}

TEST(IpAddressJson, DeclaredKeys) {
  // The values are matched to fields by position and nearly all are text, so reordering the
  // members of IpAddress would compile and only fail here. Empty fields still appear as keys.
  IpAddress a{"1.2.3.4", "P", "PC", "C", "", "", "", "PC地址", "Chrome", "Linux"};
  nlohmann::json j = a;
  EXPECT_EQ(j, nlohmann::json::parse(R"({"ip":"1.2.3.4","pro":"P","proCode":"PC","city":"C",
      "cityCode":"","region":"","regionCode":"","addr":"PC地址","browser":"Chrome","os":"Linux"})"));
}

TEST(MergeResults, Votes) {
  // The ip serves as a label that tells which input was returned.
  auto r = [](const char* ip, const char* city) { return IPLocationData{ip, "", "", "", city}; };
  EXPECT_FALSE(MergeResults({}).has_value());
  EXPECT_EQ(MergeResults({r("1", "")})->Ip, "1");
  EXPECT_EQ(MergeResults({r("1", "A"), r("2", "B"), r("3", "A"), r("4", "C")})->Ip, "1");
  // A has two votes to one, so the later city wins, and the result is the first answer that named
  // it, "2".
  EXPECT_EQ(MergeResults({r("1", "B"), r("2", "A"), r("3", "A")})->Ip, "2");
  // Blank cities have no vote, and when nobody votes the first answer is returned.
  EXPECT_EQ(MergeResults({r("1", ""), r("2", " "), r("3", "")})->Ip, "1");
  EXPECT_EQ(MergeResults({r("1", ""), r("2", "X")})->Ip, "2") << "empty cities do not vote";
  EXPECT_EQ(MergeResults({r("1", "B"), r("2", "A")})->Ip, "1") << "a tie goes to the earliest";
  EXPECT_EQ(MergeResults({r("1", "A "), r("2", "B"), r("3", " A")})->Ip, "1");
}

TEST(FormatAddress, CountryProvinceCity) {
  EXPECT_EQ(FormatAddress("浙江省", "杭州市", "中国"), "浙江省杭州市");
  // The country 中国 is left out, which leaves nothing to show, so the result is the same as for no
  // data at all.
  EXPECT_EQ(FormatAddress("", "", "中国"), "未知地址");
  EXPECT_EQ(FormatAddress("", "", ""), "未知地址");
  EXPECT_EQ(FormatAddress("Zhejiang", "Hangzhou", "CN"), "CNZhejiangHangzhou");
  EXPECT_EQ(FormatAddress("", "Tokyo", "日本"), "日本Tokyo");
}

TEST(IsPrivateIP, Ranges) {
  struct Case {
    const char* ip;
    bool want;
  };
  // Cases sit on both sides of the range edges: 172.16 to 172.31, 100.64 to 100.127, 198.18 to
  // 198.19, and for IPv6 fc00 to fdff and fe80 to febf. Text that is no address gives false, so
  // false alone does not mean public.
  const Case cases[] = {
      {"10.0.0.0", true},
      {"10.255.255.255", true},
      {"11.0.0.1", false},
      {"172.15.255.255", false},
      {"172.16.0.0", true},
      {"172.31.255.255", true},
      {"172.32.0.0", false},
      {"192.168.0.0", true},
      {"192.169.0.1", false},
      {"169.254.0.1", true},
      {"169.253.0.1", false},
      {"100.63.255.255", false},
      {"100.64.0.0", true},
      {"100.127.255.255", true},
      {"100.128.0.0", false},
      {"198.17.255.255", false},
      {"198.18.0.0", true},
      {"198.19.255.255", true},
      {"198.20.0.0", false},
      {"127.0.0.1", true},
      {"8.8.8.8", false},
      {"::1", true},
      {"::2", false},
      {"fc00::1", true},
      {"fdff::1", true},
      {"fe00::1", false},
      {"fe80::1", true},
      {"febf::1", true},
      {"fec0::1", false},
      {"2001:db8::1", false},
      {"::ffff:192.168.1.1", true},
      {"::ffff:8.8.8.8", false},
      {"localhost", false},
      {"", false},
      {"999.1.1.1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPrivateIP(c.ip), c.want) << c.ip;
}

TEST(ParseUserAgent, CommonBrowsers) {
  struct Case {
    const char *ua, *browser, *os;
  };
  // Browsers name each other in these texts: Edge and Opera also say Chrome and Safari, and Chrome
  // also says Safari, so the more specific name has to win. Likewise Android texts contain "Linux"
  // and iPhone texts contain "Mac OS X". Unknown clients give empty strings.
  const Case cases[] = {
      {kChromeOnWindows, "Chrome", "Windows 10"},
      {"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/120.0.0.0 Safari/537.36 Edg/120.0.0.0",
       "Edge", "Windows 10"},
      {"Mozilla/5.0 (Windows NT 6.1; rv:109.0) Gecko/20100101 Firefox/115.0", "Firefox",
       "Windows 7"},
      {"Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like "
       "Gecko) Version/17.1 Safari/605.1.15",
       "Safari", "Mac OS X"},
      {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, "
       "like Gecko) Version/17.1 Mobile/15E148 Safari/604.1",
       "Safari", "iOS"},
      {"Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/119.0.0.0 Mobile Safari/537.36",
       "Chrome", "Android"},
      {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
       "Chrome/120.0.0.0 Safari/537.36 OPR/105.0.0.0",
       "Opera", "Linux"},
      {"", "", ""},
      {"curl/8.0", "", ""},
  };
  for (const auto& c : cases) {
    UserAgentInfo info = ParseUserAgent(c.ua);
    EXPECT_EQ(info.browser, c.browser) << c.ua;
    EXPECT_EQ(info.os, c.os) << c.ua;
  }
}

}  // namespace
}  // namespace kv::ipaddress
