#include "results/format_mask.h"

#include <array>
#include <charconv>
#include <cmath>

#include "platform/misuse.h"

namespace results {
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
  std::array<char, 48 + 1 + 150> buf;
  const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(),
                                       std::fabs(double{value}), std::chars_format::fixed, 150);
  if (ec != std::errc{}) platform::Misuse("results field: number does not convert");
  const std::string_view exact(buf.data(), static_cast<size_t>(end - buf.data()));
  const size_t dot = exact.find('.');

  // The kept digits as one integer string, rounded half away from zero:
  // the first dropped digit alone decides, as the rest cannot pull an
  // exact value below one half of the last kept unit.
  std::string digits(exact.substr(0, dot));
  digits += exact.substr(dot + 1, decimals);
  if (exact[dot + 1 + decimals] >= '5') Increment(digits);

  std::string integer = digits.substr(0, digits.size() - decimals);
  const std::string fraction = digits.substr(digits.size() - decimals);
  integer.erase(0, integer.find_first_not_of('0'));
  if (integer.empty()) integer = "0";
  if (value < 0) integer.insert(integer.begin(), '-');

  std::string text = decimals > 0 ? integer + "." + fraction : integer;
  if (integer.size() > before) return "%" + text;
  return std::string(before - integer.size(), ' ') + text;
}

}  // namespace results
