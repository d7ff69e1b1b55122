/*
 * Checks the HTTP client by sending real requests to the echo routes of FakeServices. Each case
 * fills a RequestParam and passes it to Send; the test then looks at the result and, on success,
 * at the request as the server received it. A result is ok once an answer arrives, whatever its
 * status; refused connections, unusable input, deadlines and cancellation make it fail.
 */
#include "common/curl/request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "fake_services.h"

namespace kv::curl {
namespace {

class RequestTest : public ::testing::Test {
 protected:
  // The port is only known at run time, so URLs are built through this helper.
  std::string Url(const std::string& rest) {
    return "http://127.0.0.1:" + std::to_string(fake_.Port()) + rest;
  }
  testgeo::FakeServices fake_;
  Request client_;
};

TEST_F(RequestTest, GetMergesTheQuerySortedAndReturnsTheBodyWhateverTheStatus) {
  RequestParam p;
  p.Url = Url("/echo?z=1&b=old&b=older&a=x%20y");
  // The new b replaces both values in the URL, while a and z are kept. All keys are then sorted
  // and encoded again, which turns x%20y into x+y.
  p.Query = {{"b", "new value"}, {"c", "&=?/"}};
  p.Header = {{"x-custom-thing", "1"}, {"accept", "application/json"}};
  SendResult r = client_.Send(p);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.body, "echo body") << "a 503 answer is no failure of the request";
  auto seen = fake_.Echoed();
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.target, "/echo?a=x+y&b=new+value&c=%26%3D%3F%2F&z=1");
  EXPECT_EQ(p.Url, Url("/echo?a=x+y&b=new+value&c=%26%3D%3F%2F&z=1")) << "written back";
  EXPECT_EQ(seen.get_header_value("X-Custom-Thing"), "1");
  EXPECT_EQ(seen.get_header_value("Accept"), "application/json");
}

TEST_F(RequestTest, MethodOtherThanPostIsGet) {
  // Even "put" and "delete" go out as GET, and the body is dropped.
  for (const char* m : {"", "GET", "put", "delete"}) {
    RequestParam p;
    p.Url = Url("/echo");
    p.Method = m;
    p.Body = "ignored";
    ASSERT_TRUE(client_.Send(p).ok());
    EXPECT_EQ(fake_.Echoed().method, "GET") << m;
    EXPECT_TRUE(fake_.Echoed().body.empty());
  }
}

TEST_F(RequestTest, PostBodyPrecedenceAndNoContentTypeOfItsOwn) {
  struct Case {
    const char* name;
    RequestParam p;
    std::string body;
  };
  RequestParam json, form, body;
  json.Json = nlohmann::json{{"k", "v"}};
  form.Json = json.Json;
  form.Form = std::map<std::string, std::string>{{"b", "2 3"}, {"a", "1"}};
  // Each case keeps the fields of the one before, so the body that arrives shows which field takes
  // precedence.
  body = form;
  body.Body = "raw";
  const Case cases[] = {{"json", json, R"({"k":"v"})"},
                        {"form replaces json", form, "a=1&b=2+3"},
                        {"body replaces both", body, "raw"}};
  // Each case is copied because the table is const and Send writes the final URL back into its
  // parameter.
  for (auto c : cases) {
    c.p.Url = Url("/echo");
    c.p.Method = "POST";
    ASSERT_TRUE(client_.Send(c.p).ok()) << c.name;
    auto seen = fake_.Echoed();
    EXPECT_EQ(seen.method, "POST") << c.name;
    EXPECT_EQ(seen.body, c.body) << c.name;
    EXPECT_FALSE(seen.has_header("Content-Type")) << c.name;
  }
  RequestParam typed = json;
  typed.Url = Url("/echo");
  // The method is matched without regard to case.
  typed.Method = "Post";
  typed.Header = {{"content-type", "application/json"}};
  ASSERT_TRUE(client_.Send(typed).ok());
  EXPECT_EQ(fake_.Echoed().get_header_value("Content-Type"), "application/json");
}

TEST_F(RequestTest, FailuresAreErrors) {
  RequestParam refused;
  // Nothing is expected to listen on port 1, so the connection is refused.
  refused.Url = "http://127.0.0.1:1/";
  EXPECT_FALSE(client_.Send(refused).ok());

  RequestParam bad;
  bad.Url = "not a url";
  EXPECT_FALSE(client_.Send(bad).ok());

  RequestParam other;
  other.Url = "file:///etc/passwd";
  EXPECT_FALSE(client_.Send(other).ok()) << "only http and https";

  RequestParam injected;
  injected.Url = Url("/echo");
  // The line break would start a second header on the wire, so the whole request is refused.
  injected.Header = {{"X-A", "1\r\nX-Injected: yes"}};
  EXPECT_FALSE(client_.Send(injected).ok());
}

TEST_F(RequestTest, DeadlineAndCancellationEndTheRequest) {
  RequestParam p;
  p.Url = Url("/slow");
  p.Context =
      RequestContext{std::chrono::steady_clock::now() + std::chrono::milliseconds(300), nullptr};
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client_.Send(p).ok());
  // The route answers after 4 seconds, so ending within 2.5 proves that the 300 ms deadline cut it
  // short.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));

  RequestParam past;
  past.Url = Url("/echo");
  // A deadline already past fails the request, although this route answers at once.
  past.Context =
      RequestContext{std::chrono::steady_clock::now() - std::chrono::seconds(1), nullptr};
  EXPECT_FALSE(client_.Send(past).ok());

  std::atomic<bool> cancelled{false};
  RequestParam c;
  c.Url = Url("/slow");
  // With no deadline set, only the flag can end this request early. Send gets a pointer to it, so
  // the flag must outlive the call, and it is atomic because another thread sets it.
  c.Context = RequestContext{std::nullopt, &cancelled};
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancelled = true;
  });
  start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client_.Send(c).ok());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
  canceller.join();
}

TEST(CanonicalHeaderKey, Forms) {
  EXPECT_EQ(CanonicalHeaderKey("content-type"), "Content-Type");
  EXPECT_EQ(CanonicalHeaderKey("USER-AGENT"), "User-Agent");
  EXPECT_EQ(CanonicalHeaderKey("referer"), "Referer");
  EXPECT_EQ(CanonicalHeaderKey("x-a-b"), "X-A-B");
  // A space is not allowed in a header name, so the text is returned unchanged instead of being
  // capitalised.
  EXPECT_EQ(CanonicalHeaderKey("bad name"), "bad name");
}

}  // namespace
}  // namespace kv::curl
