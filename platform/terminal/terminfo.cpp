#include "platform/terminal/terminfo.h"

#include <curses.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>

namespace platform::terminal_detail {
namespace {

constexpr size_t kLongestTerminalName = 255;  // NAME_MAX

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

std::function<std::string(int)> WithOne(const char* name) {
  if (!HasCapability(name)) return {};
  return [cap = std::string(tigetstr(name))](int a) {
    const char* out = tiparm(cap.c_str(), a);
    return out == nullptr ? std::string() : WithoutPadding(out);
  };
}

bool Flag(const char* name) { return tigetflag(name) > 0; }

// Whether terminfo has an entry for `term` that can place the cursor;
// defined at the end of the file.
bool EntryUsable(const char* term, std::string& error);

}  // namespace

bool TerminalTypeUsable(const char* term, std::string& error) {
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
  return EntryUsable(term, error);
}

bool HasCapability(const char* name) {
  // terminfo answers (char*)-1 for a name that is not a string capability.
  const char* cap = tigetstr(name);
  return cap != nullptr && reinterpret_cast<std::intptr_t>(cap) != -1;
}

std::string Capability(const char* name) {
  return HasCapability(name) ? WithoutPadding(tigetstr(name)) : std::string();
}

std::string ShellLook() { return Capability("sgr0") + Capability("op") + Capability("cnorm"); }

std::string GiveBackBytes(std::string_view or_else) {
  // CAN first: a signal may have cut one of our sequences in half.
  std::string bytes = "\x18" + ShellLook() + Capability("rmkx");
  bytes += HasCapability("rmcup") ? Capability("rmcup") : std::string(or_else);
  return bytes;
}

Capabilities ReadCapabilities(Palette palette) {
  Capabilities caps;
  const std::string cup = tigetstr("cup");
  caps.cup = [cup](int row, int col) {
    const char* out = tiparm(cup.c_str(), row, col);
    return out == nullptr ? std::string() : WithoutPadding(out);
  };
  caps.hpa = WithOne("hpa");
  caps.vpa = WithOne("vpa");
  caps.cuf = WithOne("cuf");
  caps.cub = WithOne("cub");
  caps.cud = WithOne("cud");
  caps.cuu = WithOne("cuu");
  caps.ech = WithOne("ech");
  if (HasCapability("rep")) {
    // The character goes in as one byte; a UTF-8 one takes its place.
    const std::string rep = tigetstr("rep");
    caps.rep = [rep](const std::string& utf8, int n) {
      const char* out = tiparm(rep.c_str(), 1, n);
      std::string s = out == nullptr ? std::string() : WithoutPadding(out);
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
    const int ncv = tigetnum("ncv");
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

bool EntryUsable(const char* term, std::string& error) {
  int status = 0;
  if (setupterm(term, STDOUT_FILENO, &status) != OK) {
    error = status == -1 ? std::string("the terminfo database cannot be found")
                         : std::string("unknown terminal type \"") + term + "\"";
    return false;
  }
  const bool places_cursor = HasCapability("cup");
  del_curterm(cur_term);
  if (!places_cursor) {
    error = std::string("the terminal \"") + term + "\" cannot place the cursor";
    return false;
  }
  return true;
}

}  // namespace
}  // namespace platform::terminal_detail
