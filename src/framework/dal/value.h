/*
 * Converts values through one static class per type, Codec<T>, chosen at compile time. ToParam
 * goes to the database and FromCell comes back from it, ToJson and FromJson handle JSON, FromText
 * reads query or form text, and IsEmpty tells whether a value counts as not given. Bad input is
 * treated by its source: a number cell that cannot be read becomes zero, a JSON value of the wrong
 * type throws BindError, and bad text returns false. The optional and vector codecs wrap the codec
 * of their element type, and Args applies the same rules to a plain argument list.
 */
#pragma once
// How each member type of a record travels: as a bound SQL parameter, from a result cell, to
// and from JSON, and from a query or form field. Records are declared once (record.h) and all
// of these follow from the member types.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "framework/dal/decimal.h"
#include "framework/datetime/datetime.h"

namespace kv::dal {

using json = nlohmann::json;
using datetime::Date;
using datetime::Datetime;

// A value bound to a `?` placeholder.
using Param = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using Params = std::vector<Param>;

// A request value that cannot be bound into a record field.
struct BindError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A result cell as the server sent it (text form), or NULL.
using Cell = std::optional<std::string>;

// Left without a definition, so a type with no specialisation fails to compile where its codec is
// used, and the requires checks further down can test for a codec.
template <typename T>
struct Codec;  // specialised per member type below

// bool is kept out because it has a codec of its own, with words as text and 0 or 1 as its
// parameter.
template <typename T>
concept Integral = std::is_integral_v<T> && !std::is_same_v<T, bool>;

// Reads an optional sign and then digits up to the end of the text. On failure it returns 0 with
// ok false, so a caller that ignores ok gets 0. The limit of 20 characters fits the longest value,
// a minus sign and 19 digits.
inline std::int64_t ParseInt(std::string_view s, bool& ok) {
  ok = false;
  if (s.empty() || s.size() > 20) return 0;
  std::size_t i = 0;
  bool neg = false;
  if (s[0] == '-' || s[0] == '+') {
    neg = s[0] == '-';
    i = 1;
  }
  if (i == s.size()) return 0;
  unsigned long long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return 0;
    unsigned long long next = v * 10 + static_cast<unsigned>(s[i] - '0');
    // Unsigned arithmetic wraps, so dividing back shows an overflow: for 18446744073709551616, v
    // is 1844674407370955161 before the last digit, next wraps to 0, and 0 / 10 differs from v.
    if (next / 10 != v) return 0;
    v = next;
  }
  // The negative range reaches one further than the positive: -9223372036854775808 passes,
  // 9223372036854775808 does not.
  if (v > static_cast<unsigned long long>(INT64_MAX) + (neg ? 1ULL : 0ULL)) return 0;
  ok = true;
  // Negated while still unsigned, because the magnitude of INT64_MIN does not fit a signed 64-bit
  // integer.
  return neg ? static_cast<std::int64_t>(0 - v) : static_cast<std::int64_t>(v);
}

template <Integral T>
struct Codec<T> {
  static Param ToParam(T v) { return static_cast<std::int64_t>(v); }
  // NULL and text that is not a whole number both give 0, without an error.
  static void FromCell(const Cell& c, T& out) {
    bool ok;
    out = c ? static_cast<T>(ParseInt(*c, ok)) : T{};
  }
  static json ToJson(T v) { return v; }
  // A JSON null is refused here; a member that may be null has to be an optional, whose codec
  // takes the null before calling this one.
  static void FromJson(const json& j, T& out, std::string_view key) {
    if (j.is_number_integer()) {
      out = static_cast<T>(j.get<std::int64_t>());
    } else if (j.is_number_float() && j.get<double>() == static_cast<double>(static_cast<std::int64_t>(j.get<double>()))) {
      // Reached when the float has no fraction: 3.0 is stored as 3, while 3.5 goes on to the
      // error.
      out = static_cast<T>(j.get<double>());
    } else {
      throw BindError("json: cannot unmarshal " + std::string(j.type_name()) + " into field " +
                      std::string(key) + " of type int");
    }
  }
  // Empty text succeeds as 0. Text that does not parse returns false and leaves out as it was.
  static bool FromText(std::string_view s, T& out) {
    if (s.empty()) {
      out = T{};
      return true;
    }
    bool ok;
    std::int64_t v = ParseInt(s, ok);
    if (ok) out = static_cast<T>(v);
    return ok;
  }
  // Zero counts as not given; use an optional member where 0 must be told apart from absent.
  static bool IsEmpty(T v) { return v == 0; }
};

template <>
struct Codec<bool> {
  // Param has no bool alternative, so the value is bound as the integer 1 or 0.
  static Param ToParam(bool v) { return static_cast<std::int64_t>(v ? 1 : 0); }
  // NULL, empty text and exactly "0" are false; other text, even "00", is true.
  static void FromCell(const Cell& c, bool& out) { out = c && !c->empty() && *c != "0"; }
  static json ToJson(bool v) { return v; }
  static void FromJson(const json& j, bool& out, std::string_view key) {
    if (!j.is_boolean())
      throw BindError("json: cannot unmarshal " + std::string(j.type_name()) + " into field " +
                      std::string(key) + " of type bool");
    out = j.get<bool>();
  }
  static bool FromText(std::string_view s, bool& out) {
    // Just these spellings are known. Something like "yes" returns false and leaves out unchanged.
    if (s == "true" || s == "1" || s == "TRUE" || s == "True") {
      out = true;
    } else if (s.empty() || s == "false" || s == "0" || s == "FALSE" || s == "False") {
      out = false;
    } else {
      return false;
    }
    return true;
  }
  static bool IsEmpty(bool v) { return !v; }
};

template <>
struct Codec<double> {
  static Param ToParam(double v) { return v; }
  static void FromCell(const Cell& c, double& out) {
    out = c && !c->empty() ? std::strtod(c->c_str(), nullptr) : 0.0;
  }
  static json ToJson(double v) { return v; }
  static void FromJson(const json& j, double& out, std::string_view key) {
    if (!j.is_number())
      throw BindError("json: cannot unmarshal " + std::string(j.type_name()) + " into field " +
                      std::string(key) + " of type float64");
    out = j.get<double>();
  }
  static bool FromText(std::string_view s, double& out) {
    if (s.empty()) {
      out = 0;
      return true;
    }
    // strtod needs a terminated string, which a string_view does not promise, hence the copy.
    std::string t(s);
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    // The number must reach the end of the text: for "1.5x" strtod stops at the x, so the text is
    // refused and out keeps its value.
    if (end != t.c_str() + t.size()) return false;
    out = v;
    return true;
  }
  static bool IsEmpty(double v) { return v == 0; }
};

template <>
struct Codec<std::string> {
  static Param ToParam(const std::string& v) { return v; }
  // NULL and an empty cell both become "" here; an optional string keeps them apart.
  static void FromCell(const Cell& c, std::string& out) { out = c ? *c : std::string(); }
  static json ToJson(const std::string& v) { return v; }
  static void FromJson(const json& j, std::string& out, std::string_view key) {
    if (!j.is_string())
      throw BindError("json: cannot unmarshal " + std::string(j.type_name()) + " into field " +
                      std::string(key) + " of type string");
    out = j.get<std::string>();
  }
  static bool FromText(std::string_view s, std::string& out) {
    out = s;
    return true;
  }
  static bool IsEmpty(const std::string& v) { return v.empty(); }
};

template <>
struct Codec<Decimal> {
  // Bound as text rather than as a double, which cannot hold a fraction such as 0.1 exactly.
  static Param ToParam(const Decimal& v) { return v.Text(); }
  static void FromCell(const Cell& c, Decimal& out) {
    // NULL and text that Decimal cannot parse both end as a default Decimal.
    auto d = c ? Decimal::Parse(*c) : std::nullopt;
    out = d ? *d : Decimal();
  }
  // Written as a JSON string, so a reader does not round it through a floating-point number;
  // JsonNumberDecimal is the variant written as a number.
  static json ToJson(const Decimal& v) { return v.Text(); }
  static void FromJson(const json& j, Decimal& out, std::string_view key) {
    std::optional<Decimal> d;
    if (j.is_string()) d = Decimal::Parse(j.get<std::string>());
    // A number is parsed from its serialised text, so 12.5 arrives as "12.5". Other JSON types,
    // null included, leave d empty and throw.
    if (j.is_number()) d = Decimal::Parse(j.dump());
    if (!d) throw BindError("json: cannot unmarshal " + j.dump() + " into field " + std::string(key) + " of type decimal");
    out = *d;
  }
  static bool FromText(std::string_view s, Decimal& out) {
    if (s.empty()) {
      out = Decimal();
      return true;
    }
    auto d = Decimal::Parse(s);
    if (d) out = *d;
    return d.has_value();
  }
  static bool IsEmpty(const Decimal& v) { return v.IsZero(); }
};

// Shares the reading rules of Codec<Decimal> by decoding into a Decimal first; what differs is the
// JSON output.
template <>
struct Codec<JsonNumberDecimal> {
  static Param ToParam(const JsonNumberDecimal& v) { return v.Text(); }
  static void FromCell(const Cell& c, JsonNumberDecimal& out) {
    Decimal d;
    Codec<Decimal>::FromCell(c, d);
    out = d;
  }
  static json ToJson(const JsonNumberDecimal& v) {
    // With exceptions turned off, text that is not valid JSON gives a discarded value, for which
    // is_number is false, and strtod supplies the number instead. The text 12.50 goes out as 12.5.
    json n = json::parse(v.Text(), nullptr, false);
    return n.is_number() ? n : json(std::strtod(v.Text().c_str(), nullptr));
  }
  static void FromJson(const json& j, JsonNumberDecimal& out, std::string_view key) {
    Decimal d;
    Codec<Decimal>::FromJson(j, d, key);
    out = d;
  }
  static bool FromText(std::string_view s, JsonNumberDecimal& out) {
    Decimal d;
    if (!Codec<Decimal>::FromText(s, d)) return false;
    out = d;
    return true;
  }
  static bool IsEmpty(const JsonNumberDecimal& v) { return v.IsZero(); }
};

// Serves the types derived from TimePoint; the comparison with Date selects the text without a
// clock time.
template <typename T>
  requires std::is_base_of_v<datetime::TimePoint, T>
struct Codec<T> {
  static Param ToParam(const T& v) {
    // An unset time is bound as NULL. A set one is first moved to the process's time zone:
    // 2024-05-01T20:00:00Z is stored as 2024-05-02 04:00:00 where that zone is UTC+8.
    if (v.IsZero()) return nullptr;
    // The database keeps local wall-clock values.
    return std::is_same_v<T, Date> ? datetime::TimePoint::FromUnix(v.Unix()).DateString()
                                   : v.SqlText();
  }
  static void FromCell(const Cell& c, T& out) {
    // An all-zero date has year 0, which the parser refuses, so it is caught here by its prefix
    // and read as unset, like NULL.
    if (!c || c->empty() || c->rfind("0000-00-00", 0) == 0) {
      out = T();
      return;
    }
    auto t = datetime::ParseSqlText(*c);
    // Thrown as a plain runtime_error, not a BindError, because the bad text came from the
    // database and not from a request.
    if (!t) throw std::runtime_error(datetime::kScanError);
    out = T(*t);
  }
  static json ToJson(const T& v) {
    if (v.IsZero()) return nullptr;
    // Shows the clock time at the value's own offset, whereas ToParam converts to local time.
    return std::is_same_v<T, Date> ? v.DateString() : v.String();
  }
  static void FromJson(const json& j, T& out, std::string_view key) {
    // Null leaves the member as it was, unlike the optional codec, which clears it.
    if (j.is_null()) return;
    if (!j.is_string())
      throw BindError("json: cannot unmarshal " + std::string(j.type_name()) + " into field " +
                      std::string(key) + " of type time");
    // UnmarshalJSON expects a raw JSON token, so the quotes that get() removed are put back.
    auto err = out.UnmarshalJSON("\"" + j.get<std::string>() + "\"");
    if (err) throw BindError(*err);
  }
  static bool FromText(std::string_view s, T& out) {
    // Empty text keeps the current value, where the number codecs would set zero.
    if (s.empty()) return true;
    auto err = out.UnmarshalJSON(s);
    return !err;
  }
  static bool IsEmpty(const T& v) { return v.IsZero(); }
};

// Adds "no value" to the element's codec: NULL, JSON null and empty text map to nullopt. Since
// IsEmpty looks at presence, an optional holding 0 counts as given.
template <typename T>
struct Codec<std::optional<T>> {
  static Param ToParam(const std::optional<T>& v) { return v ? Codec<T>::ToParam(*v) : Param(nullptr); }
  static void FromCell(const Cell& c, std::optional<T>& out) {
    if (!c) {
      out.reset();
      return;
    }
    T v{};
    Codec<T>::FromCell(c, v);
    out = std::move(v);
  }
  static json ToJson(const std::optional<T>& v) { return v ? Codec<T>::ToJson(*v) : json(nullptr); }
  static void FromJson(const json& j, std::optional<T>& out, std::string_view key) {
    if (j.is_null()) {
      out.reset();
      return;
    }
    // Decoded into a local first, so out keeps its old value if the element's codec throws.
    T v{};
    Codec<T>::FromJson(j, v, key);
    out = std::move(v);
  }
  // An empty text is no value (a range bound left out), not the type's zero.
  static bool FromText(std::string_view s, std::optional<T>& out) {
    if (s.empty()) {
      out.reset();
      return true;
    }
    T v{};
    if (!Codec<T>::FromText(s, v)) return false;
    out = std::move(v);
    return true;
  }
  static bool IsEmpty(const std::optional<T>& v) { return !v.has_value(); }
};

// Lists and nested records travel through JSON only (see record.h for records).
template <typename T>
struct Codec<std::vector<T>> {
  // The elements use the conversion that json itself finds for T, not Codec<T>::ToJson. There is
  // no ToParam, so a list cannot be passed to Args as one parameter.
  static json ToJson(const std::vector<T>& v) {
    json a = json::array();
    for (const auto& e : v) a.push_back(e);
    return a;
  }
  static void FromJson(const json& j, std::vector<T>& out, std::string_view key) {
    if (j.is_null()) return;
    if (!j.is_array()) throw BindError("json: cannot unmarshal " + std::string(j.type_name()) + " into field " + std::string(key) + " of type array");
    // Cleared before the elements are read: if one of them throws, out holds the ones before it.
    out.clear();
    for (const auto& e : j) {
      T v{};
      // Element types with a codec get its checks, and an error names the list's key. Others, such
      // as nested records, go through json's own conversion.
      if constexpr (requires { Codec<T>::FromJson(e, v, key); }) {
        Codec<T>::FromJson(e, v, key);
      } else {
        v = e.template get<T>();
      }
      out.push_back(std::move(v));
    }
  }
  static bool FromText(std::string_view s, std::vector<T>& out) {
    // A comma-separated list in a query field.
    out.clear();
    std::size_t start = 0;
    // The bound is inclusive, and the last piece sets start to size + 1, which ends the loop. For
    // "1,,3" the pieces are "1", an empty one that is skipped, and "3"; empty text gives an empty
    // list.
    while (start <= s.size()) {
      std::size_t end = s.find(',', start);
      if (end == std::string_view::npos) end = s.size();
      std::string_view piece = s.substr(start, end - start);
      if (!piece.empty()) {
        T v{};
        if constexpr (requires { Codec<T>::FromText(piece, v); }) {
          // One bad piece fails the whole list, with the pieces before it already in out.
          if (!Codec<T>::FromText(piece, v)) return false;
        }
        out.push_back(std::move(v));
      }
      start = end + 1;
    }
    return true;
  }
  static bool IsEmpty(const std::vector<T>& v) { return v.empty(); }
};

template <>
struct Codec<json> {
  static json ToJson(const json& v) { return v; }
  static void FromJson(const json& j, json& out, std::string_view) { out = j; }
  // Null alone is empty; {}, [] and "" count as given.
  static bool IsEmpty(const json& v) { return v.is_null(); }
};

// Builds the parameter list of a statement from plain values.
inline Param ToParam(std::nullptr_t) { return nullptr; }
// Without this overload a literal would convert equally well to string_view and to Param, and the
// call would be ambiguous. The pointer must not be null.
inline Param ToParam(const char* s) { return std::string(s); }
// Copies the characters, so the parameter may outlive the view's buffer.
inline Param ToParam(std::string_view s) { return std::string(s); }
// Lets a Param that is already built pass through Args unchanged.
inline Param ToParam(const Param& p) { return p; }
template <typename T>
  requires requires(const T& v) { Codec<T>::ToParam(v); }
Param ToParam(const T& v) {
  return Codec<T>::ToParam(v);
}
// The order of the arguments is the order of the ? placeholders. Args("a", 5, true) gives the
// string "a", then the integers 5 and 1.
template <typename... A>
Params Args(const A&... a) {
  return Params{ToParam(a)...};
}

}  // namespace kv::dal
