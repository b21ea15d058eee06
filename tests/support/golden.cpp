/*
 * Turns display memory into a readable text fixture and compares a saved fixture with the screen
 * as it stands. Both sides of a comparison become a Screen: Current reads one from
 * platform::video, Parse builds the other from the file. RenderScreen writes the layout that Parse
 * reads, so a change to one needs a matching change to the other. Rows and columns count from 1 in
 * display memory and from 0 in the vectors.
 */
#include "tests/support/golden.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "platform/cp866.h"
#include "platform/display.h"

namespace testing_support {
namespace {

constexpr const char* kColourNames[16] = {"black",     "blue",          "green",       "cyan",
                                          "red",       "magenta",       "brown",       "light grey",
                                          "dark grey", "light blue",    "light green", "light cyan",
                                          "light red", "light magenta", "yellow",      "white"};

constexpr const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// The low four bits pick the foreground, the next three the background, and bit 7 adds blinking:
// 0x1f gives "white on blue", 0x9f "white on blue, blinking".
std::string Describe(int attr) {
  std::ostringstream s;
  s << kColourNames[attr & 15] << " on " << kColourNames[(attr >> 4) & 7];
  if (attr & 0x80) s << ", blinking";
  return s.str();
}

// Gives two digits even for small values (7 becomes "07"), because Parse takes two characters
// after the '='.
std::string Hex(int attr) {
  static const char* digits = "0123456789abcdef";
  return {digits[(attr >> 4) & 15], digits[attr & 15]};
}

struct Screen {
  std::vector<std::string> text;  // UTF-8 rows
  std::vector<std::vector<int>> attr;
};

Screen Current() {
  Screen s;
  for (int r = 1; r <= 25; ++r) {
    std::string cp;
    std::vector<int> attrs;
    for (int c = 1; c <= 80; ++c) {
      cp += static_cast<char>(platform::video.char_at(r, c));
      attrs.push_back(platform::video.attr_at(r, c));
    }
    s.text.push_back(platform::Cp866ToUtf8(cp));
    s.attr.push_back(attrs);
  }
  return s;
}

std::string Path(const std::string& name) {
  return std::string(GOLDEN_DIR) + "/" + name + ".screen";
}

// Splits a UTF-8 row into its 80 characters.
std::vector<std::string> Chars(const std::string& utf8) {
  std::vector<std::string> out;
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length: 0xD0, which starts many Cyrillic letters, means 2 bytes;
    // 0xE2, which starts box-drawing characters, means 3.
    const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    out.push_back(utf8.substr(i, n));
    i += n;
  }
  return out;
}

bool Parse(std::istream& in, Screen& s, std::string& error) {
  std::string line;
  std::map<char, int> legend;
  int section = 0;
  while (std::getline(in, line)) {
    // Text rows start with a bar, so screen text that begins with '#' is not skipped here.
    if (line.rfind("#", 0) == 0 || line.empty()) continue;
    if (line == "attributes:") {
      section = 1;
      continue;
    }
    if (section == 0) {
      if (line.size() < 2 || line.front() != '|' || line.back() != '|') {
        error = "bad text row: " + line;
        return false;
      }
      s.text.push_back(line.substr(1, line.size() - 2));
    } else if (line.front() == '|') {
      std::vector<int> attrs;
      for (size_t i = 1; i + 1 < line.size(); ++i) {
        // Letters are resolved at once, so the legend has to come before the attribute rows.
        auto it = legend.find(line[i]);
        if (it == legend.end()) {
          error = std::string("attribute letter not in legend: ") + line[i];
          return false;
        }
        attrs.push_back(it->second);
      }
      s.attr.push_back(attrs);
    } else {
      // "a=1f white on blue"
      if (line.size() < 4 || line[1] != '=') {
        error = "bad legend line: " + line;
        return false;
      }
      // "a=1f white on blue" stores 31 under 'a'; the words after the digits are for the reader
      // only.
      legend[line[0]] = std::stoi(line.substr(2, 2), nullptr, 16);
    }
  }
  if (s.text.size() != 25 || s.attr.size() != 25) {
    error = "fixture must hold 25 text rows and 25 attribute rows";
    return false;
  }
  return true;
}

}  // namespace

std::string RenderScreen() {
  const Screen s = Current();
  std::map<int, char> letters;
  // Keeps the order of first appearance for the legend; the map alone would sort by attribute
  // value.
  std::vector<int> order;
  for (const auto& row : s.attr) {
    for (int a : row) {
      if (!letters.count(a)) {
        // Since C++17 the right side is evaluated first, so size() does not yet count this
        // attribute and the first one gets 'a'. The - 1 leaves out the terminating zero.
        letters[a] = kLetters[letters.size() % (sizeof(kLetters) - 1)];
        order.push_back(a);
      }
    }
  }
  std::ostringstream out;
  for (const auto& row : s.text) out << '|' << row << "|\n";
  out << "attributes:\n";
  for (int a : order) out << letters[a] << '=' << Hex(a) << ' ' << Describe(a) << '\n';
  for (const auto& row : s.attr) {
    out << '|';
    for (int a : row) out << letters[a];
    out << "|\n";
  }
  return out.str();
}

::testing::AssertionResult MatchesGolden(const std::string& name) {
  if (const char* update = std::getenv("UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::ofstream(Path(name)) << RenderScreen();
    return ::testing::AssertionSuccess() << "written " << name;
  }
  std::ifstream in(Path(name));
  if (!in) return ::testing::AssertionFailure() << "no fixture " << Path(name);
  Screen want;
  std::string error;
  if (!Parse(in, want, error)) return ::testing::AssertionFailure() << name << ": " << error;
  const Screen got = Current();
  std::ostringstream diff;
  int bad = 0;
  for (int r = 0; r < 25; ++r) {
    const auto want_chars = Chars(want.text[r]);
    const auto got_chars = Chars(got.text[r]);
    // Catches characters past column 80, which the loop below never visits.
    bool row_bad = want_chars != got_chars;
    std::string marks(80, ' ');
    for (int c = 0; c < 80; ++c) {
      const bool attr_bad =
          c >= static_cast<int>(want.attr[r].size()) || want.attr[r][c] != got.attr[r][c];
      const bool char_bad = c >= static_cast<int>(want_chars.size()) ||
                            c >= static_cast<int>(got_chars.size()) ||
                            want_chars[c] != got_chars[c];
      if (attr_bad || char_bad) {
        // A character difference hides an attribute difference in the same cell.
        marks[c] = char_bad ? '^' : '~';
        row_bad = true;
      }
    }
    if (row_bad) {
      ++bad;
      diff << "row " << r + 1 << "\n  want |" << want.text[r] << "|\n  got  |" << got.text[r]
           << "|\n       " << marks << '\n';
      // Only the first '~' of a row is spelled out, which keeps the report short when a whole bar
      // has changed colour.
      for (int c = 0; c < 80; ++c) {
        if (marks[c] == '~') {
          diff << "    col " << c + 1 << ": want " << Describe(want.attr[r][c]) << ", got "
               << Describe(got.attr[r][c]) << '\n';
          break;
        }
      }
    }
  }
  if (bad == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << name << ": " << bad << " rows differ ('^' character, '~' attribute)\n"
         << diff.str();
}

}  // namespace testing_support
