#include "platform/terminal/terminfo.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace platform::terminal_detail {
namespace {

constexpr size_t kLongestTerminalName = 255;  // NAME_MAX

// terminfo itself, defined at the end of the file, after <term.h>, which
// turns every capability name (lines, columns...) into a macro.
bool LoadEntry(const char* term, std::string& error);
void FreeEntry();
const char* StringOf(const char* name);  // nullptr when absent
int NumberOf(const char* name);
int FlagOf(const char* name);
std::string Format(const std::string& cap, int a, int b);
std::vector<std::string> StringNames();

// A terminfo string without its padding ("$<5>"), which only tputs
// understands.
std::string WithoutPadding(const char* cap) {
  std::string out;
  for (const char* p = cap; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

// A parameterised capability formatted once for each pair of arguments:
// the encoder weighs the same few moves and colours for every cell it
// writes. Looked up by index, for it is asked very often.
class Formatter {
 public:
  explicit Formatter(std::string cap) : cap_(std::move(cap)) {}
  const std::string& operator()(int a, int b = 0) {
    if (a < 0 || b < 0 || a >= kKept || b >= kKept) {
      spare_ = Format(cap_, a, b);
      return spare_;
    }
    const auto i = static_cast<size_t>(a);
    const auto j = static_cast<size_t>(b);
    if (i >= done_.size()) done_.resize(i + 1);
    std::vector<std::optional<std::string>>& row = done_[i];
    if (j >= row.size()) row.resize(j + 1);
    if (!row[j]) row[j] = Format(cap_, a, b);
    return *row[j];
  }

 private:
  // Beyond any terminal's rows, columns or colours.
  static constexpr int kKept = 4096;
  std::string cap_;
  std::vector<std::vector<std::optional<std::string>>> done_;
  std::string spare_;
};

std::shared_ptr<Formatter> FormatterOf(const char* name) {
  if (!HasCapability(name)) return nullptr;
  return std::make_shared<Formatter>(StringOf(name));
}

std::function<std::string(int)> WithOne(const char* name) {
  auto format = FormatterOf(name);
  if (!format) return {};
  return [format](int a) { return (*format)(a); };
}

}  // namespace

bool UseTerminalType(const char* term, std::string& error) {
  if (term == nullptr || *term == '\0') {
    error = "TERM is not set, so the terminal type is unknown";
    return false;
  }
  // A terminal type names a file of the terminfo database.
  if (std::strlen(term) > kLongestTerminalName) {
    error =
        "TERM is too long to be a terminal type (" + std::to_string(std::strlen(term)) + " bytes)";
    return false;
  }
  if (!LoadEntry(term, error)) return false;
  if (!HasCapability("cup")) {
    FreeEntry();
    error = std::string("the terminal \"") + term + "\" cannot place the cursor";
    return false;
  }
  return true;
}

void ForgetTerminalType() { FreeEntry(); }

bool HasCapability(const char* name) { return StringOf(name) != nullptr; }

std::string Capability(const char* name) {
  const char* cap = StringOf(name);
  return cap != nullptr ? WithoutPadding(cap) : std::string();
}

int Number(const char* name) { return std::max(NumberOf(name), -1); }

bool Flag(const char* name) { return FlagOf(name) > 0; }

std::vector<std::string> KeyCapabilityNames() {
  std::vector<std::string> keys;
  for (std::string& name : StringNames()) {
    // The program asks for no mouse reports; one that comes anyway is the
    // decoder's to swallow whole.
    if (name.starts_with('k') && name != "kmous") keys.push_back(std::move(name));
  }
  return keys;
}

bool HasColours() {
  const bool settable = (HasCapability("setf") && HasCapability("setb")) ||
                        (HasCapability("setaf") && HasCapability("setab")) || HasCapability("scp");
  return Number("colors") >= 0 && Number("pairs") >= 0 && settable;
}

std::string TakeOverBytes(int lines) {
  std::string bytes = Capability("enacs") + Capability("smcup");
  if (HasCapability("csr")) bytes += Format(StringOf("csr"), 0, lines - 1);
  if (HasCapability("sgr0")) {
    bytes += Capability("sgr0");
  } else {
    bytes += Capability("rmacs") + Capability("rmso") + Capability("rmul");
  }
  bytes += Capability("rmir");
  if (HasCapability("smam") && HasCapability("rmam")) {
    bytes += Capability(Flag("am") ? "smam" : "rmam");
  }
  return bytes + Capability("smkx");
}

std::string ShellLook() { return Capability("sgr0") + Capability("op") + Capability("cnorm"); }

std::string HandBackBytes(int lines, bool coloured) {
  std::string bytes = Format(StringOf("cup"), lines - 1, 0);
  if (coloured) bytes += Capability("el");
  return bytes + Capability("rmcup") + "\r" + Capability("rmkx");
}

std::string GiveBackBytes(std::string_view or_else) {
  // CAN first: a signal may have cut one of our sequences in half.
  std::string bytes(1, '\x18');
  bytes += ShellLook();
  bytes += Capability("rmkx");
  bytes += HasCapability("rmcup") ? Capability("rmcup") : std::string(or_else);
  return bytes;
}

Capabilities ReadCapabilities(Palette palette) {
  Capabilities caps;
  auto cup = FormatterOf("cup");
  caps.cup = [cup](int row, int col) { return (*cup)(row, col); };
  caps.hpa = WithOne("hpa");
  caps.vpa = WithOne("vpa");
  caps.cuf = WithOne("cuf");
  caps.cub = WithOne("cub");
  caps.cud = WithOne("cud");
  caps.cuu = WithOne("cuu");
  caps.ech = WithOne("ech");
  if (auto rep = FormatterOf("rep")) {
    // The character goes in as one byte; a UTF-8 one takes its place.
    caps.rep = [rep](const std::string& utf8, int n) {
      std::string s = (*rep)(1, n);
      const size_t at = s.find('\x01');
      if (at == std::string::npos || s.find('\x01', at + 1) != std::string::npos) {
        std::string plain;
        for (int i = 0; i < n; ++i) plain += utf8;
        return plain;
      }
      return s.replace(at, 1, utf8);
    };
  }
  caps.clear = Capability("clear");
  caps.el = Capability("el");
  caps.cr = Capability("cr");
  caps.ind = Capability("ind");
  caps.cuf1 = Capability("cuf1");
  caps.cub1 = Capability("cub1");
  caps.sgr0 = Capability("sgr0");
  caps.bold = Capability("bold");
  caps.dim = Capability("dim");
  caps.blink = Capability("blink");
  caps.rev = Capability("rev");
  caps.civis = Capability("civis");
  caps.cnorm = Capability("cnorm");
  caps.smam = Capability("smam");
  caps.rmam = Capability("rmam");
  caps.bce = Flag("bce");
  caps.am = Flag("am");
  caps.xenl = Flag("xenl");
  caps.msgr = Flag("msgr");
  if (palette != Palette::kMonochrome) {
    caps.setaf = WithOne("setaf");
    caps.setab = WithOne("setab");
    if (!caps.setaf || !caps.setab) {
      // The older pair numbers colours in the text-mode order.
      auto setf = WithOne("setf");
      auto setb = WithOne("setb");
      if (setf && setb) {
        auto dos = [](int c) { return kTerminalColourOfDos[static_cast<size_t>(c & 7)] + (c & 8); };
        caps.setaf = [setf, dos](int c) { return setf(dos(c)); };
        caps.setab = [setb, dos](int c) { return setb(dos(c)); };
      }
    }
    caps.colour = caps.setaf && caps.setab;
    const int ncv = Number("ncv");
    if (ncv > 0) {
      // Bits as terminfo numbers them: reverse 4, blink 8, dim 16, bold 32.
      caps.ncv_reverse = (ncv & 4) != 0;
      caps.ncv_blink = (ncv & 8) != 0;
      caps.ncv_dim = (ncv & 16) != 0;
      caps.ncv_bold = (ncv & 32) != 0;
    }
  }
  return caps;
}

}  // namespace platform::terminal_detail

// <term.h> turns every capability name (lines, columns, cursor_visible...)
// into a macro, so it comes after everything else.
#include <term.h>

namespace platform::terminal_detail {
namespace {

bool LoadEntry(const char* term, std::string& error) {
  int status = 0;
  if (setupterm(term, STDOUT_FILENO, &status) != 0) {
    error = status == -1 ? std::string("the terminfo database cannot be found")
                         : std::string("unknown terminal type \"") + term + "\"";
    return false;
  }
  return true;
}

void FreeEntry() {
  if (cur_term != nullptr) del_curterm(cur_term);
  cur_term = nullptr;
}

const char* StringOf(const char* name) {
  if (cur_term == nullptr) return nullptr;
  // terminfo answers (char*)-1 for a name that is not a string capability.
  const char* cap = tigetstr(name);
  return cap == nullptr || reinterpret_cast<std::intptr_t>(cap) == -1 ? nullptr : cap;
}

int NumberOf(const char* name) { return cur_term == nullptr ? -1 : tigetnum(name); }

int FlagOf(const char* name) { return cur_term == nullptr ? 0 : tigetflag(name); }

std::string Format(const std::string& cap, int a, int b) {
  const char* out = tiparm(cap.c_str(), a, b);
  return out == nullptr ? std::string() : WithoutPadding(out);
}

std::vector<std::string> StringNames() {
  std::vector<std::string> names;
  for (size_t i = 0; strnames[i] != nullptr; ++i) names.emplace_back(strnames[i]);
  return names;
}

}  // namespace
}  // namespace platform::terminal_detail
