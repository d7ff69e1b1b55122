/*
 * Builds reply envelopes and flattens them into one JSON object for the context to write. Entries
 * gather in Data through chained setters; ToJson adds code and msg last, so they win over entries
 * of those names put into Data directly.
 */
#include "framework/response/response.h"

namespace kv::response {

Response NewSuccess() {
  Response r;
  r.Code = CodeSuccess;
  r.Msg = "成功";
  return r;
}

Response NewError() {
  Response r;
  r.Code = CodeError;
  r.Msg = "失败";
  return r;
}

Response& Response::SetData(const std::string& key, nlohmann::json value) {
  if (key == "code" || key == "msg") return *this;
  Data[key] = std::move(value);
  return *this;
}

Response& Response::SetPageData(nlohmann::json rows, std::int64_t total) {
  // A null list goes out as [], so rows is not null for an empty page.
  if (rows.is_null()) rows = nlohmann::json::array();
  Data["rows"] = std::move(rows);
  Data["total"] = total;
  return *this;
}

Response& Response::SetDataMap(const nlohmann::json& entries) {
  if (!entries.is_object()) return *this;
  // Going through SetData drops code and msg entries of the map too.
  for (auto it = entries.begin(); it != entries.end(); ++it) SetData(it.key(), it.value());
  return *this;
}

nlohmann::json Response::ToJson() const {
  nlohmann::json j = Data.is_object() ? Data : nlohmann::json::object();
  j["code"] = Code;
  j["msg"] = Msg;
  return j;
}

void Response::Json(web::Context& c) const { c.JSON(Status, ToJson()); }

Response Response::Parse(const std::string& body) {
  Response r;
  // Replaces the default 200, so an unreadable body does not pass for a success.
  r.Code = 0;
  nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_object()) {
    if (auto it = j.find("code"); it != j.end() && it->is_number_integer()) r.Code = it->get<int>();
    if (auto it = j.find("msg"); it != j.end() && it->is_string()) r.Msg = it->get<std::string>();
  }
  return r;
}

}  // namespace kv::response
