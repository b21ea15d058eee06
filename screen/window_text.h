// Text placed relative to the current window, in its colours.
#pragma once

#include <cstdint>
#include <string_view>

namespace screen {

void WPrint(const int16_t& row, const int16_t& col, std::string_view text);
void WPrintC(const int16_t& row, std::string_view text);
int16_t FNColorAttr(const int16_t& fg, const int16_t& bg);

}  // namespace screen
