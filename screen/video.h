// Direct video routines: text and colour straight into display memory,
// without the cursor and without scrolling.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace screen {

void QPRINT(const int16_t& row, const int16_t& col, std::string_view text, const int16_t& attr);
void QPRINTC(const int16_t& row, const int16_t& left, const int16_t& right, std::string_view text,
             const int16_t& attr);
void QFILL(const int16_t& row, const int16_t& col, const int16_t& rows, const int16_t& cols,
           const int16_t& ch, const int16_t& attr);
void QATTR(const int16_t& row, const int16_t& col, const int16_t& rows, const int16_t& cols,
           const int16_t& attr);
// The save block starts at the first element of `block`, rows x cols cells.
void QSAVE(const int16_t& row, const int16_t& col, const int16_t& rows, const int16_t& cols,
           std::span<int16_t> block);
void QREST(const int16_t& row, const int16_t& col, const int16_t& rows, const int16_t& cols,
           std::span<const int16_t> block);

// First column of a centred text: the sum of the bounds is formed in 8 bits.
int16_t CentredColumn(int16_t left, int16_t right, size_t length);

}  // namespace screen
