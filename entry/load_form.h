// Main-menu entry 2: the elements of the two parallel load circuits.
#pragma once

namespace entry {

void LoadForm();

// When the form is left (and for the report): a circuit whose four values are all
// 0 gets R = ABSENT_BRANCH_R, which the solver sees as an open circuit.
void MarkAbsentBranches();

}  // namespace entry
