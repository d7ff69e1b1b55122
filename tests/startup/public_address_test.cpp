// The wide-area address: the configured domain, or what-is-my-address services (fakes on
// 127.0.0.1) asked in order under their limits.

#include "platform/public_address.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/private_server_fixture.h"

namespace {

using namespace std::chrono_literals;
using kv::platform::WideAreaAddress;

// A fake service on 127.0.0.1 answering every GET with a fixed status and body after a delay.
class FakeService {
 public:
  // The handler copies status and body because it outlives the constructor's arguments. It counts
  // the hit before the delay, so a request the caller gives up on is counted too. The port is
  // bound before the thread starts, which makes Url() valid as soon as the object exists.
  FakeService(int status, std::string body, std::chrono::milliseconds delay = 0ms) {
    server_.Get(".*", [=, this](const httplib::Request&, httplib::Response& res) {
      ++hits_;
      std::this_thread::sleep_for(delay);
      res.status = status;
      res.set_content(body, "text/plain");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Bound and listening already: early requests wait in the backlog.
  }
  // Stopping makes the listening call return so that the join can finish; destroying a thread that
  // is still joinable would end the whole process.
  ~FakeService() {
    server_.stop();
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/ip"; }
  int hits() const { return hits_; }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  // Raised on the server's threads and read by the test, hence atomic.
  std::atomic<int> hits_{0};
};

// An address where nothing answers.
std::string ClosedUrl() { return "http://127.0.0.1:" + std::to_string(kvhost::FreePort()) + "/ip"; }

TEST(PublicAddress, AFailingServiceHandsOverToTheNext) {
  struct Case {
    const char* name;
    int status;
    std::string body;
  };
  // The first body is a good address, so the status alone must rule it out. In the third, 70
  // blanks push the address past the 64 bytes that are read, leaving only blanks.
  const std::vector<Case> firsts = {
      {"status 500", 500, "203.0.113.9"},
      {"200 with an error page", 200, "<html><body>rate limited</body></html>"},
      {"200 with an address cut after 64 bytes", 200, std::string(70, ' ') + "203.0.113.9"},
      {"200 with an address and a zone", 200, "fe80::1%eth0"},
  };
  FakeService second(200, "  203.0.113.5\r\n");
  for (const auto& c : firsts) {
    FakeService first(c.status, c.body);
    EXPECT_EQ(WideAreaAddress("", false, ":8080", {first.Url(), second.Url()}),
              "http://203.0.113.5:8080")
        << c.name;
    // A failing service is asked once and not retried.
    EXPECT_EQ(first.hits(), 1) << c.name;
  }
  std::string closed = ClosedUrl();
  EXPECT_EQ(WideAreaAddress("", false, ":8080", {closed, second.Url()}), "http://203.0.113.5:8080");
}

TEST(PublicAddress, TheFirstGoodAnswerWinsAndLongBodiesAreReadTo64Bytes) {
  // The address takes 12 bytes, so the 64 bytes read hold it and 52 blanks; "junk" begins at byte
  // 213 and must not spoil the answer.
  FakeService first(200, "198.51.100.7" + std::string(200, ' ') + "junk");
  FakeService second(200, "203.0.113.5");
  EXPECT_EQ(WideAreaAddress("", false, ":9000", {first.Url(), second.Url()}),
            "http://198.51.100.7:9000");
  EXPECT_EQ(second.hits(), 0);

  // An IPv6 answer gets brackets so that the port can follow it.
  FakeService v6(200, "2001:db8::1\n");
  EXPECT_EQ(WideAreaAddress("", false, ":9000", {v6.Url()}), "http://[2001:db8::1]:9000");
}

TEST(PublicAddress, NoAnswerAtAllGivesTheEmptyText) {
  FakeService bad(404, "not found");
  EXPECT_EQ(WideAreaAddress("", false, ":8080", {bad.Url(), ClosedUrl()}), "");
  EXPECT_EQ(WideAreaAddress("", false, ":8080", {}), "") << "no services configured";
  // An empty text means the search ended without an address, and the line says so without
  // mentioning a timeout; an absent value gives the timeout wording instead.
  EXPECT_EQ(kv::platform::WideAreaLine(std::string(""), ":8080"),
            "  • 广域网访问   : http://<公网IP>:8080（需公网IP映射到本机）\n");
}

TEST(PublicAddress, EachRequestHasItsOwnTimeLimit) {
  FakeService hanging(200, "198.51.100.7", 1500ms);
  FakeService good(200, "203.0.113.5");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WideAreaAddress("", false, ":8080", {hanging.Url(), good.Url()}, 300ms),
            "http://203.0.113.5:8080");
  // The bound lies below the 1500 ms delay, so waiting for the hanging service to answer would
  // fail here, while the 300 ms limit leaves room for the second request.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1200ms);
}

TEST(PublicAddress, ASlowServiceGivesTheTimeoutFormAndItsAnswerStaysUnread) {
  // The delay is longer than the one-second wait below but well within the later three-second one.
  FakeService slow(200, "203.0.113.5", 1300ms);
  auto slot = std::make_shared<kv::platform::TextSlot>();
  kv::platform::StartPublicAddressTask("", false, ":8080", {slow.Url()}, slot);
  auto arrived = slot->WaitFor(1s);
  EXPECT_FALSE(arrived.has_value());
  EXPECT_EQ(kv::platform::WideAreaLine(arrived, ":8080"),
            "  • 广域网访问   : http://<公网IP>:8080（获取超时，需公网IP映射到本机）\n");
  // The task still finishes; its text waits in the slot.
  EXPECT_EQ(slot->WaitFor(3s), std::optional<std::string>("http://203.0.113.5:8080"));
}

TEST(PublicAddress, AConfiguredDomainAsksNoService) {
  FakeService svc(200, "203.0.113.5");
  struct Case {
    std::string domain;
    bool ssl;
    std::string want;
  };
  // A port written in the domain is kept; otherwise the listening port is added. The ssl flag
  // picks only the scheme, and outer blanks are dropped.
  const std::vector<Case> cases = {
      {"192.0.2.7", false, "http://192.0.2.7:8080"},
      {"  192.0.2.7  ", false, "http://192.0.2.7:8080"},
      {"192.0.2.7:9000", true, "https://192.0.2.7:9000"},
      {"hr.example.org", true, "https://hr.example.org:8080"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WideAreaAddress(c.domain, c.ssl, ":8080", {svc.Url()}), c.want) << c.domain;
  }
  EXPECT_EQ(svc.hits(), 0);

  // Blank or localhost: the services are asked.
  EXPECT_EQ(WideAreaAddress("localhost:8080", false, ":8080", {svc.Url()}),
            "http://203.0.113.5:8080");
  EXPECT_EQ(WideAreaAddress("   ", false, ":8080", {svc.Url()}), "http://203.0.113.5:8080");
  // One request for each of the two calls above; the cases before them added none.
  EXPECT_EQ(svc.hits(), 2);

  EXPECT_EQ(kv::platform::WideAreaLine(std::string("https://192.0.2.7:9000"), ":8080"),
            "  • 广域网访问   : https://192.0.2.7:9000\n");
}

}  // namespace
