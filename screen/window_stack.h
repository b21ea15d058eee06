// The stack of framed, shadowed windows. Each window saves the cells it and
// its shadow cover and gives them back when it is removed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace screen {

inline constexpr int16_t WIN_MAX = 30;

struct WindowStack {
  int16_t WinMax = WIN_MAX;
  float WinSaveTop = 8000;
  float WinCount = 0;
  std::array<int16_t, WIN_MAX + 1> WinRow{}, WinCol{}, WinHeight{}, WinWidth{}, WinAttr{},
      WinShadow{};
  std::array<float, WIN_MAX + 1> WinSaveAt{};
  // Starts at WinSaveTop + 1 elements and grows: the deepest nesting the
  // program reaches (form, message bar, help, about) needs more.
  std::vector<int16_t> WinSaveBuf;
  std::string FrameTL, FrameTop, FrameTR, FrameLeft, FrameRight, FrameBL, FrameBottom, FrameBR;
};

inline WindowStack win;

// Lets a test watch every window open and close, to prove that each one
// gives back exactly what was beneath it.
class WindowProbe {
 public:
  virtual ~WindowProbe() = default;
  // Window n has saved the cells beneath it and draws next.
  virtual void opened(int n) = 0;
  // Window n has given the cells back and is gone.
  virtual void removed(int n) = 0;
};
inline WindowProbe* window_probe = nullptr;

// Start-up: every element 0, no window open.
void CreateWindowStack();

void MakeWindow(const int16_t& row, const int16_t& col, const int16_t& height, const int16_t& width,
                const int16_t& attr, const int16_t& border, const int16_t& shadow,
                const int16_t& explode);
void TitleWindow(const int16_t& position, std::string_view title);
void RemoveWindow();
void DrawBorder(const int16_t& row, const int16_t& col, const int16_t& height, const int16_t& width,
                const int16_t& attr, const int16_t& style);

// The number of the current window, 0 when none is open.
inline int CurrentWindow() { return static_cast<int>(win.WinCount); }

}  // namespace screen
