// What terminfo says of the terminal in use: whether its type can be used
// at all, and its capabilities with the padding removed, for the screen
// encoder and for the bytes that give the terminal back.
#pragma once

#include <string>
#include <string_view>

#include "platform/terminal/screen_encoder.h"
#include "platform/terminal/terminal_colours.h"

namespace platform::terminal_detail {

// Whether `term` (TERM, perhaps unset) names a terminal type that terminfo
// knows and that can place the cursor; otherwise a one-line reason.
// Asked before curses starts, which would leave memory behind on failure.
bool TerminalTypeUsable(const char* term, std::string& error);

bool HasCapability(const char* name);
// The capability with its padding removed, or "" when the terminal lacks it.
std::string Capability(const char* name);

// What the encoder needs to know; colours only for a palette that has them.
Capabilities ReadCapabilities(Palette palette);

// Colours, attributes and cursor as the shell expects them; every way out
// starts with these.
std::string ShellLook();

// The terminal given back from a signal handler (an ending signal or
// Ctrl-Z), where curses cannot be asked to do it: also the keypad and the
// normal screen. Without an alternate screen, `or_else` instead.
std::string GiveBackBytes(std::string_view or_else);

}  // namespace platform::terminal_detail
