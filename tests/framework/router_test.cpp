// Path matching of our router.
#include <gtest/gtest.h>

#include "framework/web/router.h"

using kv::web::Router;

namespace {
// Returns the registered pattern of the matching route, or "" when nothing matches. With param
// given, the captures are written to it as "name=value;" pairs; it is cleared first, so one string
// can serve several calls without keeping older captures.
std::string MatchName(const Router& r, const std::string& method, const std::string& path,
                      std::string* param = nullptr) {
  std::vector<std::pair<std::string_view, std::string>> params;
  const auto* route = r.Match(method, path, params);
  if (param) {
    param->clear();
    // The name is a string_view, which has no operator+ with a string literal, hence the copy.
    for (auto& [k, v] : params) *param += std::string(k) + "=" + v + ";";
  }
  return route ? route->path : "";
}
}  // namespace

// The fixed routes stand both before and after their parameter rivals (profile after :userId,
// allocatedList before :roleId), so neither registration order can explain the result.
TEST(Router, FixedSegmentsWinOverParameters) {
  Router r;
  r.Add("GET", "/system/user/:userId", {});
  r.Add("GET", "/system/user/profile", {});
  r.Add("GET", "/system/user/", {});
  r.Add("GET", "/system/role/authUser/allocatedList", {});
  r.Add("GET", "/system/role/:roleId", {});
  r.Add("DELETE", "/system/logininfor/:infoIds", {});
  r.Add("DELETE", "/system/logininfor/clean", {});
  r.Add("GET", "/upFiles/*filepath", {});

  std::string p;
  EXPECT_EQ(MatchName(r, "GET", "/system/user/profile"), "/system/user/profile");
  EXPECT_EQ(MatchName(r, "GET", "/system/user/7", &p), "/system/user/:userId");
  EXPECT_EQ(p, "userId=7;");
  EXPECT_EQ(MatchName(r, "GET", "/system/user/"), "/system/user/");
  EXPECT_EQ(MatchName(r, "GET", "/system/user"), "");  // trailing slash is significant
  EXPECT_EQ(MatchName(r, "GET", "/system/role/authUser/allocatedList"),
            "/system/role/authUser/allocatedList");
  // The fixed segment authUser exists, but no route ends there, so the match has to fall back to
  // :roleId.
  EXPECT_EQ(MatchName(r, "GET", "/system/role/authUser"), "/system/role/:roleId");
  EXPECT_EQ(MatchName(r, "DELETE", "/system/logininfor/clean"), "/system/logininfor/clean");
  EXPECT_EQ(MatchName(r, "DELETE", "/system/logininfor/1,2", &p), "/system/logininfor/:infoIds");
  EXPECT_EQ(MatchName(r, "GET", "/system/user/7/x"), "");  // a parameter is one segment
  EXPECT_EQ(MatchName(r, "PUT", "/system/user/7"), "");    // no 405s: just no match
  EXPECT_EQ(MatchName(r, "GET", "/upFiles/person/a.jpg", &p), "/upFiles/*filepath");
  // A catch-all value keeps its leading slash, unlike a parameter's value.
  EXPECT_EQ(p, "filepath=/person/a.jpg;");
  EXPECT_EQ(MatchName(r, "GET", "/upFiles"), "");
}

TEST(Router, RefusesDuplicatesAndConflicts) {
  Router r;
  r.Add("GET", "/a/:id", {});
  EXPECT_THROW(r.Add("GET", "/a/:id", {}), std::invalid_argument);
  // The parameter's name does not tell two routes apart: both patterns would match the same paths.
  // Another method, as below, is a separate set of routes.
  EXPECT_THROW(r.Add("GET", "/a/:other", {}), std::invalid_argument);
  EXPECT_NO_THROW(r.Add("POST", "/a/:id", {}));
  EXPECT_THROW(r.Add("GET", "a", {}), std::invalid_argument);
}

// A path as it came on the request line: slashes split it before the segments are decoded, so
// an encoded slash stays inside its parameter; otherwise the result equals matching the decoded
// path.
TEST(Router, EncodedPathsSplitBeforeDecoding) {
  Router r;
  r.Add("GET", "/system/logininfor/unlock/:userName", {});
  r.Add("GET", "/system/user/profile", {});
  r.Add("GET", "/upFiles/*filepath", {});
  // Malformed escapes stay as text while valid ones beside them are decoded: in "bad%zz%2F%4" only
  // %2F changes, giving "bad%zz/%4". Fixed segments are compared decoded, so %75ser equals user.
  // In a catch-all the ".." arrives as it is, not resolved.
  struct Case {
    std::string raw, route, params;
  } cases[] = {
      {"/system/logininfor/unlock/a%2Fb", "/system/logininfor/unlock/:userName", "userName=a/b;"},
      {"/system/logininfor/unlock/%E5%BC%A0%2f%20x%25", "/system/logininfor/unlock/:userName", "userName=张/ x%;"},
      {"/system/logininfor/unlock/bad%zz%2F%4", "/system/logininfor/unlock/:userName", "userName=bad%zz/%4;"},
      {"/system/%75ser/profile", "/system/user/profile", ""},
      {"/system/logininfor/unlock/a/b", "", ""},
      {"/upFiles/a%2F..%2Fb/c.jpg", "/upFiles/*filepath", "filepath=/a/../b/c.jpg;"},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<std::string_view, std::string>> params;
    const auto* route = r.MatchEncoded("GET", c.raw, params);
    std::string got;
    for (auto& [k, v] : params) got += std::string(k) + "=" + v + ";";
    EXPECT_EQ(route ? route->path : "", c.route) << c.raw;
    // Captures are compared only on a match; after a failed one nothing is expected of them.
    if (route) EXPECT_EQ(got, c.params) << c.raw;
  }
}
