/*
 * Turns decimal text into one canonical spelling, so that later questions about a value can be
 * answered from its characters. Parsing collects the digits and a power of ten separately, strips
 * zeros at both ends, then places the point. Rounding from a multiprecision number goes back
 * through the same parser, so both routes yield the same form, on which the zero and column-size
 * tests rely.
 */
#include "framework/dal/decimal.h"

#include <cctype>
#include <cstdlib>

namespace kv {

namespace {

// Exponents beyond this give texts no column holds; such input is refused, not expanded.
constexpr long kMaxExponent = 64;

}  // namespace

// Reads [sign] digits [. digits] [(e|E) [sign] digits] exactly: the digits and the exponent are
// combined as texts, never through a floating-point value.
std::optional<Decimal> Decimal::Parse(std::string_view text) {
  if (text.empty() || text.size() > 64) return std::nullopt;
  std::size_t i = 0;
  bool negative = false;
  if (text[i] == '-' || text[i] == '+') negative = text[i++] == '-';
  std::string digits;
  long fraction = 0;
  bool dot = false;
  std::size_t mantissaDigits = 0;
  for (; i < text.size(); ++i) {
    char ch = text[i];
    if (std::isdigit(static_cast<unsigned char>(ch))) {
      digits += ch;
      ++mantissaDigits;
      if (dot) ++fraction;
    } else if (ch == '.' && !dot) {
      dot = true;
    } else {
      break;
    }
  }
  if (mantissaDigits == 0) return std::nullopt;
  long exponent = 0;
  if (i < text.size()) {
    if (text[i] != 'e' && text[i] != 'E') return std::nullopt;
    ++i;
    bool expNegative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) expNegative = text[i++] == '-';
    if (i == text.size()) return std::nullopt;
    for (; i < text.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(text[i]))) return std::nullopt;
      exponent = exponent * 10 + (text[i] - '0');
      // Checked after each digit, so a long run of exponent digits is refused before it can
      // overflow; this also refuses "0e1001", although its value is zero.
      if (exponent > 1000) return std::nullopt;
    }
    if (expNegative) exponent = -exponent;
  }
  // value = digits x 10^scale
  long scale = exponent - fraction;
  std::size_t first = digits.find_first_not_of('0');
  Decimal d;
  if (first == std::string::npos) return d;  // zero, whatever its sign
  digits.erase(0, first);
  while (digits.back() == '0') {
    digits.pop_back();
    ++scale;
  }
  // Bounds the padding below: at most 64 zeros appended, or 64 between the point and the first
  // digit.
  if (scale > kMaxExponent || -scale > kMaxExponent + static_cast<long>(digits.size())) {
    return std::nullopt;
  }
  std::string t;
  if (scale >= 0) {
    t = digits + std::string(static_cast<std::size_t>(scale), '0');
  } else {
    std::size_t frac = static_cast<std::size_t>(-scale);
    // "2.5E-1" gives digits "25" and scale -2, hence "0.25"; "-12.50" becomes "125" with scale -1
    // and is split into "-12.5".
    if (frac >= digits.size()) {
      t = "0." + std::string(frac - digits.size(), '0') + digits;
    } else {
      t = digits.substr(0, digits.size() - frac) + "." + digits.substr(digits.size() - frac);
    }
  }
  d.text_ = negative ? "-" + t : t;
  return d;
}

Decimal Decimal::FromNum(const DecimalNum& n, int scale) {
  DecimalNum factor = boost::multiprecision::pow(DecimalNum(10), scale);
  DecimalNum scaled = n * factor;
  // Floor works on the magnitude, so halves move away from zero: -2.345 at scale 2 becomes 234.5,
  // then 235, then -2.35.
  DecimalNum rounded = scaled < 0 ? -boost::multiprecision::floor(-scaled + DecimalNum("0.5"))
                                  : boost::multiprecision::floor(scaled + DecimalNum("0.5"));
  auto d = Parse(DecimalNum(rounded / factor).str(scale, std::ios_base::fixed));
  return d ? *d : Decimal();
}

bool Decimal::IsZero() const { return text_ == "0"; }

bool Decimal::Fits(int precision, int scale) const {
  std::string_view t = text_;
  if (!t.empty() && t[0] == '-') t.remove_prefix(1);
  std::size_t dot = t.find('.');
  std::size_t whole = dot == std::string_view::npos ? t.size() : dot;
  std::size_t frac = dot == std::string_view::npos ? 0 : t.size() - dot - 1;
  // A lone "0" before the point takes no whole digit, so "0.25" fits precision 2, scale 2.
  if (whole == 1 && t[0] == '0') whole = 0;
  return static_cast<int>(frac) <= scale && static_cast<int>(whole) <= precision - scale;
}

}  // namespace kv
