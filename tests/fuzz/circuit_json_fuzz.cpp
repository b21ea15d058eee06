// libFuzzer target for the reader of --input files. Whatever the bytes,
// it refuses them with a message or gives a circuit that passes the
// checks, and no exception of the JSON library gets out; a circuit it
// takes reads back the same from the report's own JSON of it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "report/cli/circuit_input.h"
#include "report/core/circuit.h"
#include "report/core/solution.h"
#include "report/core/tables.h"

namespace {

void Require(bool holds) {
  if (!holds) std::abort();
}

bool Same(const report::Circuit& a, const report::Circuit& b) {
  return a.emf == b.emf && a.line == b.line && a.neutral == b.neutral && a.z1 == b.z1 &&
         a.z2 == b.z2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  report::Circuit circuit;
  report::ParseError error;
  if (!report::ReadCircuitJson(text, circuit, error)) {
    Require(!error.message.empty());
    return 0;
  }
  Require(report::CheckCircuit(circuit, report::FieldNames::Json, error));
  const std::string own = report::JsonReport(circuit, report::Solve(circuit));
  report::Circuit back;
  Require(report::ReadCircuitJson(own, back, error));
  Require(Same(back, circuit));
  return 0;
}
