// Main-menu entry 3: the circuit solved for twelve load factors and the
// tables paged through phase by phase.
#pragma once

#include <cstdint>
#include <string>

namespace results {

// The paging state of the results screen; it lives while the module runs.
struct PagingState {
  int16_t ResultPage = 0;  // 0..2 phases A, B, C; 3 the neutral
  std::string VoltageMask, AngleMask, CurrentMask;
  std::string KeyText;  // the last key: one character, or NUL and a scan code
  int16_t ResultKeyCode = 0;
};

inline PagingState paging;

void ResultsModule();

// The grey panel with its frame, inset cells and column headings.
void DrawResultsPanel();
// The title and the twelve rows of page ResultPage.
void PrintResultPage();

}  // namespace results
