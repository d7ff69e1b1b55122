/*
 * Writes login-log rows in the background so that the caller doesn't wait for the database.
 * CreateSysLogininfor cuts the texts to their column widths on the caller's thread and pushes the
 * entry onto a bounded queue; one detached thread takes entries off in arrival order and inserts
 * them. The mutex guards the queue alone and is not held during an insert.
 */
#include "app/service/system/logininfor_service.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "app/model/system/sys_logininfor.h"

namespace kv::service::system {

namespace {

using dto::system::SaveLogininforRequest;

// Column widths in characters, as in db/schema.sql.
constexpr std::size_t kUserNameWidth = 128;
constexpr std::size_t kIpaddrWidth = 128;
constexpr std::size_t kLocationWidth = 255;
constexpr std::size_t kBrowserWidth = 50;
constexpr std::size_t kOsWidth = 50;
constexpr std::size_t kStatusWidth = 1;
constexpr std::size_t kMsgWidth = 255;

// Length of the valid UTF-8 sequence at s[i], or 0.
std::size_t Utf8Len(const std::string& s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  // The lead byte's high bits give the length: 0xE4 >> 4 is 14, so three bytes. A continuation
  // byte in lead position gives 0.
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  // Must come before the loop, which reads up to s[i + n - 1].
  if (n == 0 || i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k)
    if ((b(i + k) & 0xC0) != 0x80) return 0;
  // Leads 0xC0 and 0xC1 could only encode values below 0x80, which belong in one byte.
  if (n == 2 && c < 0xC2) return 0;
  if (n == 3) {
    unsigned cp = ((c & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
    // Refuses overlong forms and the surrogate range, which UTF-8 may not carry.
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  }
  if (n == 4) {
    unsigned cp = ((c & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) | ((b(i + 2) & 0x3F) << 6) |
                  (b(i + 3) & 0x3F);
    // The upper bound matters for leads 0xF5 to 0xF7, which pass the lead-byte test: 0xF5 already
    // starts at 0x140000.
    if (cp < 0x10000 || cp > 0x10FFFF) return 0;
  }
  return n;
}

// Counts characters, not bytes. An invalid byte becomes U+FFFD, uses one character of the width
// and advances one byte, so the loop always moves on.
std::string Fit(const std::string& s, std::size_t width) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < s.size() && chars < width; ++chars) {
    std::size_t n = Utf8Len(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s, i, n);
      i += n;
    }
  }
  return out;
}

// One writer thread drains the queue. It and the queue live until the process ends, so no
// static destructor runs under it.
class Writer {
 public:
  static Writer& Instance() {
    static Writer* w = new Writer();
    return *w;
  }

  void Push(SaveLogininforRequest r) {
    {
      std::lock_guard lock(mu_);
      if (queue_.size() >= kLogininforQueueLimit) return;
      queue_.push_back(std::move(r));
    }
    cv_.notify_one();
  }

 private:
  Writer() {
    // Started in the constructor body, when the mutex, condition variable and queue are already
    // built.
    std::thread([this] { Run(); }).detach();
  }

  void Run() {
    for (;;) {
      SaveLogininforRequest r;
      {
        std::unique_lock lock(mu_);
        // The predicate covers spurious wake-ups and entries pushed before the wait began, whose
        // notification nobody received.
        cv_.wait(lock, [&] { return !queue_.empty(); });
        r = std::move(queue_.front());
        queue_.pop_front();
      }
      Store(r);
    }
  }

  static void Store(const SaveLogininforRequest& r) {
    if (!dal::HasDB()) return;
    model::system::SysLogininfor row;
    row.UserName = r.UserName;
    row.Ipaddr = r.Ipaddr;
    row.LoginLocation = r.LoginLocation;
    row.Browser = r.Browser;
    row.Os = r.Os;
    row.Status = r.Status.empty() ? "0" : r.Status;
    row.Msg = r.Msg;
    row.LoginTime = r.LoginTime;
    // An exception that left the thread's function would end the whole process, so it must be
    // caught here.
    try {
      dal::Insert(dal::DB(), row);
    } catch (const std::exception&) {
      // Dropped: a login-log failure never reaches the user.
    }
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<SaveLogininforRequest> queue_;
};

}  // namespace

SaveLogininforRequest FitLogininforColumns(SaveLogininforRequest r) {
  r.UserName = Fit(r.UserName, kUserNameWidth);
  r.Ipaddr = Fit(r.Ipaddr, kIpaddrWidth);
  r.LoginLocation = Fit(r.LoginLocation, kLocationWidth);
  r.Browser = Fit(r.Browser, kBrowserWidth);
  r.Os = Fit(r.Os, kOsWidth);
  r.Status = Fit(r.Status, kStatusWidth);
  r.Msg = Fit(r.Msg, kMsgWidth);
  return r;
}

std::string LogininforService::CreateSysLogininfor(
    const std::string& userName, const std::string& ipaddr, const std::string& loginLocation,
    const std::string& browser, const std::string& os, const std::string& status,
    const std::string& msg, const datetime::Datetime& loginTime) {
  // The time comes from the caller, so waiting in the queue does not shift it.
  SaveLogininforRequest r{userName, ipaddr, loginLocation, browser, os, status, msg, loginTime};
  Writer::Instance().Push(FitLogininforColumns(std::move(r)));
  return "";
}

}  // namespace kv::service::system
