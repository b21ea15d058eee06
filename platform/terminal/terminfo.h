// What terminfo says of the terminal in use: whether its type can be used
// at all, and its capabilities with the padding removed, for the screen
// encoder, the key table and the bytes that take the terminal over and
// give it back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/screen_encoder.h"
#include "platform/terminal/terminal_colours.h"

namespace platform::terminal_detail {

// Loads the terminfo entry of `term` (TERM, perhaps unset) for everything
// below, if terminfo knows it and it can place the cursor; otherwise a
// one-line reason, and nothing stays loaded.
bool UseTerminalType(const char* term, std::string& error);
// Frees the entry loaded; the functions below know nothing after it.
void ForgetTerminalType();

bool HasCapability(const char* name);
// The capability with its padding removed, or "" when the terminal lacks it.
std::string Capability(const char* name);
// A numeric capability, or -1 when the terminal lacks it.
int Number(const char* name);
bool Flag(const char* name);

// The names of terminfo's own string capabilities that are keys ("kf1",
// "kcuu1", "ka1"...), the mouse report's aside.
std::vector<std::string> KeyCapabilityNames();

// What the encoder needs to know; colours only for a palette that has them.
// Each move is formatted once for each argument and then kept: frames ask
// for the same few again and again.
Capabilities ReadCapabilities(Palette palette);

// Whether the terminal can set colours at all, in any of terminfo's ways.
bool HasColours();

// The modes the screen is drawn in, sent once before the first frame: the
// alternate character set enabled, the alternate screen, scrolling over
// all `lines` rows, no attributes, no insert mode, the wrapping the entry
// describes, the keypad sending its own sequences.
std::string TakeOverBytes(int lines);

// Colours, attributes and cursor as the shell expects them; every way out
// starts with these.
std::string ShellLook();

// After ShellLook on the ordinary way out: the cursor at the start of the
// last of `lines` rows, that row erased in the terminal's own colours when
// colours were used, the normal screen, the keypad's ordinary mode.
std::string HandBackBytes(int lines, bool coloured);

// The terminal given back from a signal handler (an ending signal or
// Ctrl-Z): also the keypad and the normal screen. Without an alternate
// screen, `or_else` instead.
std::string GiveBackBytes(std::string_view or_else);

}  // namespace platform::terminal_detail
