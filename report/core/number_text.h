// Numbers as the report's files and messages write them: the shortest
// text that reads back as the same value, in the C locale whatever the
// user's locale says.
#pragma once

#include <string>

namespace report {

// The shortest text that reads back as the same double; -0 is "-0".
std::string DoubleText(double v);
// The shortest text that reads back as the same float.
std::string FloatText(float v);

}  // namespace report
