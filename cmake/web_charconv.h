// Included ahead of every source of the web edition: Emscripten's standard
// library has no floating-point to_chars or from_chars.
#pragma once

#include "base/charconv_compat.h"

namespace std {
// These overloads sit in namespace std so that calls written as std::to_chars or std::from_chars
// on a float or double compile unchanged in the web edition.
inline to_chars_result to_chars(char* first, char* last, float value) {
  return platform::charconv_compat::ToChars(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
  return platform::charconv_compat::ToChars(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format,
                                int precision) {
  // Only fixed notation is forwarded. Any other format writes nothing and reports not_supported,
  // so the caller has to look at ec before using the buffer.
  if (format != chars_format::fixed) return {last, errc::not_supported};
  return platform::charconv_compat::ToCharsFixed(first, last, value, precision);
}
// The format is unnamed because it never reaches the parser; it only keeps the standard signature.
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
  return platform::charconv_compat::FromChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
  return platform::charconv_compat::FromChars(first, last, value);
}
}  // namespace std
