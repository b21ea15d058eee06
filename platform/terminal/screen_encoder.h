// Turns "what the terminal shows now" and "what it must show next" into
// few bytes: only the cells a person would see change are written, the
// cursor takes the cheapest way to each, colours go out only when they
// change and in one sequence, runs and blank stretches use the repeat and
// erase capabilities. Knows no terminal type: every sequence comes from the
// capabilities it is given, which the terminal backend reads from
// terminfo, so all of it can be checked without a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/terminal/terminal_colours.h"

namespace platform::terminal_detail {

// One cell as a person sees it. A blank (' ') shows only its ground: its
// foreground, bold, dim and blink cannot be seen.
struct ShownCell {
  char32_t ch = U' ';
  CellLook look;  // `blank`: the character cannot be seen and is drawn as ' '
  bool operator==(const ShownCell&) const = default;
};

// What the terminal can do, as terminfo says. An empty string or function:
// the terminal lacks it. Rows and columns count from 0; each function gives
// its capability with the parameters filled in.
struct Capabilities {
  std::function<std::string(int row, int col)> cup;  // the one move every terminal has
  std::function<std::string(int col)> hpa;
  std::function<std::string(int row)> vpa;
  std::function<std::string(int n)> cuf, cub, cud, cuu;
  std::function<std::string(int n)> ech;
  // `utf8`, one character, written n times; used for ASCII only.
  std::function<std::string(const std::string& utf8, int n)> rep;
  std::function<std::string(int colour)> setaf, setab;
  std::string clear, el, cr, ind, cuf1, cub1;
  std::string sgr0, bold, dim, blink, rev;
  std::string civis, cnorm;
  std::string smam, rmam;
  bool colour = false;  // looks carry colours (setaf, setab)
  bool bce = false;  // erasing fills with the current background
  bool am = true;  // writing the last column wraps...
  bool xenl = true;  // ...but only once the next character comes
  bool msgr = true;  // the cursor may move with attributes on
  // Attributes that cannot go with colour (terminfo's ncv): left out.
  bool ncv_bold = false, ncv_dim = false, ncv_blink = false, ncv_reverse = false;
};

// Where (row, col), both from 0, is in a frame `width` cells wide, row
// after row.
inline size_t CellIndex(int row, int col, int width) {
  return static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(col);
}

// Where the frame wants the cursor: hidden, or shown at row, col.
struct CursorWish {
  bool visible = false;
  int row = 0;
  int col = 0;
};

class ScreenEncoder {
 public:
  explicit ScreenEncoder(Capabilities caps);

  // The terminal is width x height and nothing on it is known: the next
  // frame clears it first. For the start, a resize, a return from Ctrl-Z.
  void reset(int width, int height);

  // The bytes that turn what the terminal shows into `frame` (width x
  // height cells, row after row); afterwards the terminal shows it. Nothing
  // is reset at the end: the terminal keeps the last colours used.
  // `rows_as_before`, if given, says for each row whether its cells are
  // those of the frame encoded last: such a row, once the terminal shows
  // it, is passed over without a look at its cells (most of a frame).
  std::string encode(const std::vector<ShownCell>& frame, const CursorWish& cursor,
                     const std::vector<char>* rows_as_before = nullptr);

 private:
  struct Position {
    bool known = false;
    int row = 0;
    int col = 0;
    // The last column was written: the next character wraps, and only an
    // absolute move or a carriage return is sure to land where meant.
    bool pending_wrap = false;
  };

  ShownCell normalised(const ShownCell& cell) const;
  size_t at(int row, int col) const { return CellIndex(row, col, width_); }
  bool changed(const std::vector<ShownCell>& frame, int row, int col) const;

  // From `from` (nullptr: colours unknown) to `to`.
  std::string sgr(const CellLook* from, const CellLook& to) const;
  // The cheapest change of colours after which `want` can be written;
  // `next`: the look of the text that follows on the row, if any.
  std::string pen_for(const CellLook* pen, const ShownCell& want, CellLook& after,
                      const CellLook* next) const;
  const CellLook* text_after(const std::vector<ShownCell>& frame, int row, int col) const;
  // The cheapest move, worked out once for each pair of places: frames
  // weigh the same moves again and again.
  std::string move(const Position& from, int row, int col) const;
  std::string cheapest_move(const Position& from, int row, int col) const;
  // Along a row from column `from`; nothing when the terminal has no way.
  std::optional<std::string> along(int from, int col) const;

  void put_move(std::string& out, int row, int col);
  void put_cells(std::string& out, const std::vector<ShownCell>& frame, int row, int col, int count,
                 const std::string& body);
  void wrote_up_to(int row, int col_end);
  // Cells [from, to) of a row now show the frame's characters in the pen.
  void mark_written(const std::vector<ShownCell>& frame, int row, int from, int to);
  // Bytes that rewrite the unchanged cells [from, to) of a row as they
  // stand, instead of moving over them.
  size_t bridge_cost(const std::vector<ShownCell>& frame, int row, int from, int to) const;
  void arrive(std::string& out, const std::vector<ShownCell>& frame, int row, int col);

  // From a changed cell on: the cells that look like it up to `alike`, the
  // changed ones next to each other up to `end`, the last changed one
  // before `alike` at `reach` - 1.
  struct Run {
    int alike, end, reach;
  };
  Run run_at(const std::vector<ShownCell>& frame, int row, int col) const;
  // The bytes that write the run's cells; `end` moves on to `reach` where
  // one repeat covers the unchanged cells too.
  std::string body_for(const ShownCell& cell, int row, int col, Run& run) const;
  // Erases the run instead where that is shorter: where the row is done
  // up to, or -1.
  int try_erase(std::string& out, const std::vector<ShownCell>& frame, int row, int col,
                const Run& run, size_t write_size, int last);
  int next_change(const std::vector<ShownCell>& frame, int row, int from, int last) const;
  void encode_row(std::string& out, const std::vector<ShownCell>& frame, int row);
  // Clears the screen first, to the ground most of the frame has.
  void clear(std::string& out, const std::vector<ShownCell>& frame);

  Capabilities caps_;
  int width_ = 0;
  int height_ = 0;
  std::vector<ShownCell> shown_;
  std::vector<char> known_;
  std::vector<ShownCell> want_;  // the frame as it is written
  std::vector<char> row_shown_;  // the terminal shows the row of the last frame
  bool must_clear_ = true;

  Position cursor_;
  bool pen_known_ = false;
  CellLook pen_;
  int cursor_shown_ = -1;  // -1 unknown, 0 hidden, 1 shown
  mutable std::unordered_map<uint64_t, std::string> moves_;
};

// Consecutive ECMA-48 SGR sequences (ESC [ params m) as one.
std::string MergeSgr(const std::string& bytes);

}  // namespace platform::terminal_detail
