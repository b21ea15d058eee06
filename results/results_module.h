// Main-menu entry 3: the circuit solved for twelve load factors and the
// tables paged through phase by phase.
#pragma once

namespace results {

void ResultsModule();

}  // namespace results
