#pragma once
// A small HTTP client for the outside web services (geolocation, public address).

#include <atomic>
#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kv::curl {

// Bounds a request: a deadline, and a flag that aborts it when set.
struct RequestContext {
  std::optional<std::chrono::steady_clock::time_point> deadline;
  const std::atomic<bool>* cancelled = nullptr;
};

struct RequestParam {
  std::string Url;
  std::string Method;  // "post" (any case) sends a POST, anything else a GET
  std::map<std::string, std::string> Header;
  std::map<std::string, std::string> Query;                // GET: merged into the address's query
  std::optional<nlohmann::json> Json;                      // POST body, encoded as JSON
  std::optional<std::map<std::string, std::string>> Form;  // POST body, URL-encoded; wins over Json
  std::string Body;                                        // POST body; wins over both when set
  std::optional<RequestContext> Context;
};

struct SendResult {
  std::string body;   // the response body, whatever the HTTP status
  std::string error;  // empty on success
  bool ok() const { return error.empty(); }
};

class Request {
 public:
  // Sends the request and reads the whole body. Only failures to build, send or read are errors;
  // an HTTP error status is not. Bodies over 8 MiB are refused.
  SendResult Send(RequestParam& param) const;
};

// "content-type" -> "Content-Type"; a name with characters outside a token stays as given.
std::string CanonicalHeaderKey(const std::string& name);

// Percent-encoding of a query component: letters, digits and -_.~ stay, a blank becomes "+".
std::string QueryEscape(const std::string& s);

}  // namespace kv::curl
