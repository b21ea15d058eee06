/*
 * Translates between CP866 bytes and Unicode, with UTF-8 as the outer form of text. Cp866ToUnicode
 * holds the mapping in two tables, and UnicodeToCp866 searches it backwards, so the two directions
 * cannot disagree. Cp866 decodes UTF-8 and looks up each character, while Cp866ToUtf8 maps each
 * byte and encodes it.
 */
#include "platform/cp866.h"

#include <array>

#include "base/misuse.h"

namespace platform {
namespace {

// Codes 0-31 show the glyphs of the PC's character generator, not controls.
constexpr char32_t kLow[32] = {U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙',
                               U'♂', U'♀', U'♪', U'♫', U'☼', U'►', U'◄', U'↕', U'‼', U'¶', U'§',
                               U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼'};

constexpr char32_t kHigh[128] = {
    // 128-175: А-Я, а-п
    U'А', U'Б', U'В', U'Г', U'Д', U'Е', U'Ж', U'З', U'И', U'Й', U'К', U'Л', U'М', U'Н', U'О', U'П',
    U'Р', U'С', U'Т', U'У', U'Ф', U'Х', U'Ц', U'Ч', U'Ш', U'Щ', U'Ъ', U'Ы', U'Ь', U'Э', U'Ю', U'Я',
    U'а', U'б', U'в', U'г', U'д', U'е', U'ж', U'з', U'и', U'й', U'к', U'л', U'м', U'н', U'о', U'п',
    // 176-223: shades and box drawing
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 224-239: р-я
    U'р', U'с', U'т', U'у', U'ф', U'х', U'ц', U'ч', U'ш', U'щ', U'ъ', U'ы', U'ь', U'э', U'ю', U'я',
    // 240-255
    U'Ё', U'ё', U'Є', U'є', U'Ї', U'ї', U'Ў', U'ў', U'°', U'∙', U'·', U'√', U'№', U'¤', U'■',
    U'\u00A0'};

}  // namespace

char32_t Cp866ToUnicode(uint8_t code) {
  if (code < 32) return kLow[code];
  if (code == 127) return U'⌂';
  if (code < 128) return code;
  return kHigh[code - 128];
}

int UnicodeToCp866(char32_t ch) {
  if (ch >= 32 && ch < 127) return static_cast<int>(ch);
  // Starts at 1 because code 0 shows as a blank too, and a space must give 32. Control characters
  // find no match, as codes below 32 map to glyphs: a line feed gives -1.
  for (int code = 1; code < 256; ++code) {
    if (code >= 32 && code < 127) continue;
    if (Cp866ToUnicode(static_cast<uint8_t>(code)) == ch) return code;
  }
  return -1;
}

void AppendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out += static_cast<char>(ch);
  } else if (ch < 0x800) {
    out += static_cast<char>(0xC0 | (ch >> 6));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else if (ch < 0x10000) {
    // U+2500 (─) becomes E2 94 80: the top 4 bits, then two groups of 6.
    out += static_cast<char>(0xE0 | (ch >> 12));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (ch >> 18));
    out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (ch & 0x3F));
  }
}

std::string Cp866(std::string_view utf8) {
  std::string out;
  // Each character takes at least one byte in UTF-8 and exactly one in CP866, so this is enough.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 further bytes. Ф is D0
    // A4: 10 hex, shifted by 6 and joined with 24, gives U+0424, which is code 148.
    char32_t ch = extra == 0 ? lead : lead & (0x3F >> extra);
    // Has to come before the loop below, which reads up to utf8[i + extra].
    if (i + extra >= utf8.size()) Misuse("Cp866: truncated UTF-8");
    for (int k = 1; k <= extra; ++k) {
      ch = (ch << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    i += extra + 1;
    const int code = UnicodeToCp866(ch);
    if (code < 0) Misuse("Cp866: character outside code page 866");
    out += static_cast<char>(code);
  }
  return out;
}

std::string Cp866ToUtf8(std::string_view cp866) {
  std::string out;
  // Code 0 comes out as a space, so it does not survive the way back through Cp866.
  for (const char c : cp866) AppendUtf8(out, Cp866ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

}  // namespace platform
