// Keys as the program sees them: one CP866 character, or NUL followed by
// the scan code for an extended key.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

using Key = std::string;

inline Key PlainKey(uint8_t ch) { return Key(1, static_cast<char>(ch)); }
inline Key ExtendedKey(uint8_t scan) { return Key{'\0', static_cast<char>(scan)}; }

namespace scan {
inline constexpr uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65,
                         kF8 = 66, kF9 = 67, kF10 = 68;
inline constexpr uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79,
                         kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
}  // namespace scan

inline constexpr uint8_t kEnter = 13, kEsc = 27, kBackspace = 8, kTab = 9;

inline bool IsExtended(const Key& k) { return k.size() == 2 && k[0] == '\0'; }

}  // namespace platform
