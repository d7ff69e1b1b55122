// Slow clients from many addresses against a running server: `conns` connections spread over
// 127.0.0.2..(1+addrs) send a request line and then one header line a second, never ending
// their heads; meanwhile a client from 127.0.0.99 sends normal requests one after another and
// the tool reports their latency (median, p99, max) and how many got no answer within 5 s.
//   bench_slow_clients PORT [conns=2000] [addrs=20] [requests=200] [path=/api/ping]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int Connect(int port, const std::string& from) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in src{};
  src.sin_family = AF_INET;
  inet_pton(AF_INET, from.c_str(), &src.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void Send(int fd, const std::string& s) { ::send(fd, s.data(), s.size(), MSG_NOSIGNAL); }

// One whole answer's head within `limit`; false when none came.
bool Answered(int fd, std::chrono::milliseconds limit) {
  std::string got;
  auto until = Clock::now() + limit;
  while (got.find("\r\n\r\n") == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buf[4096];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_slow_clients PORT [conns] [addrs] [requests] [path]\n");
    return 2;
  }
  int port = std::atoi(argv[1]);
  int conns = argc > 2 ? std::atoi(argv[2]) : 2000;
  int addrs = argc > 3 ? std::atoi(argv[3]) : 20;
  int requests = argc > 4 ? std::atoi(argv[4]) : 200;
  std::string path = argc > 5 ? argv[5] : "/api/ping";
  rlimit rl{65536, 65536};
  setrlimit(RLIMIT_NOFILE, &rl);

  std::vector<int> slow;
  for (int i = 0; i < conns; ++i) {
    int fd = Connect(port, "127.0.0." + std::to_string(2 + i % addrs));
    if (fd < 0) continue;
    Send(fd, "GET " + path + " HTTP/1.1\r\n");
    slow.push_back(fd);
  }
  std::atomic<bool> stop{false};
  std::thread trickle([&] {
    for (int n = 0; !stop; ++n) {
      for (int fd : slow) Send(fd, "X-Slow-" + std::to_string(n) + ": 1\r\n");
      for (int i = 0; i < 10 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  std::this_thread::sleep_for(std::chrono::seconds(2));

  std::vector<double> ms;
  int unanswered = 0;
  for (int i = 0; i < requests; ++i) {
    int fd = Connect(port, "127.0.0.99");
    auto t0 = Clock::now();
    if (fd >= 0) Send(fd, "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    bool ok = fd >= 0 && Answered(fd, std::chrono::seconds(5));
    double took = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (fd >= 0) ::close(fd);
    if (!ok) ++unanswered;
    ms.push_back(took);
  }
  stop = true;
  trickle.join();
  for (int fd : slow) ::close(fd);
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * ms.size()))]; };
  std::printf("slow connections opened %zu of %d over %d addresses; %d normal requests: "
              "median %.2f ms, p99 %.2f ms, max %.2f ms, unanswered within 5 s: %d\n",
              slow.size(), conns, addrs, requests, at(0.5), at(0.99), ms.back(), unanswered);
  return 0;
}
