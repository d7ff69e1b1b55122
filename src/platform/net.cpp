/*
 * Tests whether a TCP port answers by trying the resolved addresses in turn until one connects.
 * CanConnect fixes a single deadline before the name lookup, and ConnectOne waits on a
 * non-blocking socket only for what is left of it, so several addresses share the limit instead of
 * getting it each.
 */
#include "platform/net.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/unique_fd.h"

namespace kv::platform {

namespace {

bool ConnectOne(const addrinfo* ai, std::chrono::steady_clock::time_point deadline) {
  UniqueFd sock(
      socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol));
  if (!sock) return false;
  const int fd = sock.Get();
  bool ok = false;
  if (connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
    ok = true;
  } else if (errno == EINPROGRESS) {
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      // The cast rounds down, so less than a millisecond left counts as 0 and ends the attempt.
      // After an interrupted poll the rest is computed afresh, so signals cannot stretch the
      // limit.
      if (left.count() <= 0) break;
      pollfd p{fd, POLLOUT, 0};
      int n = poll(&p, 1, static_cast<int>(left.count()));
      if (n < 0 && errno == EINTR) continue;
      if (n == 1) {
        int err = 0;
        socklen_t len = sizeof err;
        // Readiness only says that the attempt is over; SO_ERROR says how: 0 when connected,
        // ECONNREFUSED when refused.
        ok = getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
      }
      break;
    }
  }
  return ok;
}

}  // namespace

bool CanConnect(const std::string& host, int port, std::chrono::milliseconds limit) {
  if (port <= 0 || port > 65535) return false;
  auto deadline = std::chrono::steady_clock::now() + limit;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* res = nullptr;
  std::string service = std::to_string(port);
  if (getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &res) != 0) {
    return false;
  }
  bool ok = false;
  for (addrinfo* ai = res; ai && !ok; ai = ai->ai_next) {
    if (std::chrono::steady_clock::now() >= deadline) break;
    ok = ConnectOne(ai, deadline);
  }
  freeaddrinfo(res);
  return ok;
}

std::string JoinHostPort(const std::string& host, int port) {
  if (host.find(':') != std::string::npos) return "[" + host + "]:" + std::to_string(port);
  return host + ":" + std::to_string(port);
}

}  // namespace kv::platform
