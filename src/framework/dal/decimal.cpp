#include "framework/dal/decimal.h"

#include <cctype>

namespace kv {

std::optional<Decimal> Decimal::Parse(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  std::size_t digits = 0, dots = 0;
  for (std::size_t j = i; j < text.size(); ++j) {
    if (std::isdigit(static_cast<unsigned char>(text[j]))) {
      ++digits;
    } else if (text[j] == '.' && dots == 0) {
      ++dots;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || text.size() > 64) return std::nullopt;
  Decimal d;
  std::string t(text);
  if (t[0] == '+') t.erase(0, 1);
  if (t[0] == '.' ) t.insert(0, "0");
  if (t.size() > 1 && t[0] == '-' && t[1] == '.') t.insert(1, "0");
  if (t.back() == '.') t.pop_back();
  d.text_ = t;
  return d;
}

Decimal Decimal::FromNum(const DecimalNum& n, int scale) {
  DecimalNum factor = boost::multiprecision::pow(DecimalNum(10), scale);
  DecimalNum scaled = n * factor;
  DecimalNum rounded = scaled < 0 ? -boost::multiprecision::floor(-scaled + DecimalNum("0.5"))
                                  : boost::multiprecision::floor(scaled + DecimalNum("0.5"));
  Decimal d;
  d.text_ = DecimalNum(rounded / factor).str(scale, std::ios_base::fixed);
  if (d.text_ == "-0" || d.text_.rfind("-0.", 0) == 0) {
    bool allZero = d.text_.find_first_not_of("-0.") == std::string::npos;
    if (allZero) d.text_.erase(0, 1);
  }
  return d;
}

bool Decimal::IsZero() const { return Num() == 0; }

}  // namespace kv
