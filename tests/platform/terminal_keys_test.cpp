/*
 * Checks how TerminalKeys and InputDecoder share the bytes read from a terminal. Bytes that match
 * an entry of the table become its key, a beginning is held until more arrives or it is given up,
 * and everything else passes to the decoder. Both append to one queue, so keys and text come out
 * in the order they were typed.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/input_decoder.h"
#include "platform/keys.h"
#include "platform/terminal/terminal_keys.h"

namespace {

using platform::ExtendedKey;
using platform::Key;
using platform::PlainKey;
using platform::input_detail::InputDecoder;
using platform::terminal_detail::KeySequence;
using platform::terminal_detail::TerminalKeys;
namespace scan = platform::scan;

// A terminal whose F1 is also the start of a longer sequence, with a key
// the program has no use for and one whose sequence is a control code.
std::vector<KeySequence> Table() {
  // F10 and F12 share the beginning \033[2, so neither is settled until the fourth character. An
  // entry without a key is still matched and consumed.
  return {
      {"\033OP", ExtendedKey(scan::kF1)}, {"\033[21~", ExtendedKey(scan::kF10)},
      {"\033[A", ExtendedKey(scan::kUp)}, {"\033[24~", std::nullopt},  // F12
      {"\010", ExtendedKey(scan::kLeft)},
  };
}

struct Case {
  const char* what;
  std::vector<std::string> pieces;  // as read, one after the other
  bool then_nothing;  // the rest never comes: given up after the pieces
  // Compared whole and in order; an empty list means that the bytes must yield no key at all.
  std::vector<Key> keys;
};

// In the case with two Escs no entry continues with a second one, so the first is passed on alone
// and the second starts the arrow key. The bytes D0 90 are U+0410, which has code 0x80 in code
// page 866.
const Case kCases[] = {
    {"a sequence at once", {"\033[21~"}, false, {ExtendedKey(scan::kF10)}},
    {"a sequence split over three reads", {"\033", "[2", "1~"}, false, {ExtendedKey(scan::kF10)}},
    {"keys and text in one read",
     {"a\033[Ab\033OP"},
     false,
     {PlainKey('a'), ExtendedKey(scan::kUp), PlainKey('b'), ExtendedKey(scan::kF1)}},
    {"a key the program has no use for arrives as none", {"\033[24~x"}, false, {PlainKey('x')}},
    {"the entry's control code is its key", {"\010"}, false, {ExtendedKey(scan::kLeft)}},
    {"a lone Esc, its rest never coming", {"\033"}, true, {PlainKey(platform::kEsc)}},
    {"the beginning of a sequence, cut short, swallowed whole by the decoder",
     {"\033[2"},
     true,
     {}},
    {"an unknown sequence goes to the decoder, which swallows it",
     {"\033[99~z"},
     false,
     {PlainKey('z')}},
    {"Esc, then a key before the rest could come",
     {"\033\033[A"},
     false,
     {PlainKey(platform::kEsc), ExtendedKey(scan::kUp)}},
    {"UTF-8 split over two reads", {"\xd0", "\x90"}, false, {PlainKey(0x80)}},
};

TEST(TerminalKeys, SequencesBecomeKeysAndTheRestGoesToTheDecoder) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case but kept across its pieces, since both objects may hold an
    // unfinished sequence or character between reads.
    TerminalKeys keys(Table());
    InputDecoder decoder;
    std::deque<Key> out;
    for (const std::string& piece : c.pieces) keys.feed(piece, decoder, out);
    if (c.then_nothing) {
      while (keys.partial()) keys.give_up(decoder, out);
    }
    // Has to come before the comparison, so that anything the decoder was still waiting on is
    // settled first.
    decoder.pause(out);
    EXPECT_FALSE(keys.partial());
    EXPECT_EQ(std::vector<Key>(out.begin(), out.end()), c.keys);
  }
}

TEST(TerminalKeys, ABeginningWaitsForItsRest) {
  TerminalKeys keys(Table());
  InputDecoder decoder;
  std::deque<Key> out;
  // Five of the bytes of F10 arrive over three reads: the first two leave it open, and only the
  // closing ~ yields the key.
  keys.feed("\033[2", decoder, out);
  EXPECT_TRUE(keys.partial());
  EXPECT_TRUE(out.empty());
  keys.feed("1", decoder, out);
  EXPECT_TRUE(keys.partial());
  keys.feed("~", decoder, out);
  EXPECT_FALSE(keys.partial());
  EXPECT_EQ(std::vector<Key>(out.begin(), out.end()), std::vector<Key>{ExtendedKey(scan::kF10)});
}

}  // namespace
