#include "model/format_mask.h"

#include <array>
#include <charconv>
#include <cmath>

#include "base/misuse.h"

namespace model {
namespace {

// Adds one to a string of decimal digits.
void Increment(std::string& digits) {
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (*it != '9') {
      ++*it;
      return;
    }
    *it = '0';
  }
  digits.insert(digits.begin(), '1');
}

}  // namespace

std::string FormatMask(float value, std::string_view mask) {
  if (!std::isfinite(value)) platform::Misuse("a non-finite number for a results field");
  const size_t point = mask.find('.');
  const size_t before = point == std::string_view::npos ? mask.size() : point;
  const size_t decimals = point == std::string_view::npos ? 0 : mask.size() - point - 1;

  // A float widened to double is the same number, and 150 decimals hold
  // every binary fraction a float can carry (2^-149 at the smallest), so
  // these digits are the exact value and no rounding has happened yet.
  std::array<char, 40 + 1 + 150 + 8> buf;  // FLT_MAX has 39 integer digits
  const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(),
                                       std::fabs(double{value}), std::chars_format::fixed, 150);
  if (ec != std::errc{}) platform::Misuse("results field: number does not convert");
  const std::string_view exact(buf.data(), static_cast<size_t>(end - buf.data()));
  const size_t dot = exact.find('.');

  // The kept digits as one integer string, rounded half away from zero on
  // the magnitude: a first dropped digit of 5 or more means at least half
  // a unit of the last kept digit, 4 or less means less than half.
  std::string digits(exact.substr(0, dot));
  digits += exact.substr(dot + 1, decimals);
  if (exact[dot + 1 + decimals] >= '5') Increment(digits);

  const std::string_view whole(digits.data(), digits.size() - decimals);
  const size_t first = whole.find_first_not_of('0');
  std::string text = value < 0 ? "-" : "";
  text += first == std::string_view::npos ? std::string_view("0") : whole.substr(first);
  const size_t positions = text.size();  // the sign and the integer digits
  if (decimals > 0) {
    text += '.';
    text.append(digits, digits.size() - decimals, decimals);
  }
  if (positions > before) return "%" + text;
  return std::string(before - positions, ' ') + text;
}

std::string FieldText(float value, std::string_view mask, int width) {
  std::string text = FormatMask(value, mask);
  if (text.size() > static_cast<size_t>(width)) text.resize(static_cast<size_t>(width));
  return text;
}

}  // namespace model
