// libFuzzer target for the key decoder. The input is a script of what the
// terminal library may hand over: bytes, keys it recognised, and pauses.
// Bytes FE and FF are never part of UTF-8 and the decoder drops them, so
// they stand for the other two. Whatever came before, once the input
// pauses the decoder must be back in plain text, holding only keys the
// program can take, and the next keys typed must arrive intact.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>

#include "platform/input_decoder.h"
#include "platform/keys.h"

namespace {

using platform::Key;
using platform::PlainKey;
using platform::input_detail::InputDecoder;

constexpr uint8_t kPauseByte = 0xFF;
constexpr uint8_t kRecognisedByte = 0xFE;  // then the scan code, 0 for a key of no use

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
    } else {
      decoder.byte(b, out);
    }
  }
  decoder.pause(out);
  Require(!decoder.rest_follows());
  for (const Key& key : out) Require(key.size() == 1 || platform::IsExtended(key));

  out.clear();
  for (const uint8_t b : {'1', '.', '5', '\r'}) decoder.byte(b, out);
  Require(out.size() == 4 && out[0] == PlainKey('1') && out[1] == PlainKey('.') &&
          out[2] == PlainKey('5') && out[3] == PlainKey(13));
  return 0;
}
