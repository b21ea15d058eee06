/*
 * Formats floating-point values with std::to_chars, ending each string at the returned pointer
 * because no terminating null is written.
 */
#include "report/core/number_text.h"

#include <charconv>

namespace report {

std::string DoubleText(double v) {
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string FloatText(float v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

}  // namespace report
