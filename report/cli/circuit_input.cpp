#include "report/cli/circuit_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>
#include <vector>

#include "model/circuit_data.h"
#include "report/core/number_text.h"

namespace report {
namespace {

using nlohmann::json;

constexpr size_t kMaxInputBytes = 16u << 20;
// As deep as the report's own JSON goes: rows, a row, its ZA_ohm. The
// inputs need three.
constexpr size_t kMaxDepth = 4;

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

// Builds the document as nlohmann's own parser does, refusing on the way
// what that one lets through or gives up on: a key given twice in one
// object (it would keep the last), nesting deeper than any circuit file
// (16 MiB of '[' would take over a gigabyte before being refused) and a
// number too large for a double (an exception of its own). Refusals name
// the place as a path, rows[2].beta.
class StrictParser : public nlohmann::json_sax<json> {
 public:
  explicit StrictParser(std::string& error) : error_(error) {}
  json& document() { return document_; }

  bool null() override { return put(nullptr); }
  bool boolean(bool v) override { return put(v); }
  bool number_integer(number_integer_t v) override { return put(v); }
  bool number_unsigned(number_unsigned_t v) override { return put(v); }
  bool number_float(number_float_t v, const string_t&) override { return put(v); }
  bool string(string_t& v) override { return put(std::move(v)); }
  bool binary(binary_t& v) override { return put(json::binary(std::move(v))); }
  bool start_object(size_t) override { return open(json::object()); }
  bool start_array(size_t) override { return open(json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& k) override {
    Level& level = levels_.back();
    level.place = k;
    if (!level.keys.insert(k).second) {
      error_ = path() + ": given twice; each field is given once";
      return false;
    }
    return true;
  }

  bool parse_error(size_t, const std::string& token, const json::exception& e) override {
    if (e.id != 406) {
      // nlohmann says where, as an editor counts lines and columns, and why.
      const std::string what = e.what();
      const auto at = what.find("parse error");
      error_ = "not JSON: " + (at == std::string::npos ? what : what.substr(at));
    } else if (levels_.empty()) {
      error_ = "the top is a number; an object is needed";
    } else {
      // Past a double: the value to come is refused where it stands, as
      // the command line refuses it.
      if (!levels_.back().value->is_object()) {
        levels_.back().place = "[" + std::to_string(levels_.back().value->size()) + "]";
      }
      const std::string field = path();
      const std::string top = field.substr(0, field.find_first_of(".["));
      if (top == "rows" || top == "impedances_ohm") {  // worked out, not read
        error_ = field + ": " + token + " is too large for a number";
      } else {
        ParseError refused;
        float unused = 0;
        CheckValue(field, token[0] == '-' ? -DBL_MAX : DBL_MAX, token, unused, refused);
        error_ = refused.message;
      }
    }
    return false;
  }

 private:
  struct Level {
    json* value;
    std::set<std::string> keys;
    std::string place;  // of the value being read: its key, or [index]
  };

  std::string path() const {
    std::string p;
    for (const Level& level : levels_) {
      if (!p.empty() && level.place[0] != '[') p += '.';
      p += level.place;
    }
    return p;
  }

  // Where the next value goes.
  json& slot() {
    if (levels_.empty()) return document_;
    Level& level = levels_.back();
    if (level.value->is_object()) return (*level.value)[level.place];
    level.place = "[" + std::to_string(level.value->size()) + "]";
    level.value->push_back(nullptr);
    return level.value->back();
  }

  bool put(json v) {
    slot() = std::move(v);
    return true;
  }

  bool open(json container) {
    if (levels_.size() == kMaxDepth) {
      slot();  // names its place
      error_ = path() + ": nested deeper than " + std::to_string(kMaxDepth) +
               " levels; a circuit file has at most " + std::to_string(kMaxDepth);
      return false;
    }
    json& place = slot();
    place = std::move(container);
    levels_.push_back({&place, {}, {}});
    return true;
  }

  bool close() {
    levels_.pop_back();
    return true;
  }

  std::string& error_;
  json document_;
  std::vector<Level> levels_;
};

// The circuit out of a document that has been read.
bool ReadCircuit(const json& top, Circuit& circuit, ParseError& error) {
  if (!top.is_object()) {
    error.message = "the top is " + TypeName(top) + "; an object is needed";
    return false;
  }
  const bool whole_report = top.contains("inputs");
  // The rest of the report is worked out again from the inputs.
  if (whole_report && !Known(top, "", {"inputs", "impedances_ohm", "rows"}, error)) return false;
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

}  // namespace

bool ReadCircuitJson(const std::string& text, Circuit& circuit, ParseError& error) {
  StrictParser parser(error.message);
  try {
    return json::sax_parse(text, &parser) && ReadCircuit(parser.document(), circuit, error);
  } catch (const json::exception& e) {
    // None is expected; whatever the library throws is a refusal all the same.
    error.message = std::string("cannot be read: ") + e.what();
    return false;
  }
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
