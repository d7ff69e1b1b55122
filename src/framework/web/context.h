#pragma once
// One request on its way through a chain of handlers. Handlers bind the request into request
// records, answer it, or stop the chain.

#include <httplib.h>

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/dal/record.h"

namespace kv::web {

class Context;
using Handler = std::function<void(Context&)>;
using Chain = std::vector<Handler>;

// JSON text of a value; invalid UTF-8 in texts is replaced, never a failure.
std::string DumpJson(const nlohmann::json& j);

// The answer to a multipart form that lacks the file field a handler takes (FormFile is null).
inline constexpr const char* kErrNoSuchFile = "http: no such file";

// Throws dal::BindError for the first field flagged kBindRequired whose value is empty (a
// missing key, null, 0 or "").
template <dal::Record T>
void CheckRequiredFields(const T& r) {
  dal::ForEachField<T>([&](const auto& f) {
    using M = typename std::remove_cvref_t<decltype(f)>::Member;
    if (!(f.flags & dal::kBindRequired) || !dal::Codec<M>::IsEmpty(r.*(f.member))) return;
    throw dal::BindError("binding: field " + std::string(f.json) + " is required");
  });
}

// A file of a multipart form. The engine writes each file part to a spool file while it
// arrives (`spoolPath`), so an upload never lives whole in memory; a request built in memory
// (in-process tests) carries the file in `content` instead. Handlers read the first bytes for
// content checks and store the file with SaveAs, which moves a spool file into place.
struct UploadedFile {
  std::string name;          // the form field
  std::string filename;      // the client's file name, uncleaned
  std::string content_type;  // the part's Content-Type
  std::string spoolPath;     // "" when `content` holds the file
  std::string content;
  std::int64_t size = 0;

  // The first `n` bytes (fewer when the file is shorter).
  std::string Head(std::size_t n) const;
  // The whole file; for the few readers that need it in memory (small files only).
  std::string ReadAll() const;
  // Stores the file at `path` (mode 0644): a spool file is renamed there (copied when the
  // folders lie on different file systems), content is written. With `exclusive`, an existing
  // file at `path` is never replaced (fails with EEXIST). Returns 0 or the errno of the failure.
  int SaveAs(const std::string& path, bool exclusive) const;
};

// The spool files of one request, by form field.
using SpooledFiles = std::multimap<std::string, UploadedFile>;

class Context {
 public:
  Context(const httplib::Request& req, httplib::Response& res) : req(req), res(res) {}

  const httplib::Request& req;
  httplib::Response& res;

  const std::string& Method() const { return req.method; }
  const std::string& Path() const { return req.path; }

  // A path parameter by the name its route gives it ("" when absent).
  std::string Param(std::string_view name) const;
  // A query field, or for url-encoded and multipart forms a form field ("" when absent).
  std::string Query(const std::string& name) const;
  bool HasQuery(const std::string& name) const;
  std::string Header(const std::string& name) const { return req.get_header_value(name); }
  // Sets a reply header, replacing an earlier value (httplib's own set_header appends).
  void SetHeader(const std::string& name, const std::string& value) {
    res.headers.erase(name);
    res.headers.emplace(name, value);
  }
  // The connection's peer address (no proxy is trusted).
  const std::string& RemoteAddr() const { return req.remote_addr; }
  // An uploaded file of a multipart form, or null.
  const UploadedFile* FormFile(const std::string& name) const;
  // Set by the engine: the request's spooled file parts (they are not in req.files).
  void SetSpooledFiles(const SpooledFiles* files) { spooled_ = files; }

  // Runs the rest of the chain; used by middlewares that act after the handler.
  void Next();
  // Stops the chain: nothing behind the current handler runs.
  void Abort() { aborted_ = true; }
  bool IsAborted() const { return aborted_; }

  // Values that middlewares hand to the handlers behind them.
  template <typename T>
  void Set(const std::string& key, T value) {
    values_[key] = std::move(value);
  }
  template <typename T>
  const T* Get(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : std::any_cast<T>(&it->second);
  }

  void JSON(int status, const nlohmann::json& body);
  void Data(int status, const std::string& contentType, std::string body);
  void Status(int status) {
    res.status = status;
    written_ = true;
  }
  bool Written() const { return written_; }

  // Binding into declared request records; throws dal::BindError.
  template <dal::Record T>
  T BindJSON() const {
    T out{};
    BindJSONInto(out);
    return out;
  }
  template <dal::Record T>
  void BindJSONInto(T& out) const {
    nlohmann::json j = ParseBody();
    dal::FromJson(j, out);
    CheckRequiredFields(out);
  }
  // Query fields, then url-encoded or multipart form fields, by the records' JSON keys.
  template <dal::Record T>
  T BindQuery() const {
    T out{};
    BindQueryInto(out);
    return out;
  }
  template <dal::Record T>
  void BindQueryInto(T& out) const {
    dal::ForEachField<T>([&](const auto& f) {
      if (f.json.empty()) return;
      using M = typename std::remove_cvref_t<decltype(f)>::Member;
      if constexpr (requires(M& m) { dal::Codec<M>::FromText(std::string_view(), m); }) {
        std::string key(f.json);
        if (!HasQuery(key)) return;
        std::string v = Query(key);
        if (!dal::Codec<M>::FromText(v, out.*(f.member)))
          throw dal::BindError("strconv: parsing \"" + v + "\" for field " + key + ": invalid syntax");
      }
    });
    CheckRequiredFields(out);
  }
  // JSON body when the request says so, else query and form fields.
  template <dal::Record T>
  T Bind() const {
    return IsJsonBody() ? BindJSON<T>() : BindQuery<T>();
  }
  bool IsJsonBody() const;
  // The body as JSON; throws dal::BindError when it is not.
  nlohmann::json ParseBody() const;

  // Set by the router for the matched route.
  void SetRoute(const Chain* chain, std::vector<std::pair<std::string_view, std::string>> params) {
    chain_ = chain;
    params_ = std::move(params);
    index_ = 0;
  }
  void Run();

 private:
  const Chain* chain_ = nullptr;
  std::size_t index_ = 0;
  bool aborted_ = false;
  bool written_ = false;
  std::vector<std::pair<std::string_view, std::string>> params_;
  std::unordered_map<std::string, std::any> values_;
  const SpooledFiles* spooled_ = nullptr;
  mutable SpooledFiles inMemory_;  // FormFile's view of req.files
};

}  // namespace kv::web
