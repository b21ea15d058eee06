// The terminal's keys, matched in the bytes it sends: the sequences of its
// terminfo entry, those other terminals send for the same keys, and the
// numeric keypad. What no sequence claims goes on to the decoder byte by
// byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input_decoder.h"
#include "platform/keys.h"

namespace platform::terminal_detail {

struct KeySequence {
  std::string bytes;
  // Nothing for a key the program has no use for: matched, so that it
  // arrives as no key at all.
  std::optional<Key> key;
};

// The sequences of the terminfo entry in use, then those of other
// terminals where the entry names none, then the keypad's.
std::vector<KeySequence> TerminfoKeySequences();

class TerminalKeys {
 public:
  explicit TerminalKeys(std::vector<KeySequence> sequences = {});

  // Bytes as they came: each key sequence is handed to the decoder as its
  // key, every other byte as a byte. A beginning that may still become a
  // sequence is held back for the next bytes.
  void feed(std::string_view bytes, input_detail::InputDecoder& decoder, std::deque<Key>& out);
  // Whether bytes are held back; their rest follows within milliseconds.
  bool partial() const { return !held_.empty(); }
  // The rest never came: the first byte held is a byte of its own, and the
  // others are looked at anew.
  void give_up(input_detail::InputDecoder& decoder, std::deque<Key>& out);

 private:
  void match(input_detail::InputDecoder& decoder, std::deque<Key>& out);

  std::vector<KeySequence> sequences_;
  std::string held_;
};

}  // namespace platform::terminal_detail
