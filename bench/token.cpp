// The token check on the per-request path: ParseHS256 of the same valid token over and over
// (what every authenticated request of one client costs), and of a different token each time
// (the cost when nothing is remembered). Prints microseconds per check. Not a test.
//   build/bench/bench_token [iterations, default 200000]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/token/jwt.h"

int main(int argc, char** argv) {
  using namespace kv::token;
  const long n = argc > 1 ? std::atol(argv[1]) : 200000;
  const std::string key = "bench-secret-of-some-length-0123456789";
  const std::int64_t now = std::time(nullptr);
  auto make = [&](long i) {
    SysUserClaim c;
    c.Uuid = "0b9f4e3c-5d3a-4a8e-9c1f-" + std::to_string(100000000000 + i);
    c.Issuer = "kvrsda";
    c.IssuedAt = now;
    c.NotBefore = now;
    return *SignHS256(c, key);
  };
  auto run = [&](const char* name, const std::vector<std::string>& tokens) {
    auto t0 = std::chrono::steady_clock::now();
    long ok = 0;
    for (long i = 0; i < n; ++i)
      ok += ParseHS256(tokens[static_cast<std::size_t>(i) % tokens.size()], key, now).status ==
            ParseStatus::kOk;
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0)
                    .count() / static_cast<double>(n);
    std::printf("%-34s %8.3f us/check  (%ld of %ld valid)\n", name, us, ok, n);
  };
  run("same token each time", {make(0)});
  std::vector<std::string> many;
  for (long i = 0; i < 64; ++i) many.push_back(make(i));
  run("64 tokens in turn (none remembered)", many);
  return 0;
}
