// The circuit read back from the JSON that --format json writes.
#pragma once

#include <string>

#include "report/core/circuit.h"

namespace report {

// `text` is either the whole report or its "inputs" object alone. The
// values are checked as the command line's are, before they are narrowed;
// a field it does not know, a key given twice and nesting deeper than the
// report's own are refused too. A refusal names the field (as a path such
// as inputs.z1_ohm.R) and the rule; nothing the JSON library throws gets
// out.
bool ReadCircuitJson(const std::string& text, Circuit& circuit, ParseError& error);

// The same from a file; every message begins with the file's name.
bool ReadCircuitFile(const std::string& path, Circuit& circuit, ParseError& error);

// The whole of a small file; false with "<path>: <reason>".
bool ReadWholeFile(const std::string& path, std::string& text, std::string& error);

}  // namespace report
