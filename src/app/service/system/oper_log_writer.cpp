#include "app/service/system/oper_log_writer.h"

#include "app/token/token.h"
#include "common/utils/oper_log_info.h"

namespace kv::service::system {

namespace {

// At most `chars` characters of UTF-8 text, never splitting one; invalid bytes become U+FFFD,
// which the utf8mb4 column would refuse otherwise.
std::string Fit(const std::string& s, std::size_t chars) {
  std::string out;
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size() && count < chars; ++count) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80           ? 1
                      : (b >> 5) == 0x6  ? 2
                      : (b >> 4) == 0xE  ? 3
                      : (b >> 3) == 0x1E ? 4
                                         : 0;
    bool ok = len > 0 && i + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    }
    if (ok && len > 1) {
      // Overlong forms, surrogates and code points beyond U+10FFFF are invalid too.
      char32_t r = len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
      for (std::size_t k = 1; k < len; ++k) r = (r << 6) | (s[i + k] & 0x3F);
      static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      ok = r >= kMin[len] && r <= 0x10FFFF && !(r >= 0xD800 && r <= 0xDFFF);
    }
    if (ok) {
      out.append(s, i, len);
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

}  // namespace

model::system::SysOperLog MakeOperLog(const web::Context& c, const std::string& operName,
                                      const std::string& title, int businessType) {
  utils::OperLogInfo info = utils::GetOperLogInfo(c, operName);
  model::system::SysOperLog row;
  row.Title = Fit(title, model::system::kOperLogTitleChars);
  row.BusinessType = businessType;
  row.OperName = Fit(info.OperName, model::system::kOperLogNameChars);
  row.OperIp = Fit(info.OperIp, model::system::kOperLogIpChars);
  row.OperLocation = Fit(info.OperLocation, model::system::kOperLogLocationChars);
  row.Status = "0";
  row.OperTime = datetime::Datetime::Now();
  return row;
}

void WriteOperLog(dal::Executor& db, const web::Context& c, const std::string& operName,
                  const std::string& title, int businessType) {
  try {
    dal::Insert(db, MakeOperLog(c, operName, title, businessType));
  } catch (...) {
    // The statement failure is already in the console log; the change itself stands.
  }
}

void WriteOperLog(const web::Context& c, const std::string& title, int businessType) {
  std::string name;
  try {
    auto session = token::GetAuthUser(c);
    if (session) name = session.value->UserName;
  } catch (...) {
    // An unreadable session leaves the operator empty.
  }
  if (!dal::HasDB()) return;
  WriteOperLog(dal::DB(), c, name, title, businessType);
}

}  // namespace kv::service::system
