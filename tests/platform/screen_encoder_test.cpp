/*
 * Checks the bytes a ScreenEncoder sends to turn one frame of cells into the next. Some tests
 * compare them with exact escape sequences; others feed them to Terminal, a small emulator, and
 * let Seen list the cells that visibly differ from the frame. There the encoder and the emulator
 * get the same Capabilities, so both follow one set of rules for wrapping, erasing and moving. An
 * encoder carries the last frame, its colours and the cursor from call to call, so reset comes
 * first and each result depends on what was drawn before.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp866.h"
#include "platform/terminal/screen_encoder.h"

namespace {

using platform::terminal_detail::Capabilities;
using platform::terminal_detail::CellLook;
using platform::terminal_detail::CursorWish;
using platform::terminal_detail::MergeSgr;
using platform::terminal_detail::ScreenEncoder;
using platform::terminal_detail::ShownCell;

std::string Csi(int n, char final) { return "\x1b[" + std::to_string(n) + final; }

// What xterm's terminfo entry says, written out by hand.
Capabilities Xterm() {
  // The flags xenl, msgr and am are not set here and keep the defaults of Capabilities; the
  // variants below switch off the ones they lack.
  Capabilities c;
  // Callers count rows and columns from 0 and the sequences from 1, so cup(5, 10) gives ESC[6;11H.
  // hpa and vpa add the same 1, while the relative moves take a plain distance.
  c.cup = [](int r, int col) {
    return "\x1b[" + std::to_string(r + 1) + ";" + std::to_string(col + 1) + "H";
  };
  c.hpa = [](int col) { return Csi(col + 1, 'G'); };
  c.vpa = [](int r) { return Csi(r + 1, 'd'); };
  c.cuf = [](int n) { return Csi(n, 'C'); };
  c.cub = [](int n) { return Csi(n, 'D'); };
  c.cud = [](int n) { return Csi(n, 'B'); };
  c.cuu = [](int n) { return Csi(n, 'A'); };
  c.ech = [](int n) { return Csi(n, 'X'); };
  // The character itself is the first of the n, so only n - 1 repeats are asked for: 30 dashes
  // become one dash and ESC[29b.
  c.rep = [](const std::string& ch, int n) { return ch + Csi(n - 1, 'b'); };
  c.setaf = [](int colour) {
    // Colours 0 to 7 map to 30 to 37 and the bright ones, 8 to 15, to 90 to 97; 14 gives 96. The
    // backgrounds below follow the same split from 40 and 100.
    return colour < 8 ? Csi(30 + colour, 'm') : Csi(90 + colour - 8, 'm');
  };
  c.setab = [](int colour) {
    return colour < 8 ? Csi(40 + colour, 'm') : Csi(100 + colour - 8, 'm');
  };
  c.clear = "\x1b[H\x1b[2J";
  c.el = "\x1b[K";
  c.cr = "\r";
  c.ind = "\n";
  c.cuf1 = "\x1b[C";
  c.cub1 = "\b";
  c.sgr0 = "\x1b(B\x1b[m";
  c.bold = "\x1b[1m";
  c.dim = "\x1b[2m";
  c.blink = "\x1b[5m";
  c.rev = "\x1b[7m";
  c.civis = "\x1b[?25l";
  c.cnorm = "\x1b[?12l\x1b[?25h";
  c.smam = "\x1b[?7h";
  c.rmam = "\x1b[?7l";
  c.colour = true;
  c.bce = true;
  return c;
}

// tmux's own entry, and screen's: no erasing in colour, no repeat, no ech.
Capabilities NoBce() {
  Capabilities c = Xterm();
  c.bce = false;
  // An empty function means the terminal lacks the ability, and the encoder has to find another
  // way.
  c.rep = nullptr;
  c.ech = nullptr;
  // The trailing 0x0F is not part of the SGR sequence, so it keeps a reset from being joined with
  // the colours that follow it.
  c.sgr0 = "\x1b[m\x0f";
  return c;
}

Capabilities Monochrome() {
  Capabilities c = Xterm();
  c.colour = false;
  c.setaf = nullptr;
  c.setab = nullptr;
  return c;
}

// Wraps at once when the last column is written; the bottom-right cell
// needs wrapping switched off.
Capabilities NoXenl() {
  Capabilities c = Xterm();
  c.xenl = false;
  return c;
}

// mach-color's entry: wrapping at once with no way to switch it off (ansi,
// sun, cons25 and pcansi wrap so too), no moving the cursor with attributes
// on (no msgr), and no hpa, vpa, ech, rep, bce or civis.
Capabilities Mach() {
  Capabilities c = Xterm();
  c.hpa = c.vpa = nullptr;
  c.ech = nullptr;
  c.rep = nullptr;
  c.sgr0 = "\x1b[0m";
  c.civis.clear();
  c.cnorm.clear();
  // With smam and rmam empty the encoder cannot switch wrapping off, so the bottom-right cell is
  // out of reach.
  c.smam.clear();
  c.rmam.clear();
  c.bce = false;
  c.xenl = false;
  c.msgr = false;
  return c;
}

// A terminal that does what those sequences say: enough of one to tell
// what a person would see after the encoder's bytes.
class Terminal {
 public:
  // One screen position as displayed. The same type serves as the pen, whose character stays a
  // blank and is replaced when a cell is written.
  struct Cell {
    char32_t ch = U' ';
    int fg = -1;  // -1: the terminal's own colours
    int bg = -1;
    bool bold = false, dim = false, blink = false, reverse = false;
  };

  // Wraps, erases and moves as `caps` says the terminal does.
  Terminal(int width, int height, const Capabilities& caps)
      : width_(width),
        height_(height),
        bce_(caps.bce),
        xenl_(caps.xenl),
        msgr_(caps.msgr),
        cells_(static_cast<size_t>(width * height)) {}

  // Plays the bytes on the screen. Pen, cursor and pending wrap carry over between calls, but a
  // half-received sequence or character does not, so each call needs whole ones.
  void feed(const std::string& bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        // escape is given the index just past ESC and returns the one just past the sequence.
        i = escape(bytes, i + 1);
      } else if (b == '\r') {
        moved();
        col_ = 0;
        pending_ = false;
        ++i;
      } else if (b == '\n') {
        moved();
        row_ = std::min(row_ + 1, height_ - 1);
        pending_ = false;
        ++i;
      } else if (b == '\b') {
        moved();
        col_ = std::max(col_ - 1, 0);
        pending_ = false;
        ++i;
      } else if (b < 0x20) {
        // Other control bytes have no effect, which covers the 0x0F that ends the reset in NoBce.
        ++i;
      } else {
        // The lead byte gives the UTF-8 length, and the mask keeps its payload bits. Ж is D0 96:
        // length 2, D0 & 0x1F = 0x10, then 0x10 << 6 | 0x16 = 0x416.
        const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t ch = length == 1 ? b : b & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k)
          ch = ch << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        put(ch);
        i += static_cast<size_t>(length);
      }
    }
  }

  const Cell& at(int row, int col) const { return cells_[static_cast<size_t>(row * width_ + col)]; }
  bool cursor_shown() const { return cursor_shown_; }
  int row() const { return row_; }
  int col() const { return col_; }
  bool scrolled() const { return scrolled_; }
  // Moves made with an attribute on where the terminal cannot make them
  // safely: what it would show after one is anybody's guess.
  int unsafe_moves() const { return unsafe_moves_; }

 private:
  // Has to run before each cursor move, while the pen still shows what was on. Only attributes
  // count; colours may stay on during a move.
  void moved() {
    if (!msgr_ && (pen_.bold || pen_.dim || pen_.blink || pen_.reverse)) ++unsafe_moves_;
  }

  // Writes one character with the pen and advances. In the last column there are three outcomes:
  // with wrapping off the cursor stays, with xenl the wrap waits for the next character, and
  // otherwise it happens at once. A wrap in the bottom row only records the scroll; the cells are
  // not shifted, since a scroll already fails the tests.
  void put(char32_t ch) {
    // The delayed wrap is carried out only now, when another character really arrives; a cursor
    // move in between cancels it.
    if (pending_) {
      pending_ = false;
      col_ = 0;
      if (row_ == height_ - 1) {
        scrolled_ = true;
      } else {
        ++row_;
      }
    }
    Cell& c = cells_[static_cast<size_t>(row_ * width_ + col_)];
    c = pen_;
    c.ch = ch;
    last_ = ch;
    if (col_ == width_ - 1) {
      if (!wrap_) return;
      if (xenl_) {
        pending_ = true;
      } else if (row_ == height_ - 1) {
        scrolled_ = true;
        col_ = 0;
      } else {
        col_ = 0;
        ++row_;
      }
    } else {
      ++col_;
    }
  }

  // A blank left by an erase: it takes the pen's background only with back colour erase, and
  // otherwise the terminal's own colours. Attributes are not carried into it.
  Cell erased() const {
    Cell c;
    if (bce_) c.bg = pen_.bg;
    return c;
  }

  // Carries out the sequence whose first byte after ESC is at i and returns the index after it. A
  // final letter it does not know fails the test instead of being skipped.
  size_t escape(const std::string& s, size_t i) {
    // A character set choice such as ESC(B changes nothing here; the bracket and the letter after
    // it are passed over.
    if (i < s.size() && (s[i] == '(' || s[i] == ')')) return i + 2;
    if (i >= s.size() || s[i] != '[') return i + 1;
    ++i;
    bool private_mode = false;
    if (i < s.size() && s[i] == '?') {
      private_mode = true;
      ++i;
    }
    std::vector<int> params;
    std::string number;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) {
      if (s[i] == ';') {
        params.push_back(number.empty() ? 0 : std::stoi(number));
        number.clear();
      } else {
        number += s[i];
      }
      ++i;
    }
    // The last number has no semicolon after it, so it is stored here. This also leaves at least
    // one entry for params[0]: ESC[m yields a single 0, which sgr reads as a reset.
    params.push_back(number.empty() ? 0 : std::stoi(number));
    const char final = s[i];
    // A missing or zero count means 1, as in ESC[C for one step right.
    const int n = std::max(params[0], 1);
    if (private_mode) {
      // Only cursor visibility (25) and wrapping (7) are modelled; the 12 in cnorm falls through
      // without effect.
      if (params[0] == 25) cursor_shown_ = final == 'h';
      if (params[0] == 7) wrap_ = final == 'h';
      return i + 1;
    }
    // Colour changes, erases and repeats leave a delayed wrap standing. A repeat needs it
    // untouched, because put must still carry out the wrap before the first copy.
    if (final != 'm' && final != 'b' && final != 'X' && final != 'K') pending_ = false;
    if (std::string_view("HGdCDBA").find(final) != std::string_view::npos) moved();
    switch (final) {
      case 'H':
        row_ = std::max(params[0], 1) - 1;
        col_ = (params.size() > 1 ? std::max(params[1], 1) : 1) - 1;
        break;
      case 'G':
        col_ = n - 1;
        break;
      case 'd':
        row_ = n - 1;
        break;
      case 'C':
        col_ = std::min(col_ + n, width_ - 1);
        break;
      case 'D':
        col_ = std::max(col_ - n, 0);
        break;
      case 'B':
        row_ = std::min(row_ + n, height_ - 1);
        break;
      case 'A':
        row_ = std::max(row_ - n, 0);
        break;
      case 'X':
        // Erasing stops at the right edge and leaves the cursor where it was, so whoever sends it
        // must still move past the blanks.
        for (int k = 0; k < n && col_ + k < width_; ++k)
          cells_[static_cast<size_t>(row_ * width_ + col_ + k)] = erased();
        break;
      case 'K':
        for (int x = col_; x < width_; ++x)
          cells_[static_cast<size_t>(row_ * width_ + x)] = erased();
        break;
      case 'J':
        for (Cell& c : cells_) c = erased();
        break;
      case 'b':
        // Going through put makes repeated characters wrap and scroll just as written ones do.
        for (int k = 0; k < n; ++k) put(last_);
        break;
      case 'm':
        sgr(params);
        break;
      default:
        ADD_FAILURE() << "a sequence this terminal does not know: " << final;
    }
    return i + 1;
  }

  // Applies the parameters from left to right, so 0;1;37 resets first and then sets bold and
  // white. Unlisted numbers fail the test, among them 39 and 49, the default colours, and the 38;5
  // form.
  void sgr(const std::vector<int>& params) {
    for (const int p : params) {
      if (p == 0) {
        pen_ = Cell{};
      } else if (p == 1) {
        pen_.bold = true;
      } else if (p == 2) {
        pen_.dim = true;
      } else if (p == 5) {
        pen_.blink = true;
      } else if (p == 7) {
        pen_.reverse = true;
      } else if (p >= 30 && p <= 37) {
        pen_.fg = p - 30;
      } else if (p >= 40 && p <= 47) {
        pen_.bg = p - 40;
      } else if (p >= 90 && p <= 97) {
        pen_.fg = p - 90 + 8;
      } else if (p >= 100 && p <= 107) {
        pen_.bg = p - 100 + 8;
      } else {
        ADD_FAILURE() << "SGR " << p;
      }
    }
  }

  int width_, height_;
  bool bce_, xenl_, msgr_;
  std::vector<Cell> cells_;
  // Colours and attributes that the next written character will take.
  Cell pen_;
  int row_ = 0, col_ = 0;
  // True while the cursor rests in the last column after a character was written there and the
  // wrap has yet to happen.
  bool pending_ = false;
  bool wrap_ = true;
  bool cursor_shown_ = true;
  bool scrolled_ = false;
  int unsafe_moves_ = 0;
  char32_t last_ = U' ';
};

// Differences a person would see between the terminal and the frame.
std::vector<std::string> Seen(const Terminal& t, const std::vector<ShownCell>& frame, int width,
                              bool colour) {
  std::vector<std::string> wrong;
  for (size_t i = 0; i < frame.size(); ++i) {
    const int row = static_cast<int>(i) / width;
    const int col = static_cast<int>(i) % width;
    const Terminal::Cell& got = t.at(row, col);
    const ShownCell& want = frame[i];
    const CellLook& look = want.look;
    bool same = got.ch == want.ch;
    if (colour) {
      // Reverse swaps the two colours, so the ground seen behind the character is then the
      // foreground colour.
      const int ground = look.reverse ? look.fg : look.bg;
      const int got_ground = got.reverse ? got.fg : got.bg;
      same = same && got_ground == ground;
      // On a blank only the ground shows; foreground and attributes may differ there, and the
      // encoder is free to leave them as they are.
      if (want.ch != U' ') {
        same = same && got.fg == look.fg && got.bold == look.bold && got.dim == look.dim &&
               got.blink == look.blink && got.reverse == look.reverse;
      }
    } else {
      // Without colours only reverse, and bold on text, are compared.
      same = same && got.reverse == look.reverse && (want.ch == U' ' || got.bold == look.bold);
    }
    // The list stops at five places, enough to find the fault while keeping the failure message
    // short.
    if (!same && wrong.size() < 5) {
      char where[32];
      std::snprintf(where, sizeof where, "row %d col %d", row, col);
      wrong.emplace_back(where);
    }
  }
  return wrong;
}

CellLook Look(int fg, int bg) {
  CellLook look;
  look.fg = fg;
  look.bg = bg;
  return look;
}

// Text in its background's colour, as the colours mark it.
CellLook Invisible(CellLook look) {
  look.blank = true;
  return look;
}

std::vector<ShownCell> Filled(int width, int height, CellLook look) {
  return std::vector<ShownCell>(static_cast<size_t>(width * height), ShownCell{U' ', look});
}

// Nothing is clipped: text that passes the right edge runs on into the next row, and the caller
// must keep it inside the frame.
void Put(std::vector<ShownCell>& frame, int width, int row, int col, const std::u32string& text,
         CellLook look) {
  for (size_t i = 0; i < text.size(); ++i) {
    frame[static_cast<size_t>(row * width + col) + i] = ShownCell{text[i], look};
  }
}

const CursorWish kHidden{};

// An encoder that has drawn `first` already.
ScreenEncoder After(const std::vector<ShownCell>& first, int width, int height,
                    Capabilities caps = Xterm()) {
  // The bytes of the first frame are thrown away; what matters is that the encoder now remembers
  // that frame, its colours and its cursor position, so the next call yields only the difference.
  ScreenEncoder encoder(std::move(caps));
  encoder.reset(width, height);
  encoder.encode(first, kHidden);
  return encoder;
}

TEST(ScreenEncoder, MergeSgrJoinsNeighboursOnly) {
  // Only SGR sequences that touch are joined. An empty one must become an explicit 0 when joined,
  // as in ESC[0;1;37m, or the reset would be lost; a byte or a cursor move in between keeps them
  // apart.
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"\x1b[96m\x1b[40m", "\x1b[96;40m"},
      {"\x1b(B\x1b[m\x1b[1m\x1b[37m", "\x1b(B\x1b[0;1;37m"},
      {"\x1b[m\x0f\x1b[30m\x1b[47m", "\x1b[m\x0f\x1b[30;47m"},
      {"\x1b[31m", "\x1b[31m"},
      {"\x1b[38;5;200m\x1b[44m", "\x1b[38;5;200;44m"},
      {"\x1b[5C\x1b[31m", "\x1b[5C\x1b[31m"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(MergeSgr(c.in), c.out) << c.in;
}

TEST(ScreenEncoder, WhatCannotBeSeenIsNotSent) {
  constexpr int kW = 80, kH = 25;
  auto first = Filled(kW, kH, Look(15, 4));
  Put(first, kW, 3, 10, U"Что делать ?", Look(15, 4));
  ScreenEncoder encoder = After(first, kW, kH);

  EXPECT_EQ(encoder.encode(first, kHidden), "") << "the same frame again";
  auto other_fg = first;
  // Gives the blanks foregrounds 0 to 15 in turn; the background stays 4, so nothing visible
  // changes.
  for (size_t i = 0; i < other_fg.size(); ++i) {
    if (other_fg[i].ch == U' ') other_fg[i].look.fg = static_cast<int>(i % 16);
  }
  EXPECT_EQ(encoder.encode(other_fg, kHidden), "") << "blanks with another foreground";
}

TEST(ScreenEncoder, AnInvisibleCharacterIsDrawnAsABlank) {
  constexpr int kW = 80, kH = 25;
  const auto first = Filled(kW, kH, Look(15, 4));
  auto hidden = first;
  Put(hidden, kW, 3, 10, U"Скрыто", Invisible(Look(4, 4)));

  ScreenEncoder encoder = After(first, kW, kH);
  EXPECT_EQ(encoder.encode(hidden, kHidden), "") << "blanks on the same ground";

  // A fresh encoder knows nothing of the screen and has to send these cells, which shows that
  // blanks go out in place of the letters.
  ScreenEncoder fresh(Xterm());
  fresh.reset(kW, kH);
  Terminal t(kW, kH, Xterm());
  t.feed(fresh.encode(hidden, kHidden));
  for (int col = 10; col < 16; ++col) {
    EXPECT_EQ(t.at(3, col).ch, U' ') << "col " << col;
    EXPECT_EQ(t.at(3, col).bg, 4) << "col " << col;
  }
}

TEST(ScreenEncoder, ColoursGoOutOnceAndTogether) {
  constexpr int kW = 80, kH = 25;
  const auto first = Filled(kW, kH, Look(15, 4));
  ScreenEncoder encoder = After(first, kW, kH);

  auto next = first;
  Put(next, kW, 5, 10, U"АБВ", Look(14, 0));
  Put(next, kW, 5, 13, U"ГД", Look(14, 0));
  const std::string out = encoder.encode(next, kHidden);
  // One move, one colour change for both pieces, the letters; no reset.
  EXPECT_EQ(out, "\x1b[6;11H\x1b[96;40mАБВГД");
}

TEST(ScreenEncoder, AnUpdateEndsWithoutAReset) {
  constexpr int kW = 80, kH = 25;
  auto first = Filled(kW, kH, Look(15, 4));
  ScreenEncoder encoder = After(first, kW, kH);
  auto next = first;
  Put(next, kW, 10, 20, U"x", Look(0, 7));
  const std::string out = encoder.encode(next, kHidden);
  // Neither a bare reset nor a return to the default colours may close the update.
  EXPECT_EQ(out.find("\x1b[m"), std::string::npos) << out;
  EXPECT_EQ(out.find("39;49"), std::string::npos) << out;
  // The colours stay, so the next change in them needs none.
  auto third = next;
  Put(third, kW, 10, 22, U"y", Look(0, 7));
  // After x the cursor is in column 21, one short of y. Stepping over that cell costs no colour
  // change, whereas rewriting its blank would need ground 4 again.
  EXPECT_EQ(encoder.encode(third, kHidden), "\x1b[Cy");
}

TEST(ScreenEncoder, RepeatsAsciiRunsButNotOtherCharacters) {
  constexpr int kW = 80, kH = 25;
  const auto first = Filled(kW, kH, Look(15, 4));
  ScreenEncoder encoder = After(first, kW, kH);
  auto next = first;
  Put(next, kW, 2, 0, std::u32string(30, U'-'), Look(15, 4));
  Put(next, kW, 3, 0, std::u32string(30, U'═'), Look(15, 4));
  const std::string out = encoder.encode(next, kHidden);
  EXPECT_NE(out.find("-\x1b[29b"), std::string::npos) << out;
  std::string frame_line;
  for (int i = 0; i < 30; ++i) frame_line += "═";
  EXPECT_NE(out.find(frame_line), std::string::npos)
      << "tmux repeats no character beyond ASCII: " << out;
}

TEST(ScreenEncoder, ErasesWhereTheTerminalErasesInColour) {
  constexpr int kW = 80, kH = 25;
  auto first = Filled(kW, kH, Look(15, 4));
  Put(first, kW, 7, 10, std::u32string(60, U'Ж'), Look(15, 4));
  const auto blank = Filled(kW, kH, Look(15, 4));
  {
    ScreenEncoder encoder = After(first, kW, kH);
    // The letters were the last thing drawn, so the cursor is still in row 7 and only the column
    // has to be set. Everything from column 10 on turns blank, so one erase to the end of the line
    // does it.
    EXPECT_EQ(encoder.encode(blank, kHidden), "\x1b[11G\x1b[K");
  }
  {
    // Without back colour erase, blanks are written (and never repeated
    // where the terminal cannot); the first frame was written in full, so
    // the cursor stands at the end, waiting to wrap.
    ScreenEncoder encoder = After(first, kW, kH, NoBce());
    const std::string out = encoder.encode(blank, kHidden);
    // Exactly the 60 changed cells are written; the 10 blanks after them were right already.
    EXPECT_EQ(out, "\x1b[8;11H" + std::string(60, ' '));
  }
}

TEST(ScreenEncoder, TakesTheCheapestWayToTheNextChange) {
  constexpr int kW = 80, kH = 25;
  const CellLook text = Look(15, 4);
  auto first = Filled(kW, kH, text);
  Put(first, kW, 4, 0, U"abcdefghijklmnopqrstuvwxyz", text);
  Put(first, kW, 5, 0, U"abcdefghijklmnopqrstuvwxyz", text);
  // After the first cell the cursor is one column to its right, hence the step back in the last
  // two rows. For row 9, ESC[5B is a byte shorter than ESC[10d; for row 5, ESC[6d is as short as a
  // relative move and is the one expected.
  const struct {
    int row, col;  // a cell that changes...
    int row2, col2;  // ...and the next one
    const char* expected;
  } cases[] = {
      {4, 2, 4, 4, "\x1b[5;3HCdE"},  // one cell between: rewritten
      {4, 2, 4, 20, "\x1b[5;3HC\x1b[21GU"},  // far along the row
      {4, 20, 5, 0, "\x1b[5;21HU\r\nA"},  // the start of the next row
      {4, 20, 5, 20, "\x1b[5;21HU\x1b[6d\bU"},  // down, and one back
      {4, 20, 9, 20, "\x1b[5;21HU\x1b[5B\b#"},  // a blank five rows down
  };
  for (const auto& c : cases) {
    ScreenEncoder encoder = After(first, kW, kH);
    auto next = first;
    auto upper = [&](int row, int col) {
      ShownCell& cell = next[static_cast<size_t>(row * kW + col)];
      // Makes the cell differ from the first frame: a small ASCII letter becomes its capital, 32
      // lower, and a blank becomes #.
      cell.ch = cell.ch == U' ' ? U'#' : cell.ch - 32;
    };
    upper(c.row, c.col);
    upper(c.row2, c.col2);
    EXPECT_EQ(encoder.encode(next, kHidden), c.expected)
        << c.row << "," << c.col << " then " << c.row2 << "," << c.col2;
  }
}

TEST(ScreenEncoder, ColourRulesOfTheTerminalType) {
  constexpr int kW = 80, kH = 25;
  const auto first = Filled(kW, kH, Look(7, 0));
  CellLook dim = Look(7, 0);
  dim.dim = true;
  auto next = first;
  Put(next, kW, 0, 0, U"d", dim);
  {
    // The Linux console: no dim with colour.
    Capabilities caps = Xterm();
    caps.ncv_dim = true;
    ScreenEncoder encoder = After(first, kW, kH, caps);
    EXPECT_EQ(encoder.encode(next, kHidden), "d");
  }
  {
    ScreenEncoder encoder = After(first, kW, kH);
    EXPECT_EQ(encoder.encode(next, kHidden), "\x1b[2md");
    // A blank after it: no reset, since dim cannot be seen on a blank.
    EXPECT_EQ(encoder.encode(first, kHidden), "\b ");
    // Text after it: dim can only go with a reset, then the colours again.
    auto text = first;
    Put(text, kW, 0, 1, U"t", Look(7, 0));
    // The reset drops the colours along with dim, so 37 and 40 are sent again, joined to it as
    // 0;37;40.
    EXPECT_EQ(encoder.encode(text, kHidden), "\x1b(B\x1b[0;37;40mt");
  }
  {
    CellLook bright = Look(15, 4);
    auto coloured = first;
    Put(coloured, kW, 0, 0, U"b", bright);
    ScreenEncoder encoder = After(first, kW, kH, Monochrome());
    const std::string out = encoder.encode(coloured, kHidden);
    // Colour 15 would go out as ESC[97m, so any bright foreground shows up as ESC[9.
    EXPECT_EQ(out.find("\x1b[9"), std::string::npos) << "no colours at all: " << out;
  }
}

TEST(ScreenEncoder, TheCursorIsShownOnlyWhereTheFrameWantsIt) {
  constexpr int kW = 80, kH = 25;
  const auto frame = Filled(kW, kH, Look(15, 4));
  ScreenEncoder encoder(Xterm());
  encoder.reset(kW, kH);
  const std::string first = encoder.encode(frame, kHidden);
  // Searching backwards from position 0 can match only at the very start, so this tests a prefix.
  EXPECT_EQ(first.rfind("\x1b[?25l", 0), 0u) << "hidden before anything is drawn";
  EXPECT_EQ(encoder.encode(frame, CursorWish{true, 14, 19}), "\x1b[15;20H\x1b[?12l\x1b[?25h");
  EXPECT_EQ(encoder.encode(frame, CursorWish{true, 14, 19}), "");
  EXPECT_EQ(encoder.encode(frame, kHidden), "\x1b[?25l");
}

TEST(ScreenEncoder, TheBottomRightCellNeverScrolls) {
  constexpr int kW = 20, kH = 5;
  const auto first = Filled(kW, kH, Look(15, 4));
  auto next = first;
  // The z falls on the last column of the last row, the cell whose writing can scroll the screen.
  Put(next, kW, kH - 1, kW - 3, U"xyz", Look(15, 4));
  const struct {
    const char* name;
    Capabilities caps;
    // Places where the screen may still differ from the frame, in the wording of Seen.
    std::vector<std::string> unseen;
  } kinds[] = {
      {"xterm", Xterm(), {}},
      {"wrapping at once, switched off for the cell", NoXenl(), {}},
      // The one cell no byte can reach without scrolling stays as it was.
      {"wrapping at once for good", Mach(), {"row 4 col 19"}},
  };
  for (const auto& kind : kinds) {
    Terminal t(kW, kH, kind.caps);
    ScreenEncoder encoder(kind.caps);
    encoder.reset(kW, kH);
    t.feed(encoder.encode(first, kHidden));
    t.feed(encoder.encode(next, kHidden));
    EXPECT_FALSE(t.scrolled()) << kind.name;
    EXPECT_EQ(Seen(t, next, kW, true), kind.unseen) << kind.name;
  }
}

TEST(ScreenEncoder, WithoutMsgrNoMoveIsMadeWithAttributesOn) {
  constexpr int kW = 80, kH = 25;
  const auto first = Filled(kW, kH, Look(7, 0));
  auto next = first;
  CellLook bold = Look(15, 0), reverse = Look(7, 0);
  bold.bold = true;
  reverse.reverse = true;
  Put(next, kW, 3, 10, U"A", bold);
  // A and B share a look but lie 29 columns apart, and C and D have one cell between them, so
  // there are long and short moves to make between pieces with attributes on.
  Put(next, kW, 3, 40, U"B", bold);
  Put(next, kW, 9, 5, U"C", reverse);
  Put(next, kW, 9, 7, U"D", reverse);
  Capabilities no_msgr = Xterm();
  no_msgr.msgr = false;
  for (const Capabilities& caps : {Xterm(), no_msgr}) {
    Terminal t(kW, kH, caps);
    ScreenEncoder encoder(caps);
    encoder.reset(kW, kH);
    t.feed(encoder.encode(first, kHidden));
    const std::string out = encoder.encode(next, kHidden);
    t.feed(out);
    EXPECT_EQ(Seen(t, next, kW, true), std::vector<std::string>{}) << out;
    EXPECT_EQ(t.unsafe_moves(), 0) << out;
    // Where moving is safe, the attributes stay on over the way to B.
    if (caps.msgr) {
      // This finds only a bare reset. One joined to new attributes reads ESC[0;... and does not
      // match, so the change from bold to reverse may still reset.
      EXPECT_EQ(out.find(caps.sgr0), std::string::npos) << out;
    }
  }
}

// Frames that change at random, each replayed on the terminal above: what
// it shows must always be the frame, under every kind of terminal. An
// encoder told which rows stayed as they were sends the same bytes.
TEST(ScreenEncoder, RandomFramesReplayToTheFrame) {
  const struct {
    const char* name;
    Capabilities caps;
    int width, height;
  } kinds[] = {
      {"xterm 80x25", Xterm(), 80, 25},
      {"xterm, a larger window", Xterm(), 100, 31},
      {"no background colour erase", NoBce(), 80, 25},
      {"no colours", Monochrome(), 80, 25},
      {"wrapping at once", NoXenl(), 80, 25},
      {"wrapping at once for good, no moves in bold", Mach(), 80, 25},
  };
  const std::u32string chars = U"  ═║АЖx-";
  for (const auto& kind : kinds) {
    // The seed is fixed and set anew for each kind, so a failing step can be reproduced.
    std::mt19937 rng(866);
    const int w = kind.width, h = kind.height;
    ScreenEncoder encoder(kind.caps);
    encoder.reset(w, h);
    ScreenEncoder hinted(kind.caps);
    hinted.reset(w, h);
    Terminal t(w, h, kind.caps);
    auto frame = Filled(w, h, Look(15, 4));
    auto before = frame;
    for (int step = 0; step < 300; ++step) {
      const int top = static_cast<int>(rng() % static_cast<unsigned>(h));
      const int left = static_cast<int>(rng() % static_cast<unsigned>(w));
      // The remaining height bounds the size, so the rectangle stays inside the frame: from top 20
      // of 25 rows it is 1 to 5 rows high. The width works the same way.
      const int rows = 1 + static_cast<int>(rng() % static_cast<unsigned>(h - top));
      const int cols = 1 + static_cast<int>(rng() % static_cast<unsigned>(w - left));
      CellLook look = Look(static_cast<int>(rng() % 16), static_cast<int>(rng() % 8));
      look.bold = rng() % 5 == 0;
      look.blink = rng() % 9 == 0;
      look.reverse = !kind.caps.colour && rng() % 3 == 0;
      const bool text = rng() % 2 == 0;
      for (int r = top; r < top + rows; ++r) {
        for (int c = left; c < left + cols; ++c) {
          ShownCell& cell = frame[static_cast<size_t>(r * w + c)];
          cell.ch = text ? chars[rng() % chars.size()] : U' ';
          cell.look = look;
          // With one fixed colour pair, frames for a colourless terminal differ only in characters
          // and attributes.
          if (!kind.caps.colour) cell.look.fg = 7, cell.look.bg = 0;
        }
      }
      CursorWish cursor;
      if (rng() % 4 == 0) cursor = CursorWish{true, top, left};
      // Marks the rows equal to the previous frame. At step 0 and just after a reset such rows are
      // still marked although the encoder no longer knows the screen, and hinted must send them
      // all the same.
      std::vector<char> as_before(static_cast<size_t>(h));
      for (int r = 0; r < h; ++r) {
        as_before[static_cast<size_t>(r)] =
            std::equal(frame.begin() + r * w, frame.begin() + (r + 1) * w, before.begin() + r * w);
      }
      // Has to follow the comparison above; done earlier, it would mark every row as unchanged.
      before = frame;
      const std::string bytes = encoder.encode(frame, cursor);
      // Both encoders get every frame, so their remembered states stay in step and the bytes can
      // be compared each time.
      ASSERT_EQ(hinted.encode(frame, cursor, &as_before), bytes) << kind.name << ", step " << step;
      t.feed(bytes);
      auto unseen = Seen(t, frame, w, kind.caps.colour);
      // Holds for Mach but not for NoXenl, which can switch wrapping off and so must get that cell
      // right too.
      if (kind.caps.am && !kind.caps.xenl && kind.caps.rmam.empty()) {
        // The bottom-right cell, which nothing can write without scrolling.
        std::erase(unseen, "row " + std::to_string(h - 1) + " col " + std::to_string(w - 1));
      }
      ASSERT_EQ(unseen, std::vector<std::string>{}) << kind.name << ", step " << step;
      ASSERT_FALSE(t.scrolled()) << kind.name;
      ASSERT_EQ(t.unsafe_moves(), 0) << kind.name << ", step " << step;
      // A terminal without civis cannot hide its cursor, so visibility is checked only where it
      // can.
      if (!kind.caps.civis.empty()) {
        ASSERT_EQ(t.cursor_shown(), cursor.visible) << kind.name;
      }
      if (cursor.visible) {
        ASSERT_EQ(t.row(), cursor.row);
        ASSERT_EQ(t.col(), cursor.col);
      }
      if (step == 150) {
        // As after a resize or Ctrl-Z: the terminal may hold anything.
        encoder.reset(w, h);
        hinted.reset(w, h);
      }
    }
  }
}

}  // namespace
