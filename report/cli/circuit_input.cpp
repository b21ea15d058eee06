#include "report/cli/circuit_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>
#include <vector>

#include "model/circuit_data.h"
#include "report/core/number_text.h"

namespace report {
namespace {

using nlohmann::json;

constexpr size_t kMaxInputBytes = 16u << 20;

std::string TypeName(const json& j) {
  if (j.is_number()) return "a number";
  if (j.is_string()) return "a string";
  if (j.is_boolean()) return "true or false";
  if (j.is_null()) return "null";
  if (j.is_array()) return "a list";
  return "an object";
}

bool Known(const json& object, const std::string& path, const std::vector<const char*>& fields,
           ParseError& error) {
  for (const auto& [key, value] : object.items()) {
    if (std::any_of(fields.begin(), fields.end(), [&key = key](const char* f) { return key == f; }))
      continue;
    error.message = path + key;
    error.message += ": unknown field; the fields here are ";
    for (size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) error.message += ", ";
      error.message += fields[i];
    }
    return false;
  }
  return true;
}

bool Value(const json& object, const std::string& path, const char* key, float& out,
           ParseError& error) {
  const std::string field = path + key;
  if (!object.contains(key)) {
    error.message = field + ": missing; a number is needed";
    return false;
  }
  const json& v = object.at(key);
  if (!v.is_number()) {
    error.message = field + ": " + TypeName(v) + "; a number is needed";
    return false;
  }
  const double d = v.get<double>();
  return CheckValue(field, d, DoubleText(d), out, error);
}

template <size_t N>
bool Group(const json& inputs, const std::string& path, const char* key,
           const std::array<const char*, N>& names, std::array<float, N>& out, bool optional,
           ParseError& error) {
  const std::string field = path + key;
  if (!inputs.contains(key)) {
    if (optional) return true;  // as a branch left out on the command line
    error.message = field + ": missing; an object with " + std::to_string(N) + " numbers is needed";
    return false;
  }
  const json& g = inputs.at(key);
  if (!g.is_object()) {
    error.message = field + ": " + TypeName(g) + "; an object is needed";
    return false;
  }
  std::vector<const char*> fields(names.begin(), names.end());
  if (N == 4) fields.push_back("absent");
  if (!Known(g, field + ".", fields, error)) return false;
  for (size_t i = 0; i < N; ++i) {
    if (!Value(g, field + ".", names[i], out[i], error)) return false;
  }
  if (g.contains("absent")) {
    const json& a = g.at("absent");
    bool empty = false;
    if constexpr (N == 4) empty = IsAbsent(out);
    if (!a.is_boolean() || a.get<bool>() != empty) {
      error.message = field + ".absent: " + (a.is_boolean() ? a.dump() : TypeName(a)) +
                      "; it must be " + (empty ? "true" : "false") + ", as the values say";
      return false;
    }
  }
  return true;
}

}  // namespace

bool ReadCircuitJson(const std::string& text, Circuit& circuit, ParseError& error) {
  json top;
  try {
    top = json::parse(text);
  } catch (const json::parse_error& e) {
    // nlohmann says where, as an editor counts lines and columns, and why.
    const std::string what = e.what();
    const auto at = what.find("parse error");
    error.message = "not JSON: " + (at == std::string::npos ? what : what.substr(at));
    return false;
  }
  if (!top.is_object()) {
    error.message = "the top is " + TypeName(top) + "; an object is needed";
    return false;
  }
  const bool whole_report = top.contains("inputs");
  const json& inputs = whole_report ? top.at("inputs") : top;
  const std::string path = whole_report ? "inputs." : "";
  if (!inputs.is_object()) {
    error.message = "inputs: " + TypeName(inputs) + "; an object is needed";
    return false;
  }
  if (!Known(inputs, path,
             {"emf_V", "line_ohm", "neutral_ohm", "z1_ohm", "z2_ohm", "capacitor_loss_tangent"},
             error)) {
    return false;
  }
  Circuit c;
  if (!Value(inputs, path, "emf_V", c.emf, error) ||
      !Group(inputs, path, "line_ohm", kWireNames, c.line, false, error) ||
      !Group(inputs, path, "neutral_ohm", kWireNames, c.neutral, false, error) ||
      !Group(inputs, path, "z1_ohm", kBranchNames, c.z1, true, error) ||
      !Group(inputs, path, "z2_ohm", kBranchNames, c.z2, true, error)) {
    return false;
  }
  if (inputs.contains("capacitor_loss_tangent")) {
    const json& t = inputs.at("capacitor_loss_tangent");
    if (!t.is_number() || t.get<double>() != model::CAP_LOSS_TANGENT) {
      error.message = path + "capacitor_loss_tangent: " +
                      (t.is_number() ? DoubleText(t.get<double>()) : TypeName(t)) +
                      "; the program's capacitors have " +
                      FloatText(static_cast<float>(model::CAP_LOSS_TANGENT));
      return false;
    }
  }
  if (!CheckCircuit(c, FieldNames::Json, error)) {
    error.message = path + error.message;
    return false;
  }
  circuit = c;
  return true;
}

bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
  text.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
    // A circuit or a class fits in far less; /dev/zero would fill memory.
    if (text.size() > kMaxInputBytes) {
      error = path + ": larger than 16 MiB; not a circuit or variants file";
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  return true;
}

bool ReadCircuitFile(const std::string& path, Circuit& circuit, ParseError& error) {
  std::string text;
  if (!ReadWholeFile(path, text, error.message)) return false;
  if (ReadCircuitJson(text, circuit, error)) return true;
  error.message = path + ": " + error.message;
  return false;
}

}  // namespace report
