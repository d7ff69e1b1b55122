/*
 * Runs a real HTTP server on its own thread for the lifetime of the object. A service request is
 * recorded and its prepared answer copied under one mutex, the same one that guards the test's
 * calls from the other thread. A test calls Set first, then runs the code under test, then reads
 * Requests or ServicesAsked. The echo routes keep only the latest raw request, which Echoed
 * returns.
 */
#pragma once
// Stand-ins for the outside geolocation services: one HTTP server on 127.0.0.1 with a base
// address per service kind, answering what the test sets and recording what it was asked.

#include <httplib.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kv::testgeo {

struct Seen {
  std::string service;  // "s1".."s4"
  std::string path;
  std::map<std::string, std::string> query;
  std::map<std::string, std::string> headers;
};

struct Answer {
  int status = 200;
  std::string body;
  // Waited out before the response is filled in, to play a slow service.
  std::chrono::milliseconds delay{0};
};

class FakeServices {
 public:
  FakeServices() {
    auto handle = [this](const std::string& service) {
      // The inner lambda outlives this call, so it holds its own copy of the service name.
      return [this, service](const httplib::Request& req, httplib::Response& res) {
        Answer a;
        {
          std::lock_guard<std::mutex> lock(mu_);
          Seen s{service, req.path, {}, {}};
          // Parameters and headers may repeat; in these maps the last value wins. Unlike httplib's
          // own header lookup, the map is case-sensitive, so a test must use the spelling that was
          // sent.
          for (const auto& [k, v] : req.params) s.query[k] = v;
          for (const auto& [k, v] : req.headers) s.headers[k] = v;
          seen_.push_back(s);
          auto it = answers_.find(service);
          // A service without a prepared answer replies 404 with an empty body, which lets tests
          // leave out the services that should fail.
          a = it == answers_.end() ? Answer{404, "", {}} : it->second;
        }
        // The sleep comes after the lock is released, so a slow answer does not hold up other
        // requests or the test's own calls.
        if (a.delay.count() > 0) std::this_thread::sleep_for(a.delay);
        res.status = a.status;
        res.set_content(a.body, "application/json");
      };
    };
    server_.Get("/s1/get", handle("s1"));
    server_.Get("/s2/ws/location/v1/ip", handle("s2"));
    server_.Get(R"(/s3/([^/]+)/json)", handle("s3"));
    server_.Get(R"(/s4/json/([^/]+))", handle("s4"));
    // Echo for the HTTP client: records the raw request and answers status 503 with a body.
    auto echo = [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard<std::mutex> lock(mu_);
        echoed_ = req;
      }
      if (req.path == "/slow") std::this_thread::sleep_for(std::chrono::milliseconds(4000));
      res.status = 503;
      res.set_content("echo body", "text/plain");
    };
    server_.Get("/echo", echo);
    server_.Post("/echo", echo);
    server_.Get("/slow", echo);
    // Binding before the thread starts fixes the port, so Base and Port are valid once the
    // constructor returns. The wait for is_running ensures that the first request finds a
    // listener.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~FakeServices() {
    // Stopping makes listen_after_bind return; without it the join would wait forever.
    server_.stop();
    thread_.join();
  }

  std::string Base(const std::string& service) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + service;
  }
  std::vector<std::string> AllBases() const {
    return {Base("s1"), Base("s2"), Base("s3"), Base("s4")};
  }
  int Port() const { return port_; }

  void Set(const std::string& service, Answer a) {
    std::lock_guard<std::mutex> lock(mu_);
    answers_[service] = std::move(a);
  }
  std::vector<Seen> Requests() {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
  }
  std::vector<std::string> ServicesAsked() {
    std::vector<std::string> out;
    // The lock is taken inside Requests, which returns a copy. Holding mu_ here as well would
    // deadlock, since std::mutex is not recursive.
    for (const auto& s : Requests()) out.push_back(s.service);
    return out;
  }
  void Reset() {
    std::lock_guard<std::mutex> lock(mu_);
    seen_.clear();
    answers_.clear();
  }

  httplib::Request Echoed() {
    std::lock_guard<std::mutex> lock(mu_);
    return echoed_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::vector<Seen> seen_;
  std::map<std::string, Answer> answers_;
  httplib::Request echoed_;
};

}  // namespace kv::testgeo
