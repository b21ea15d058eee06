#include "platform/terminal/terminal_size.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "platform/display.h"
#include "platform/terminal/terminfo.h"

namespace platform::terminal_detail {
namespace {

// Every frame holds a cell for each one of the terminal; a terminal larger
// than this is used in its top-left part, the screen centred there.
constexpr int kLargestColumns = 1024;
constexpr int kLargestRows = 512;

// A positive number from the environment, or 0.
int FromEnvironment(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr) return 0;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && n > 0 ? static_cast<int>(std::min<long>(n, 1L << 20)) : 0;
}

}  // namespace

std::optional<TerminalSize> SizeWithinLimits() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return std::nullopt;
  }
  return TerminalSize{std::min<int>(size.ws_row, kLargestRows),
                      std::min<int>(size.ws_col, kLargestColumns)};
}

TerminalSize StartingSize() {
  if (const std::optional<TerminalSize> size = SizeWithinLimits()) return *size;
  auto pick = [](const char* variable, const char* capability, int otherwise, int largest) {
    int n = FromEnvironment(variable);
    if (n <= 0) n = Number(capability);
    if (n <= 0) n = otherwise;
    return std::min(n, largest);
  };
  return TerminalSize{pick("LINES", "lines", 24, kLargestRows),
                      pick("COLUMNS", "cols", 80, kLargestColumns)};
}

bool FitToTerminal(TerminalSize& size) {
  const std::optional<TerminalSize> now = SizeWithinLimits();
  if (!now || (now->rows == size.rows && now->cols == size.cols)) return false;
  size = *now;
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
