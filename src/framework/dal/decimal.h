#pragma once
// An exact decimal number (amounts, day counts), kept as its canonical text: no leading zeros,
// no trailing fraction zeros, no "-0" (a DECIMAL(10,2) cell "1000.00" reads as "1000").
// Arithmetic goes through Boost.Multiprecision; the database and JSON see the text.

#include <boost/multiprecision/cpp_dec_float.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kv {

using DecimalNum = boost::multiprecision::cpp_dec_float_50;

class Decimal {
 public:
  Decimal() = default;
  // Parses a decimal text ("-12.50", "3", ".5", "1e3", "2.5E-1"), the exponent read exactly;
  // nullopt when it is not one (thousands separators, blanks, currency signs).
  static std::optional<Decimal> Parse(std::string_view text);
  static Decimal FromNum(const DecimalNum& n, int scale);  // rounded half away from zero

  const std::string& Text() const { return text_; }  // "0" when unset
  DecimalNum Num() const { return DecimalNum(text_); }
  bool IsZero() const;
  // Whether a DECIMAL(precision, scale) column holds the value without rounding it.
  bool Fits(int precision, int scale) const;

  friend bool operator==(const Decimal& a, const Decimal& b) { return a.Num() == b.Num(); }

 private:
  std::string text_ = "0";
};

// A decimal that JSON carries as a number (6500.5, not "6500.5"); the database sees its text.
class JsonNumberDecimal : public Decimal {
 public:
  JsonNumberDecimal() = default;
  JsonNumberDecimal(const Decimal& d) : Decimal(d) {}  // NOLINT: the same value
};

}  // namespace kv
