// Code page 866: the character set of every text this program shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The glyph a text-mode screen shows for each code, control codes included
// (17 is ◄, 24 is ↑); code 0 shows as a blank.
char32_t Cp866ToUnicode(uint8_t code);

// The code whose glyph is `ch`, or -1 when code page 866 has none.
int UnicodeToCp866(char32_t ch);

// Converts readable UTF-8 source text to CP866 bytes. Every character must
// exist in code page 866; anything else is a programming error.
std::string Cp866(std::string_view utf8);

// CP866 bytes to UTF-8, for terminals, fixtures and messages.
std::string Cp866ToUtf8(std::string_view cp866);

// Appends one code point to a UTF-8 string.
void AppendUtf8(std::string& out, char32_t ch);

}  // namespace platform
