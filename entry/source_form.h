// Main-menu entry 1: the EMF of the source and the line and neutral wires.
#pragma once

namespace entry {

void SourceForm();

}  // namespace entry
