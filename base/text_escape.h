// Text from outside the program (the command line, the environment) made
// safe to show on a terminal: a message that echoes it must not let an
// escape sequence through to retitle a window or move the cursor. Header
// only, so that the report can use it without the rest of the platform.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

namespace text_escape_detail {

inline void AppendHex(std::string& out, uint8_t b) {
  constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[b >> 4];
  out += kDigits[b & 0x0F];
}

}  // namespace text_escape_detail

// The length of the well-formed UTF-8 character at the start of `s`, or 0:
// no overlong forms, no surrogates, nothing above U+10FFFF. An ASCII byte
// begins none of them, so it is 0 too.
inline size_t Utf8Length(std::string_view s) {
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t b = byte(0);
  size_t length = 0;
  uint8_t low = 0x80, high = 0xBF;  // the second byte's range
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (s.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// `text` with every control character (C0, DEL and the C1 range U+0080 to
// U+009F, which some terminals obey too) and every byte that is not part
// of well-formed UTF-8 written out as \e or \xHH. Printable characters,
// Cyrillic included, stay as they are.
inline std::string EscapeForTerminal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b == 0x1B) {
      out += "\\e";
      ++i;
      continue;
    }
    const size_t n = b < 0x80 ? 1 : Utf8Length(text.substr(i));
    const bool control =
        b < 0x20 || b == 0x7F || (b == 0xC2 && n == 2 && static_cast<uint8_t>(text[i + 1]) < 0xA0);
    if (n == 0 || control) {
      // A C1 control shows both its bytes; of a broken character only the
      // first, and what follows counts on its own (an Esc is still \e).
      for (size_t k = 0; k < std::max<size_t>(n, 1); ++k) {
        text_escape_detail::AppendHex(out, static_cast<uint8_t>(text[i + k]));
      }
      i += std::max<size_t>(n, 1);
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace platform
