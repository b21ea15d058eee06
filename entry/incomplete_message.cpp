/*
 * Replaces the screen with the error frame, beeps and holds a message window until a key arrives,
 * whichever it is. The frame stays behind for the caller to draw over.
 */
#include "entry/incomplete_message.h"

#include "entry/screen_frame.h"
#include "platform/backend.h"
#include "platform/cp866.h"
#include "platform/keyboard.h"
#include "screen/window_stack.h"
#include "screen/window_text.h"

namespace entry {

void ShowDataIncomplete() {
  DrawScreenFrame(100);
  platform::Beep();
  screen::MakeWindow(11, 24, 5, 28, screen::FNColorAttr(14, 4), 2, 2, 1);
  screen::TitleWindow(6, platform::Cp866(" < Esc > "));
  screen::WPrintC(2, platform::Cp866("Не все данные введены!"));
  (void)platform::keyboard.wait();
  screen::RemoveWindow();
}

}  // namespace entry
