#pragma once
// The reply envelope of every API call: written as one flat JSON object with `code`, `msg`
// and the data entries beside them, always with HTTP status 200 unless set.
//
//   response::NewSuccess().SetData("data", user).Json(c);
//   response::NewSuccess().SetPageData(rows, total).Json(c);
//   response::NewError().SetMsg(e.what()).Json(c);

#include <nlohmann/json.hpp>
#include <string>

#include "framework/web/context.h"

namespace kv::response {

inline constexpr int CodeSuccess = 200;
inline constexpr int CodeBadRequest = 400;
inline constexpr int CodeUnauthorized = 401;
inline constexpr int CodeError = 500;
inline constexpr int CodeForbidden = 601;

class Response {
 public:
  int Status = 200;
  int Code = CodeSuccess;
  std::string Msg;
  nlohmann::json Data = nlohmann::json::object();

  Response& SetStatus(int s) {
    Status = s;
    return *this;
  }
  Response& SetCode(int code) {
    Code = code;
    return *this;
  }
  Response& SetMsg(std::string msg) {
    Msg = std::move(msg);
    return *this;
  }
  // The keys "code" and "msg" are the envelope's own: setting them changes nothing.
  Response& SetData(const std::string& key, nlohmann::json value);
  Response& SetPageData(nlohmann::json rows, std::int64_t total);
  Response& SetDataMap(const nlohmann::json& entries);

  nlohmann::json ToJson() const;
  void Json(web::Context& c) const;
  // Reads code and msg back from a reply's JSON text (code 0 and "" when unreadable).
  static Response Parse(const std::string& body);
};

Response NewSuccess();
Response NewError();

}  // namespace kv::response
