/*
 * Makes digit captchas and checks the answers. Generate draws a random id and random digits,
 * renders the digits to a PNG with libgd, puts the answer in the store under the id and returns
 * the id with the picture as a data URL. Verify reads the answer back by id and compares it with
 * what the user typed. The digits come straight from uuid::FillRandom, while a generator seeded
 * from it decides only the look of the picture.
 */
#include "common/captcha/captcha.h"

#include <gd.h>

#include <cmath>
#include <cstdint>
#include <mutex>
#include <random>

#include "common/base64/base64.h"
#include "common/uuid/uuid.h"
#include "platform/text.h"

namespace kv::captcha {

namespace {

// libgd opens the font by this path; if it can't, DrawDigits returns nullopt.
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr char kIdAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Draws n symbols of an alphabet of size k uniformly from random bytes (rejection sampling so
// no symbol is favoured).
std::optional<std::string> RandomSymbols(std::size_t n, const char* alphabet, unsigned k) {
  // The largest multiple of k that fits in 256. For k = 62 it is 248, so bytes 248 to 255 are
  // skipped; otherwise the first 8 symbols would come up more often.
  const unsigned limit = 256 - 256 % k;
  std::string out;
  unsigned char buf[64];
  while (out.size() < n) {
    if (!uuid::FillRandom(buf, sizeof buf)) return std::nullopt;
    for (unsigned char b : buf) {
      if (b >= limit) continue;
      out += alphabet[b % k];
      if (out.size() == n) break;
    }
  }
  return out;
}

struct ImageDeleter {
  void operator()(gdImagePtr im) const { gdImageDestroy(im); }
};

}  // namespace

// 62 is the length of kIdAlphabet without its terminator and has to change with it.
std::optional<std::string> RandomId() { return RandomSymbols(kIdLength, kIdAlphabet, 62); }

std::optional<std::string> RandomDigits(int n) {
  // A negative n would turn into a huge size_t in the cast below.
  if (n <= 0) return std::string();
  return RandomSymbols(static_cast<std::size_t>(n), "0123456789", 10);
}

std::optional<std::string> DrawDigits(const std::string& digits, const DigitSettings& s) {
  // The FreeType cache of libgd is shared; it must be set up once before threads draw.
  static std::once_flag once;
  std::call_once(once, [] { gdFontCacheSetup(); });

  std::uint32_t seed[2];
  if (!uuid::FillRandom(seed, sizeof seed)) return std::nullopt;
  std::seed_seq seq{seed[0], seed[1]};
  std::mt19937 rng(seq);
  auto uniform = [&](double lo, double hi) {
    return std::uniform_real_distribution<>(lo, hi)(rng);
  };
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<>(lo, hi)(rng); };

  std::unique_ptr<gdImage, ImageDeleter> im(gdImageCreateTrueColor(s.width, s.height));
  if (!im) return std::nullopt;
  gdImageFilledRectangle(im.get(), 0, 0, s.width - 1, s.height - 1,
                         gdTrueColor(pick(225, 255), pick(225, 255), pick(225, 255)));

  // The dots are drawn before the digits and so lie behind them. Alpha 80 is on libgd's scale from
  // 0, opaque, to 127, fully transparent.
  for (int i = 0; i < s.dotCount; ++i) {
    int r = pick(s.height / 6, s.height / 3);
    gdImageFilledEllipse(im.get(), pick(0, s.width - 1), pick(0, s.height - 1), 2 * r, 2 * r,
                         gdTrueColorAlpha(pick(60, 200), pick(60, 200), pick(60, 200), 80));
  }

  const int n = static_cast<int>(digits.size());
  // Dividing by n + 1 leaves room at the right edge. At width 240 with 5 digits a cell is 40, so
  // the first digit starts between 20 and 36 and the last between 180 and 196.
  const double cell = static_cast<double>(s.width) / (n + 1);
  const double size = s.height * 0.5;
  for (int i = 0; i < n; ++i) {
    char text[2] = {digits[i], 0};
    int color = gdTrueColor(pick(10, 120), pick(10, 120), pick(10, 120));
    // libgd takes the angle in radians. maxSkew must not be negative, since the distribution needs
    // its lower bound first.
    double angle = uniform(-s.maxSkew, s.maxSkew);
    int x = static_cast<int>(cell * (i + 0.5) + uniform(0, cell * 0.4));
    // y is the baseline of the text, not its top: at height 80 it falls between 52 and 68.
    int y =
        static_cast<int>(s.height * 0.5 + size * 0.5 + uniform(-s.height * 0.1, s.height * 0.1));
    int brect[8];
    char* err =
        gdImageStringFT(im.get(), brect, color, const_cast<char*>(kFont), size, angle, x, y, text);
    // libgd returns null on success and an error text otherwise.
    if (err != nullptr) return std::nullopt;
  }

  int len = 0;
  void* png = gdImagePngPtr(im.get(), &len);
  if (png == nullptr || len <= 0) return std::nullopt;
  // The PNG buffer belongs to libgd, so it is copied and then released with gdFree.
  std::string out(static_cast<const char*>(png), static_cast<std::size_t>(len));
  gdFree(png);
  return out;
}

std::pair<std::string, std::string> Captcha::Generate(bool* unavailable) {
  if (unavailable) *unavailable = false;
  auto id = RandomId();
  auto answer = RandomDigits(settings_.length);
  if (!id || !answer) return {};
  auto png = DrawDigits(*answer, settings_);
  if (!png) return {};
  // The answer is stored last, so a failed drawing leaves nothing behind. Only a store failure
  // sets unavailable; the other failures return the empty pair with it false.
  if (!store_->Set(*id, *answer).empty()) {
    if (unavailable) *unavailable = true;
    return {};
  }
  return {*id, std::string(kDataUrlPrefix) + base64::Encode(*png)};
}

bool Captcha::Verify(const std::string& id, const std::string& code, bool clear,
                     bool* unavailable) {
  bool down = false;
  std::string stored = store_->Read(id, clear, down);
  if (unavailable) *unavailable = down;
  // Without this test an empty code would match an id that has no stored answer.
  if (stored.empty()) return false;
  return utils::TrimAsciiSpace(stored) == utils::TrimAsciiSpace(code);
}

}  // namespace kv::captcha
