#include "platform/terminal/terminal_size.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "platform/display.h"

namespace platform::terminal_detail {
namespace {

// curses counts rows and columns in 16 bits and keeps several cells for
// each one of the terminal; a terminal larger than this is used in its
// top-left part, the screen centred there.
constexpr int kLargestColumns = 1024;
constexpr int kLargestRows = 512;

}  // namespace

std::optional<TerminalSize> SizeWithinLimits() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return TerminalSize{std::min<int>(size.ws_row, kLargestRows),
                      std::min<int>(size.ws_col, kLargestColumns)};
}

// newterm reads the size from the terminal, unless LINES and COLUMNS say
// otherwise, and a size too large would be its end; so they say it for the
// call, and are then put back as they were. Later sizes reach curses
// through FitToTerminal.
SCREEN* NewTermWithinLimits() {
  const std::optional<TerminalSize> size = SizeWithinLimits();
  struct Variable {
    const char* name;
    int value;
    std::optional<std::string> before;
  };
  std::array<Variable, 2> variables = {Variable{"LINES", size ? size->rows : 0, std::nullopt},
                                       Variable{"COLUMNS", size ? size->cols : 0, std::nullopt}};
  for (Variable& v : variables) {
    if (const char* before = std::getenv(v.name)) v.before = before;
    if (size) setenv(v.name, std::to_string(v.value).c_str(), 1);
  }
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  for (const Variable& v : variables) {
    if (v.before) {
      setenv(v.name, v.before->c_str(), 1);
    } else {
      unsetenv(v.name);
    }
  }
  return screen;
}

bool FitToTerminal() {
  const std::optional<TerminalSize> size = SizeWithinLimits();
  if (!size || (size->rows == LINES && size->cols == COLS)) return false;
  resizeterm(size->rows, size->cols);
  return true;
}

ScreenPlace PlaceScreen(int cols, int lines) {
  return ScreenPlace{.too_small = cols < kColumns || lines < kScreenRows,
                     .top = std::max(0, (lines - kScreenRows) / 2),
                     .left = std::max(0, (cols - kColumns) / 2)};
}

std::vector<ShownCell> SizeMessage(int cols, int rows, Palette palette) {
  const ShownCell black{U' ', LookOf(0x00, palette)};
  std::vector<ShownCell> frame(static_cast<size_t>(cols) * static_cast<size_t>(rows), black);
  std::vector<std::u32string> words = {U"Нужно", U"окно",   U"терминала",
                                       U"не",    U"меньше", U"80×25,"};
  if (SizeWithinLimits()) {
    std::u32string size;
    for (const char c : std::to_string(cols)) size += static_cast<char32_t>(c);
    size += U'×';
    for (const char c : std::to_string(rows)) size += static_cast<char32_t>(c);
    words.insert(words.end(), {U"сейчас", size + U"."});
  } else {
    // Curses has taken terminfo's size, which is not the window's.
    words.insert(words.end(), {U"размер", U"окна", U"неизвестен."});
  }
  words.insert(words.end(), {U"F10", U"-", U"выход."});
  // Wrapped at word boundaries to whatever width there is.
  std::vector<std::u32string> lines(1);
  for (const auto& word : words) {
    std::u32string& line = lines.back();
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > cols) {
      lines.emplace_back(word);
    } else {
      line += (line.empty() ? U"" : U" ") + word;
    }
  }
  const int first = std::max(0, (rows - static_cast<int>(lines.size())) / 2);
  const CellLook look = LookOf(0x0F, palette);
  for (size_t i = 0; i < lines.size() && first + static_cast<int>(i) < rows; ++i) {
    const int width = std::min(static_cast<int>(lines[i].size()), cols);
    const int from = std::max(0, (cols - width) / 2);
    for (int x = 0; x < width; ++x) {
      frame[CellIndex(first + static_cast<int>(i), from + x, cols)] =
          ShownCell{lines[i][static_cast<size_t>(x)], look};
    }
  }
  return frame;
}

}  // namespace platform::terminal_detail
