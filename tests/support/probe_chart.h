#pragma once
// What the terminal and browser probes draw and how they name the keys
// they get, so that the tests of both backends read one chart.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/display.h"
#include "platform/keys.h"

namespace testing_support {

// Rows 1-16: code page 866 codes 0-255 in columns 1-16 (grey on black),
// attributes 0-255 in columns 21-36 (each cell a '#'). Row 18: the label.
inline void DrawProbeChart(platform::DisplayMemory& memory, std::string_view label) {
  for (int code = 0; code < 256; ++code) {
    const int row = code / 16 + 1;
    const int col = code % 16;
    memory.at(row, col + 1) = static_cast<uint16_t>(0x0700 | code);
    memory.at(row, col + 21) = static_cast<uint16_t>(code << 8 | '#');
  }
  for (size_t i = 0; i < label.size(); ++i) {
    memory.at(18, static_cast<int>(i) + 1) = static_cast<uint16_t>(0x0700 | label[i]);
  }
}

inline std::string DescribeKey(const platform::Key& key) {
  if (platform::IsExtended(key)) return "0:" + std::to_string(static_cast<uint8_t>(key[1]));
  return std::to_string(static_cast<uint8_t>(key[0]));
}

}  // namespace testing_support
