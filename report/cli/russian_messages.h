// The program's messages about a class file's rows, which the terminal
// gets in English, in Russian for the class's own pages.
#pragma once

#include <string>

namespace report {

// `message` as index.html shows it: every phrase the batch's messages
// use, field names and the system's reasons for a file that cannot be
// written put into Russian; what stands in quotes, the user's own text,
// left as it is.
std::string InRussian(const std::string& message);

}  // namespace report
