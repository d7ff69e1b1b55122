#include "common/uuid/uuid.h"

#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace kv::uuid {

namespace {

bool KernelRandom(void* buf, std::size_t n, std::string* error) {
  auto* p = static_cast<unsigned char*>(buf);
  std::size_t done = 0;
  while (done < n) {
    ssize_t got = getrandom(p + done, n - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      if (error) *error = std::string("读取随机数失败: ") + std::strerror(errno);
      return false;
    }
    done += static_cast<std::size_t>(got);
  }
  return true;
}

std::atomic<RandomSource> g_source{nullptr};

}  // namespace

void SetRandomSource(RandomSource source) { g_source.store(source); }

bool FillRandom(void* buf, std::size_t n, std::string* error) {
  RandomSource s = g_source.load(std::memory_order_relaxed);
  return s ? s(buf, n, error) : KernelRandom(buf, n, error);
}

std::optional<std::string> New(std::string* error) {
  std::uint8_t b[16];
  if (!FillRandom(b, sizeof b, error)) return std::nullopt;
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  s.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += kHex[b[i] >> 4];
    s += kHex[b[i] & 15];
  }
  return s;
}

}  // namespace kv::uuid
