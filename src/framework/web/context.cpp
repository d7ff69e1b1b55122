#include "framework/web/context.h"

namespace kv::web {

std::string DumpJson(const nlohmann::json& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string Context::Param(std::string_view name) const {
  for (const auto& [k, v] : params_)
    if (k == name) return v;
  return "";
}

std::string Context::Query(const std::string& name) const {
  auto it = req.params.find(name);
  if (it != req.params.end()) return it->second;
  // Text fields of a multipart form arrive among the files.
  auto f = req.files.find(name);
  if (f != req.files.end() && f->second.filename.empty()) return f->second.content;
  return "";
}

bool Context::HasQuery(const std::string& name) const {
  if (req.params.count(name)) return true;
  auto f = req.files.find(name);
  return f != req.files.end() && f->second.filename.empty();
}

const httplib::MultipartFormData* Context::FormFile(const std::string& name) const {
  auto f = req.files.find(name);
  if (f == req.files.end() || f->second.filename.empty()) return nullptr;
  return &f->second;
}

void Context::Run() {
  index_ = 0;
  Next();
}

void Context::Next() {
  while (chain_ && index_ < chain_->size() && !aborted_) {
    std::size_t i = index_++;
    (*chain_)[i](*this);
  }
}

void Context::JSON(int status, const nlohmann::json& body) {
  Data(status, "application/json; charset=utf-8", DumpJson(body));
}

void Context::Data(int status, const std::string& contentType, std::string body) {
  res.status = status;
  res.body = std::move(body);
  SetHeader("Content-Type", contentType);
  written_ = true;
}

bool Context::IsJsonBody() const {
  std::string ct = req.get_header_value("Content-Type");
  return ct.find("application/json") != std::string::npos;
}

nlohmann::json Context::ParseBody() const {
  if (req.body.empty()) throw dal::BindError("EOF");
  nlohmann::json j = nlohmann::json::parse(req.body, nullptr, false);
  if (j.is_discarded()) throw dal::BindError("invalid character in JSON body");
  return j;
}

}  // namespace kv::web
