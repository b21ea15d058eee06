/*
 * Turns a frame of character cells into a short string of terminal bytes by comparing it with a
 * model of what the terminal already shows. reset sets the size and forgets the model; encode then
 * normalises the frame, clears if that is due, and goes row by row: find a changed cell, bring the
 * cursor there, then write, repeat or erase a run. Cursor, pen and shown cells are updated while
 * the bytes are made, so the returned bytes must reach the terminal whole and in order. Where
 * several sequences do the same job, the byte count decides.
 */
#include "platform/terminal/screen_encoder.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "platform/cp866.h"

namespace platform::terminal_detail {
namespace {

// What colour a blank shows.
uint8_t Ground(const CellLook& look) { return look.reverse ? look.fg : look.bg; }

// Colours are left out: these four are what sgr can end only with a reset.
bool HasAttributes(const CellLook& look) {
  return look.bold || look.dim || look.blink || look.reverse;
}

std::string Utf8(char32_t ch) {
  std::string out;
  AppendUtf8(out, ch);
  return out;
}

// A count of zero or less gives an empty string.
std::string Times(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

// Two cells that look the same, so one write can give both: the same
// character in the same look, or blanks on the same ground.
bool WrittenAlike(const ShownCell& a, const ShownCell& b) {
  if (a.ch != b.ch) return false;
  // A reversed blank with fg 4 and a plain one with bg 4 count as the same, since both show ground
  // 4; their other attributes are ignored.
  return a.ch == U' ' ? Ground(a.look) == Ground(b.look) : a.look == b.look;
}

// The blank most of the frame shows: black, when it has none.
ShownCell MostCommonBlank(const std::vector<ShownCell>& frame) {
  std::array<int, 16> count{};
  for (const ShownCell& c : frame) {
    if (c.ch == U' ') ++count[static_cast<size_t>(Ground(c.look) & 15)];
  }
  // On a tie the lowest colour number wins, because max_element returns the first maximum. Without
  // blanks it yields 0, the second loop finds no match and the default cell is returned.
  const auto most = std::max_element(count.begin(), count.end()) - count.begin();
  for (const ShownCell& c : frame) {
    if (c.ch == U' ' && Ground(c.look) == most) return c;
  }
  return ShownCell{};
}

// Recognises ESC [, then digits and semicolons, then m, starting exactly at pos. On success end is
// the index just after the m and params is the text between; on failure both are left untouched,
// so MergeSgr can go on copying from pos.
bool SgrAt(const std::string& s, size_t pos, size_t& end, std::string& params) {
  if (pos + 2 >= s.size() || s[pos] != '\x1b' || s[pos + 1] != '[') return false;
  size_t i = pos + 2;
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
  if (i >= s.size() || s[i] != 'm') return false;
  params = s.substr(pos + 2, i - pos - 2);
  end = i + 1;
  return true;
}

// The comparison is strict, so on a tie the earlier candidate stays.
void Keep(std::string& best, std::string candidate) {
  if (candidate.size() < best.size()) best = std::move(candidate);
}

// The shortest of the ways there are; nothing when there is none.
void Shortest(std::optional<std::string>& best, std::string candidate) {
  if (!best || candidate.size() < best->size()) best = std::move(candidate);
}

}  // namespace

// Joins colour and attribute sequences that directly follow one another: ESC[1m ESC[31m becomes
// ESC[1;31m, three bytes shorter. Any other byte between two of them ends the group, and such
// bytes are copied as they are.
std::string MergeSgr(const std::string& bytes) {
  std::string out;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = 0;
    std::string params;
    if (!SgrAt(bytes, pos, end, params)) {
      out += bytes[pos++];
      continue;
    }
    const size_t first = pos;
    // An empty list means 0, which must be said once others join it.
    std::string joined = params.empty() ? "0" : params;
    int count = 1;
    pos = end;
    while (SgrAt(bytes, pos, end, params)) {
      joined += ';';
      joined += params.empty() ? std::string("0") : params;
      pos = end;
      ++count;
    }
    // A lone sequence is copied byte for byte, so ESC[m does not grow into ESC[0m.
    if (count == 1) {
      out.append(bytes, first, pos - first);
    } else {
      out += "\x1b[";
      out += joined;
      out += 'm';
    }
  }
  return out;
}

ScreenEncoder::ScreenEncoder(Capabilities caps) : caps_(std::move(caps)) {}

// Marks each cell unknown and each row as not shown, so the next encode takes every row up,
// whatever its hint says. The remembered moves survive, since they depend on the capabilities and
// not on the size.
void ScreenEncoder::reset(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  const size_t cells = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  shown_.assign(cells, ShownCell{});
  known_.assign(cells, 0);
  want_.assign(cells, ShownCell{});
  row_shown_.assign(static_cast<size_t>(height_), 0);
  must_clear_ = true;
  cursor_ = Position{};
  pen_known_ = false;
  // Neither 0 (hidden) nor 1 (shown), so the next encode states the cursor's visibility either
  // way.
  cursor_shown_ = -1;
}

// Brings cells to what the terminal can show, so that differences it cannot show do not count as
// changes. The comparisons and the pen work on these cells, not on the caller's.
ShownCell ScreenEncoder::normalised(const ShownCell& cell) const {
  ShownCell out = cell;
  if (out.look.blank) out.ch = U' ';
  out.look.blank = false;
  if (caps_.colour) {
    if (caps_.ncv_bold) out.look.bold = false;
    if (caps_.ncv_dim) out.look.dim = false;
    if (caps_.ncv_blink) out.look.blink = false;
    if (caps_.ncv_reverse) out.look.reverse = false;
  } else {
    // With one fixed colour pair, a plain blank has ground 0 and a reversed one ground 7, so the
    // two still differ.
    out.look.fg = 7;
    out.look.bg = 0;
  }
  return out;
}

// An unknown cell counts as changed even if the default in shown_ happens to match the frame.
bool ScreenEncoder::changed(const std::vector<ShownCell>& frame, int row, int col) const {
  const size_t i = at(row, col);
  return known_[i] == 0 || !WrittenAlike(shown_[i], frame[i]);
}

// The bytes that take the pen from one look to another. A null from means the pen is unknown,
// which forces a reset.
std::string ScreenEncoder::sgr(const CellLook* from, const CellLook& to) const {
  // Terminfo can switch an attribute on but not off: only a reset does.
  const bool reset = from == nullptr || (from->bold && !to.bold) || (from->dim && !to.dim) ||
                     (from->blink && !to.blink) || (from->reverse && !to.reverse);
  const CellLook none;
  // After a reset the attributes are counted from nothing, so those that should stay on are sent
  // again: bold and blink to bold alone gives sgr0, then bold.
  const CellLook& was = reset ? none : *from;
  std::string s = reset ? caps_.sgr0 : std::string();
  if (to.bold && !was.bold) s += caps_.bold;
  if (to.dim && !was.dim) s += caps_.dim;
  if (to.blink && !was.blink) s += caps_.blink;
  if (to.reverse && !was.reverse) s += caps_.rev;
  if (caps_.colour) {
    // A reset also drops the colours, so both are sent after it. Testing reset first also keeps a
    // null from from being read.
    if (reset || to.fg != from->fg) s += caps_.setaf(to.fg);
    if (reset || to.bg != from->bg) s += caps_.setab(to.bg);
  }
  return MergeSgr(s);
}

// Gives the bytes to send before want is written, and in after the look the pen then has. For a
// blank that look may differ from want.look, so callers must carry on with after. next is the look
// of the text to come, or null when there is none to plan for.
std::string ScreenEncoder::pen_for(const CellLook* pen, const ShownCell& want, CellLook& after,
                                   const CellLook* next) const {
  if (want.ch != U' ') {
    after = want.look;
    return pen != nullptr && *pen == want.look ? std::string() : sgr(pen, want.look);
  }
  // A blank needs only its ground. Where the colours must change anyway,
  // the foreground of the text that follows saves changing them again.
  if (pen != nullptr && Ground(*pen) == Ground(want.look)) {
    after = *pen;
    return {};
  }
  std::string best = sgr(pen, want.look);
  after = want.look;
  // The cost covers this change plus the later one to next. With white on blue as pen, a white on
  // black blank and red on black text to follow, setting just the background costs 5 + 5 bytes in
  // ANSI sequences, while ESC[31;40m does both in 8.
  size_t best_cost = best.size() + (next != nullptr ? sgr(&after, *next).size() : 0);
  auto consider = [&](CellLook look) {
    // Setting bg sets the ground only while reverse is off, hence the tests for reverse before
    // each call.
    look.bg = Ground(want.look);
    std::string s = sgr(pen, look);
    const size_t cost = s.size() + (next != nullptr ? sgr(&look, *next).size() : 0);
    if (cost < best_cost) {
      best = std::move(s);
      best_cost = cost;
      after = look;
    }
  };
  if (caps_.colour && !want.look.reverse) {
    if (next != nullptr && !next->reverse) consider(*next);
    // Keeping the pen's attributes and foreground can spare a reset, as they do not show on a
    // blank.
    if (pen != nullptr && !pen->reverse) consider(*pen);
  }
  return best;
}

// The search starts at col itself and stays in the row. The pointer leads into frame, so it holds
// only while the frame is unchanged.
const CellLook* ScreenEncoder::text_after(const std::vector<ShownCell>& frame, int row,
                                          int col) const {
  for (int x = col; x < width_; ++x) {
    const ShownCell& cell = frame[at(row, x)];
    if (cell.ch != U' ') return &cell.look;
  }
  return nullptr;
}

// The cheapest way from one column to another in the same row. An empty string means the cursor is
// already there; no value means the terminal has no way to do it.
std::optional<std::string> ScreenEncoder::along(int from, int col) const {
  if (from == col) return std::string();
  std::optional<std::string> best;
  if (caps_.hpa) Shortest(best, caps_.hpa(col));
  const int n = col > from ? col - from : from - col;
  const auto& steps = col > from ? caps_.cuf : caps_.cub;
  const std::string& step = col > from ? caps_.cuf1 : caps_.cub1;
  if (steps) Shortest(best, steps(n));
  // Repeated single steps are tried up to 4 columns.
  if (!step.empty() && n <= 4) Shortest(best, Times(step, n));
  if (caps_.cr.empty()) return best;
  // Or from the start of the row.
  if (col == 0) Shortest(best, caps_.cr);
  if (col > 0 && caps_.cuf) Shortest(best, caps_.cr + caps_.cuf(col));
  if (col > 0 && !caps_.cuf1.empty() && col <= 4) Shortest(best, caps_.cr + Times(caps_.cuf1, col));
  return best;
}

// Looks up the cheapest move among those already worked out. From an unknown position only
// absolute addressing will do.
std::string ScreenEncoder::move(const Position& from, int row, int col) const {
  if (!from.known) return caps_.cup(row, col);
  // Far more than a frame asks for; kept from growing over a long session.
  constexpr size_t kMovesKept = 1 << 14;
  const auto field = [](int n, int bits) { return static_cast<uint64_t>(n) & ((1U << bits) - 1); };
  // Packs the whole question into 64 bits: the starting row in the top 15, its column in 16, the
  // pending wrap in one, then the target's row and column in 16 each. The masks keep one field
  // from spilling into the next.
  const uint64_t key = field(from.row, 15) << 49 | field(from.col, 16) << 33 |
                       static_cast<uint64_t>(from.pending_wrap) << 32 | field(row, 16) << 16 |
                       field(col, 16);
  if (const auto found = moves_.find(key); found != moves_.end()) return found->second;
  if (moves_.size() >= kMovesKept) moves_.clear();
  return moves_.emplace(key, cheapest_move(from, row, col)).first->second;
}

// Starts from absolute addressing, which works from anywhere, and replaces it when a vertical step
// followed by a horizontal one is shorter.
std::string ScreenEncoder::cheapest_move(const Position& from, int row, int col) const {
  std::string best = caps_.cup(row, col);
  if (from.pending_wrap) {
    // Where the cursor stands is up to the terminal until a carriage return.
    if (!caps_.cr.empty()) {
      // The carriage return settles the cursor in column 0, so the rest is an ordinary move. The
      // call goes back through move at most once, as the new position has no pending wrap.
      Keep(best, caps_.cr + move(Position{true, from.row, 0, false}, row, col));
    }
    return best;
  }
  auto consider = [&](const std::string& vertical, int c) {
    if (auto rest = along(c, col)) Keep(best, vertical + *rest);
  };
  const int down = row - from.row;
  if (down == 0) consider("", from.col);
  if (down != 0 && caps_.vpa) consider(caps_.vpa(row), from.col);
  if (down > 0 && caps_.cud) consider(caps_.cud(down), from.col);
  if (down < 0 && caps_.cuu) consider(caps_.cuu(-down), from.col);
  // A carriage return and line feeds: the line feed may bring a carriage
  // return of its own (onlcr), which the first one makes harmless.
  if (down > 0 && down <= 3 && !caps_.cr.empty() && !caps_.ind.empty()) {
    // From row 5, column 40 to row 6, column 0 this can take two bytes, CR and LF, where ESC[7;1H
    // takes six.
    consider(caps_.cr + Times(caps_.ind, down), 0);
  }
  return best;
}

// Sends the move and records the new position. A cursor with a wrap pending is moved even if row
// and column match, because the next character would otherwise land on the following row.
void ScreenEncoder::put_move(std::string& out, int row, int col) {
  if (cursor_.known && !cursor_.pending_wrap && cursor_.row == row && cursor_.col == col) return;
  // Without msgr, moving with attributes on is unreliable, so they are switched off first. The pen
  // is then unknown, since sgr0 also leaves the terminal's own colours.
  if (!caps_.msgr && pen_known_ && HasAttributes(pen_)) {
    out += caps_.sgr0;
    pen_known_ = false;
  }
  out += move(cursor_, row, col);
  cursor_ = Position{true, row, col, false};
}

// Works out where the cursor is after writing up to, but not including, col_end. At the right edge
// this depends on the terminal: without am it stays in the last column, with xenl it waits there
// with the wrap pending, and otherwise it is already on the next row.
void ScreenEncoder::wrote_up_to(int row, int col_end) {
  if (col_end < width_) {
    cursor_ = Position{true, row, col_end, false};
  } else if (!caps_.am) {
    cursor_ = Position{true, row, width_ - 1, false};
  } else if (caps_.xenl) {
    cursor_ = Position{true, row, width_ - 1, true};
  } else if (row + 1 < height_) {
    cursor_ = Position{true, row + 1, 0, false};
  } else {
    cursor_ = Position{};
  }
}

// Writes count cells that look alike, beginning at the cursor, which must already be at row, col.
// body holds the characters or a repeat sequence for the whole count.
void ScreenEncoder::put_cells(std::string& out, const std::vector<ShownCell>& frame, int row,
                              int col, int count, const std::string& body) {
  CellLook after;
  out += pen_for(pen_known_ ? &pen_ : nullptr, frame[at(row, col)], after,
                 text_after(frame, row, col));
  // The pen must be stored before mark_written, which records cells in the pen's look.
  pen_ = after;
  pen_known_ = true;
  int end = col + count;
  const bool bottom_right = row == height_ - 1 && end == width_ && caps_.am && !caps_.xenl;
  if (bottom_right && !caps_.rmam.empty() && !caps_.smam.empty()) {
    // Writing the last cell would scroll the screen, unless wrapping is off.
    out += caps_.rmam + body + caps_.smam;
    mark_written(frame, row, col, end);
    cursor_ = Position{true, row, width_ - 1, false};
    return;
  }
  if (bottom_right) {
    // No way to write it without scrolling: that one cell stays unknown.
    --end;
    if (end == col) return;
    // body may be a repeat sequence for the full count, so the shorter text is built anew.
    out += Times(Utf8(frame[at(row, col)].ch), end - col);
  } else {
    out += body;
  }
  mark_written(frame, row, col, end);
  wrote_up_to(row, end);
}

// Records the pen's look instead of the frame's: a blank may have been written with another
// foreground, and the model must hold what was really sent.
void ScreenEncoder::mark_written(const std::vector<ShownCell>& frame, int row, int from, int to) {
  for (int x = from; x < to; ++x) {
    shown_[at(row, x)] = ShownCell{frame[at(row, x)].ch, pen_};
    known_[at(row, x)] = 1;
  }
}

// The bytes it would take to write the cells from from up to to, colour changes included. It plays
// the pen changes through on a copy, so the encoder's state stays as it is.
size_t ScreenEncoder::bridge_cost(const std::vector<ShownCell>& frame, int row, int from,
                                  int to) const {
  std::optional<CellLook> pen;
  if (pen_known_) pen = pen_;
  size_t cost = 0;
  for (int x = from; x < to; ++x) {
    const ShownCell& cell = frame[at(row, x)];
    CellLook after;
    cost += pen_for(pen ? &*pen : nullptr, cell, after, text_after(frame, row, x)).size() +
            Utf8(cell.ch).size();
    pen = after;
  }
  return cost;
}

// Brings the cursor to a cell about to be written. Going right in the same row, it may write the
// cells between instead of moving: one cell in the current pen costs one byte if ASCII, against
// three for ESC[C.
void ScreenEncoder::arrive(std::string& out, const std::vector<ShownCell>& frame, int row,
                           int col) {
  if (cursor_.known && !cursor_.pending_wrap && cursor_.row == row && cursor_.col == col) return;
  const std::string way = move(cursor_, row, col);
  if (cursor_.known && !cursor_.pending_wrap && cursor_.row == row && cursor_.col < col &&
      bridge_cost(frame, row, cursor_.col, col) < way.size()) {
    // Rewriting what is there is shorter than stepping over it.
    for (int x = cursor_.col; x < col; ++x) {
      const ShownCell& cell = frame[at(row, x)];
      put_cells(out, frame, row, x, 1, Utf8(cell.ch));
    }
    return;
  }
  put_move(out, row, col);
}

// last is included in the search. With last at -1, as for an unchanged row, the loop does not run
// and the answer is -1.
int ScreenEncoder::next_change(const std::vector<ShownCell>& frame, int row, int from,
                               int last) const {
  for (int x = from; x <= last; ++x) {
    if (changed(frame, row, x)) return x;
  }
  return -1;
}

// Measures the run of alike cells from col, which must itself be a changed cell. Each mark is one
// past its last cell: end closes the first unbroken stretch of changes, reach the last change in
// the run, alike the run itself. If columns 0 to 9 are alike and 0 to 2 and 6 have changed, they
// are 3, 7 and 10.
ScreenEncoder::Run ScreenEncoder::run_at(const std::vector<ShownCell>& frame, int row,
                                         int col) const {
  const ShownCell& cell = frame[at(row, col)];
  Run run{col + 1, col + 1, col + 1};
  while (run.alike < width_ && WrittenAlike(frame[at(row, run.alike)], cell)) {
    ++run.alike;
  }
  while (run.end < run.alike && changed(frame, row, run.end)) ++run.end;
  run.reach = run.end;
  for (int x = run.end; x < run.alike; ++x) {
    if (changed(frame, row, x)) run.reach = x + 1;
  }
  return run;
}

// Picks plain characters or a repeat sequence, whichever is shorter. It may push run.end on to
// run.reach, so the caller must read run.end after this call.
std::string ScreenEncoder::body_for(const ShownCell& cell, int row, int col, Run& run) const {
  const std::string ch = Utf8(cell.ch);
  // Only an ASCII character: tmux, for one, repeats nothing else.
  const bool repeatable = caps_.rep && cell.ch < 0x80;
  std::string body = Times(ch, run.end - col);
  if (repeatable && run.end - col >= 2) Keep(body, caps_.rep(ch, run.end - col));
  if (repeatable && run.reach > run.end) {
    // On through the unchanged cells, or a move over them and the rest.
    std::string longer = caps_.rep(ch, run.reach - col);
    // The price of stepping over the gap, taken as a move by one column. On a tie the longer
    // repeat wins, as it also covers the later changes.
    const size_t step_over = move(Position{true, row, run.end, false}, row, run.end + 1).size();
    if (longer.size() <= body.size() + step_over) {
      body = std::move(longer);
      run.end = run.reach;
    }
  }
  return body;
}

// Erases blanks where that is cheaper than writing them. Returns the column to go on from, or -1
// with nothing sent and no state changed. It needs bce, by which erased cells take the current
// background.
int ScreenEncoder::try_erase(std::string& out, const std::vector<ShownCell>& frame, int row,
                             int col, const Run& run, size_t write_size, int last) {
  const ShownCell& cell = frame[at(row, col)];
  if (cell.ch != U' ' || !caps_.bce || !caps_.colour) return -1;
  CellLook after;
  // The pen change is due whether the blanks are erased or written, so it is left out of both
  // costs.
  const std::string pen =
      pen_for(pen_known_ ? &pen_ : nullptr, cell, after, text_after(frame, row, col));
  auto erase = [&](int upto, const std::string& how) {
    out += pen + how;
    pen_ = after;
    pen_known_ = true;
    for (int x = col; x < upto; ++x) {
      const size_t i = at(row, x);
      shown_[i] = ShownCell{U' ', pen_};
      known_[i] = 1;
    }
    // The cursor stays where it was.
    return upto;
  };
  // Erasing to the end of the row takes in the unchanged blanks as well, and wins a tie with
  // writing.
  if (run.alike == width_ && !caps_.el.empty() && caps_.el.size() <= write_size) {
    return erase(width_, caps_.el);
  }
  if (!caps_.ech || run.reach - col < 2) return -1;
  // Erasing does not care what is there: on to the run's last change.
  const std::string by_erase = caps_.ech(run.reach - col);
  size_t erase_cost = by_erase.size();
  if (const int next = next_change(frame, row, run.reach, last); next >= 0) {
    // Erasing leaves the cursor at col, so the way to the next change is part of its price. For 20
    // blanks from column 30 with text right after, ESC[20X and a move of 5 bytes make 10, against
    // 20 spaces that end in the right place.
    erase_cost += move(Position{true, row, col, false}, row, next).size();
  }
  size_t write_cost = write_size;
  if (const int next = next_change(frame, row, run.end, last); next >= 0) {
    write_cost += move(Position{true, row, run.end, false}, row, next).size();
    // and the blanks still to write up to the run's end
    for (int x = next; x < run.reach; ++x) write_cost += changed(frame, row, x) ? 1 : 0;
  }
  return erase_cost < write_cost ? erase(run.reach, by_erase) : -1;
}

// Brings one row up to date, from left to right. last is found once beforehand and stays valid, as
// nothing to its right needs writing.
void ScreenEncoder::encode_row(std::string& out, const std::vector<ShownCell>& frame, int row) {
  int last = -1;
  for (int x = 0; x < width_; ++x) {
    if (changed(frame, row, x)) last = x;
  }
  for (int x = next_change(frame, row, 0, last); x >= 0; x = next_change(frame, row, x, last)) {
    arrive(out, frame, row, x);
    const ShownCell& cell = frame[at(row, x)];
    Run run = run_at(frame, row, x);
    // Must come before try_erase, which weighs erasing against this body and uses the run.end set
    // here.
    const std::string body = body_for(cell, row, x, run);
    if (const int erased_to = try_erase(out, frame, row, x, run, body.size(), last);
        erased_to >= 0) {
      x = erased_to;
      continue;
    }
    put_cells(out, frame, row, x, run.end - x, body);
    // Goes on past the run even if its last cell could not be written, so the loop ends instead of
    // trying that cell again.
    x = run.end;
  }
}

// The pen is set before the clear sequence because a terminal with bce fills the screen with the
// current background.
void ScreenEncoder::clear(std::string& out, const std::vector<ShownCell>& frame) {
  // Clear to the ground most of the frame has, where clearing can.
  const bool coloured_clear = caps_.bce && caps_.colour;
  if (coloured_clear) {
    CellLook after;
    out += pen_for(pen_known_ ? &pen_ : nullptr, MostCommonBlank(frame), after, nullptr);
    pen_ = after;
    pen_known_ = true;
  } else if (!pen_known_ || HasAttributes(pen_)) {
    // Otherwise the screen clears to the terminal's own colours.
    out += caps_.sgr0;
    pen_ = CellLook{};
    // With colours, the terminal's own pair need not match any colour number, so the pen counts as
    // unknown.
    pen_known_ = !caps_.colour;
  }
  out += caps_.clear;
  cursor_ = Position{true, 0, 0, false};
  // Without colours, the terminal's own colours are the frame's ground 0;
  // with colours, cleared cells are known only where clearing uses the
  // current background.
  if (coloured_clear || !caps_.colour) {
    const CellLook ground = coloured_clear ? pen_ : CellLook{};
    std::fill(shown_.begin(), shown_.end(), ShownCell{U' ', ground});
    std::fill(known_.begin(), known_.end(), 1);
  }
}

// Returns the bytes that bring the terminal to this frame. A frame whose size does not match the
// last reset gives an empty string and changes nothing. rows_as_before is a hint from the caller:
// non-zero marks a row that is the same as in the previous frame; a list of the wrong length is
// ignored.
std::string ScreenEncoder::encode(const std::vector<ShownCell>& frame, const CursorWish& cursor,
                                  const std::vector<char>* rows_as_before) {
  std::string out;
  const size_t cells = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  if (frame.size() != cells) return out;
  const bool hinted =
      rows_as_before != nullptr && rows_as_before->size() == static_cast<size_t>(height_);
  auto passed_over = [&](int row) {
    const auto r = static_cast<size_t>(row);
    // The hint alone is not enough: the row must also have been fully shown last time, or a cell
    // left unknown would not be tried again.
    return hinted && (*rows_as_before)[r] != 0 && row_shown_[r] != 0;
  };
  for (int row = 0; row < height_; ++row) {
    if (passed_over(row)) continue;
    for (size_t i = at(row, 0), end = i + static_cast<size_t>(width_); i < end; ++i) {
      // Rows passed over keep their cells from an earlier call in want_.
      want_[i] = normalised(frame[i]);
    }
  }
  const std::vector<ShownCell>& want = want_;

  // Hiding comes before any drawing and showing after the final move, so the cursor is not seen
  // jumping about when its visibility changes.
  if (!cursor.visible && cursor_shown_ != 0 && !caps_.civis.empty()) {
    out += caps_.civis;
    cursor_shown_ = 0;
  }
  if (must_clear_ && !caps_.clear.empty()) clear(out, want);
  must_clear_ = false;
  for (int row = 0; row < height_; ++row) {
    if (passed_over(row)) continue;
    encode_row(out, want, row);
    // A cell may be left unknown (the bottom-right one, where writing it
    // would scroll): the row is looked at again next time.
    bool shown = true;
    for (int x = 0; x < width_ && shown; ++x) shown = !changed(want, row, x);
    row_shown_[static_cast<size_t>(row)] = shown ? 1 : 0;
  }
  if (cursor.visible) {
    // Drawing leaves the cursor wherever the last write ended, so it is placed even if no cell
    // changed. A hidden cursor is left where it is.
    put_move(out, cursor.row, cursor.col);
    if (cursor_shown_ != 1 && !caps_.cnorm.empty()) {
      out += caps_.cnorm;
      cursor_shown_ = 1;
    }
  }
  return out;
}

}  // namespace platform::terminal_detail
