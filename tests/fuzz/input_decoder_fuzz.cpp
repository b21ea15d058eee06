// libFuzzer target for the key decoder. The input is a script of what the
// terminal library may hand over: characters (bytes, or three bytes for any
// code point), keys it recognised, and pauses. Whatever came before, once
// the input pauses the decoder must be back in plain text, holding only keys
// the program can take, and the next keys typed must arrive intact.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>

#include "platform/keys.h"
#include "platform/terminal_input.h"

namespace {

using platform::Key;
using platform::PlainKey;
using platform::terminal_detail::InputDecoder;

constexpr uint8_t kPauseByte = 0xFF;
constexpr uint8_t kRecognisedByte = 0xFE;  // then the scan code, 0 for a key of no use
constexpr uint8_t kCodePointByte = 0xFD;  // then three bytes, big end first

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputDecoder decoder;
  std::deque<Key> out;
  size_t i = 0;
  while (i < size) {
    const uint8_t b = data[i++];
    if (b == kPauseByte) {
      decoder.pause(out);
      Require(!decoder.rest_follows());
    } else if (b == kRecognisedByte && i < size) {
      const uint8_t scan = data[i++];
      decoder.recognised(scan == 0 ? std::nullopt : std::optional<Key>(platform::ExtendedKey(scan)),
                         out);
    } else if (b == kCodePointByte && i + 3 <= size) {
      const char32_t ch = (static_cast<char32_t>(data[i]) << 16 |
                           static_cast<char32_t>(data[i + 1]) << 8 | data[i + 2]) %
                          0x110000;
      i += 3;
      decoder.character(ch, out);
    } else {
      decoder.character(b, out);
    }
  }
  decoder.pause(out);
  Require(!decoder.rest_follows());
  for (const Key& key : out) Require(key.size() == 1 || platform::IsExtended(key));

  out.clear();
  for (const char32_t ch : {U'1', U'.', U'5', U'\r'}) decoder.character(ch, out);
  Require(out.size() == 4 && out[0] == PlainKey('1') && out[1] == PlainKey('.') &&
          out[2] == PlainKey('5') && out[3] == PlainKey(13));
  return 0;
}
