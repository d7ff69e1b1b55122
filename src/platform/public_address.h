#pragma once
// The wide-area address printed at start-up: the configured domain, or the machine's public
// address as what-is-my-address web services report it.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kv::platform {

// Hands the address from its task to the start-up thread. One text is enough (the task puts
// once), and the start-up waits for it only a short while, so a slow service cannot hold it up.
class TextSlot {
 public:
  void Put(std::string text);
  // The text, once one arrives within `limit`; nullopt when none arrived in time.
  std::optional<std::string> WaitFor(std::chrono::milliseconds limit);

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::optional<std::string> text_;
};

// Asks the services in order (GET, each request limited to `limit` in total); the first one that
// answers 200 with a body whose first 64 bytes, trimmed, parse as an IPv4 or IPv6 address gives
// the result. Empty when none does.
std::string GetPublicIP(const std::vector<std::string>& urls,
                        std::chrono::milliseconds limit = std::chrono::seconds(3));

// The task's result: from `domain` when it is set and does not begin with "localhost" (the
// listen address appended when it holds no ":"; "https://" when `ssl`), else
// "http://<public address><listen address>", else empty.
std::string WideAreaAddress(const std::string& domain, bool ssl, const std::string& listenAddr,
                            const std::vector<std::string>& urls,
                            std::chrono::milliseconds limit = std::chrono::seconds(3));

// Starts the task on a thread of its own; it puts its one text into `slot`.
void StartPublicAddressTask(std::string domain, bool ssl, std::string listenAddr,
                            std::vector<std::string> urls, std::shared_ptr<TextSlot> slot);

// The console line for what arrived: the address, the empty text (none found) or nothing in
// time.
std::string WideAreaLine(const std::optional<std::string>& arrived, const std::string& listenAddr);

}  // namespace kv::platform
