// Floating-point to_chars and from_chars for a standard library that lacks
// them (Emscripten's, in the web edition), with the results of the C++17
// ones: the shortest text that reads back as the same number, fixed
// notation with a precision, and the general syntax read in the C locale.
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace platform::charconv_compat {

namespace detail {

inline bool ReadsBack(const std::string& text, float v) {
  return std::strtof(text.c_str(), nullptr) == v;
}
inline bool ReadsBack(const std::string& text, double v) {
  return std::strtod(text.c_str(), nullptr) == v;
}

// d.ddd in scientific form with `digits` digits, the digit string with
// one unit added to or taken from its last place (step +1 or -1).
inline std::string Step(std::string digits, int step) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (step > 0 && *it != '9') return ++*it, digits;
    if (step < 0 && *it != '0') return --*it, digits;
    *it = step > 0 ? '0' : '9';
  }
  return {};  // ran over: no neighbour of the same length
}

inline std::to_chars_result Put(char* first, char* last, const std::string& text) {
  if (static_cast<size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
  std::memcpy(first, text.data(), text.size());
  return {first + text.size(), std::errc{}};
}

// The shortest decimal digits (no trailing zeros) and the power of ten of
// the first digit; among the candidates of the least length, the nearest.
template <typename T>
void Shortest(T v, std::string& digits, int& exponent) {
  const int most = sizeof(T) == 4 ? 9 : 17;
  for (int n = 1; n <= most; ++n) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", n - 1, static_cast<double>(v));
    std::string mantissa(1, buf[0]);
    const char* e = std::strchr(buf, 'e');
    if (n > 1) mantissa.append(buf + 2, static_cast<size_t>(e - (buf + 2)));
    exponent = std::atoi(e + 1);
    auto text = [&](const std::string& m) {
      return m.substr(0, 1) + "." + m.substr(1) + "e" + std::to_string(exponent);
    };
    std::string found;
    if (ReadsBack(text(mantissa), v)) {
      found = mantissa;
    } else {
      // The nearest n digits may fall just outside the numbers that read
      // back, where the gap below a power of two is half the gap above.
      for (const int step : {1, -1}) {
        const std::string m = Step(mantissa, step);
        if (m.size() == mantissa.size() && m[0] != '0' && ReadsBack(text(m), v)) found = m;
      }
    }
    if (found.empty()) continue;
    while (found.size() > 1 && found.back() == '0') found.pop_back();
    digits = found;
    return;
  }
}

}  // namespace detail

template <typename T>
std::to_chars_result ToChars(char* first, char* last, T value) {
  if (std::isnan(value)) return detail::Put(first, last, std::signbit(value) ? "-nan" : "nan");
  std::string sign = std::signbit(value) ? "-" : "";
  if (std::isinf(value)) return detail::Put(first, last, sign + "inf");
  if (value == 0) return detail::Put(first, last, sign + "0");
  std::string digits;
  int exponent = 0;
  detail::Shortest(std::fabs(value), digits, exponent);
  const int n = static_cast<int>(digits.size());

  std::string scientific = digits.substr(0, 1);
  if (n > 1) scientific += "." + digits.substr(1);
  const int e = std::abs(exponent);
  scientific += std::string(exponent < 0 ? "e-" : "e+") + (e < 10 ? "0" : "") + std::to_string(e);

  std::string fixed;
  if (exponent >= n - 1) {
    // A whole number in fixed notation is written with all its digits.
    char buf[400];
    const int written =
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(std::fabs(value)));
    fixed.assign(buf, static_cast<size_t>(written));
  } else if (exponent >= 0) {
    fixed = digits.substr(0, static_cast<size_t>(exponent + 1)) + "." +
            digits.substr(static_cast<size_t>(exponent + 1));
  } else {
    fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  }
  return detail::Put(first, last, sign + (scientific.size() < fixed.size() ? scientific : fixed));
}

inline std::to_chars_result ToCharsFixed(char* first, char* last, double value, int precision) {
  char buf[400];
  const int n = std::snprintf(buf, sizeof buf, "%.*f", precision, value);
  if (n < 0 || n >= static_cast<int>(sizeof buf)) return {last, std::errc::value_too_large};
  return detail::Put(first, last, std::string(buf, static_cast<size_t>(n)));
}

// The general syntax only: an optional minus, digits with at most one
// point, an optional exponent; no blanks, no plus, no hexadecimal.
template <typename T>
std::from_chars_result FromChars(const char* first, const char* last, T& value) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  const char* digits_from = p;
  while (p != last && *p >= '0' && *p <= '9') ++p;
  bool any = p != digits_from;
  if (p != last && *p == '.') {
    const char* after = ++p;
    while (p != last && *p >= '0' && *p <= '9') ++p;
    any = any || p != after;
  }
  if (!any) return {first, std::errc::invalid_argument};
  if (p != last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q != last && (*q == '+' || *q == '-')) ++q;
    const char* exp_from = q;
    while (q != last && *q >= '0' && *q <= '9') ++q;
    if (q != exp_from) p = q;
  }
  const std::string text(first, p);
  errno = 0;
  const T v = sizeof(T) == 4 ? static_cast<T>(std::strtof(text.c_str(), nullptr))
                             : static_cast<T>(std::strtod(text.c_str(), nullptr));
  if (errno == ERANGE && (std::isinf(v) || v == 0)) return {p, std::errc::result_out_of_range};
  value = v;
  return {p, std::errc{}};
}

}  // namespace platform::charconv_compat
