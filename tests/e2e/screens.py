"""What the end-to-end suites compare: a screen as cells of character and
looks, the golden display-memory fixtures, and what a fixture's cell
looks like on a terminal of 16 or 8 colours."""

import os
from dataclasses import dataclass

# The version the build gave the program, and the exit screen's credit line
# that names it.
VERSION = os.environ.get("THREEPHASE_VERSION", "")
CREDIT_LINE = f"threephase {VERSION} - анализ цепей трехфазного тока, учебная программа, 2026"

# Terminal colour numbers of the 16 text-mode colours, in the terminal's
# own order: text-mode blue (1) is terminal colour 4, and so on.
DOS_TO_TERMINAL = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15]

# The source form's status line.
SOURCE_STATUS = "                     В В О Д   И С Х О Д Н Ы Х   Д А Н Н Ы Х                    "

# The about window and its shadow.
ABOUT_CELLS = lambda r, c: (5 <= r <= 21 and 11 <= c <= 69) or \
    (6 <= r <= 21 and 70 <= c <= 71) or (r == 22 and 13 <= c <= 71)

# The glyphs of codes 0-31 and 127 on a text-mode screen (0 shows blank);
# Python's cp866 codec gives the rest.
LOW_GLYPHS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def glyph(code):
    """What a text-mode screen shows for a character code."""
    if code < 32:
        return LOW_GLYPHS[code]
    if code == 127:
        return "⌂"
    return bytes([code]).decode("cp866")


@dataclass(frozen=True)
class Cell:
    ch: str = " "
    fg: int | None = None  # None: the terminal's default colour
    bg: int | None = None
    bold: bool = False
    dim: bool = False
    blink: bool = False
    reverse: bool = False
    # False for the cells past the end of what capture-pane reports: tmux
    # leaves out cells that were only erased, even coloured ones (erasing
    # in the current background, as with TERM=xterm-256color), so their
    # colours cannot be read back. They are blank.
    known: bool = True


class Screen:
    def __init__(self, rows):
        self.rows = rows

    @property
    def height(self):
        return len(self.rows)

    @property
    def width(self):
        return len(self.rows[0]) if self.rows else 0

    def cell(self, row, col):
        """Row and column from 1, as on the program's screen."""
        return self.rows[row - 1][col - 1]

    def text(self, row, col=1, length=None):
        cells = self.rows[row - 1][col - 1:]
        if length is not None:
            cells = cells[:length]
        return "".join(c.ch for c in cells)

    def lines(self):
        return [self.text(r).rstrip() for r in range(1, self.height + 1)]

    def __eq__(self, other):
        return isinstance(other, Screen) and self.rows == other.rows

    def __str__(self):
        return "\n".join(self.lines())


# -- golden screens ---------------------------------------------------------

@dataclass
class Golden:
    text: list  # 25 strings of 80 characters
    attrs: list  # 25 lists of 80 attribute bytes


def load_golden(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    text = [l[1:-1] for l in lines[:25]]
    assert lines[25] == "attributes:", path
    legend = {}
    i = 26
    while not lines[i].startswith("|"):
        letter, rest = lines[i].split("=", 1)
        legend[letter] = int(rest[:2], 16)
        i += 1
    attrs = [[legend[ch] for ch in l[1:-1]] for l in lines[i:i + 25]]
    return Golden(text, attrs)


GOLDEN_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden")


def golden(name):
    """The verified display-memory fixture tests/golden/<name>.screen."""
    return load_golden(os.path.join(GOLDEN_DIR, name + ".screen"))


def expected_look(attr, colours):
    """What a cell of text-mode attribute `attr` shows on a terminal with
    16 or 8 colours: (fg, bg, bold, dim, blink)."""
    fg, bg, blink = attr & 0x0F, (attr >> 4) & 0x07, bool(attr & 0x80)
    if colours == 16:
        return DOS_TO_TERMINAL[fg], DOS_TO_TERMINAL[bg], False, False, blink
    if fg == 8 and bg == 0:
        # Bold black on black would be invisible: dimmed grey instead.
        return 7, 0, False, True, blink
    return DOS_TO_TERMINAL[fg & 7], DOS_TO_TERMINAL[bg], bool(fg & 8), False, blink


def golden_differences(screen, golden, colours=16, top=1, left=1, limit=12, all_known=False,
                       check_bold=True, check_dim=True, fold_bright=False, cells=None):
    """Cells where the terminal shows something other than the fixture.

    The colour of a blank's foreground cannot be seen, so only the
    background of blanks counts, and only where tmux reports it; with
    all_known, a cell whose colour tmux does not report is a difference.
    check_bold and check_dim off: for a terminal that cannot show them
    reliably; fold_bright: foregrounds compared without their brightness.
    cells: a test (row, col) of the cells to compare, all if None.
    """
    diffs = []
    for r in range(25):
        for c in range(80):
            if cells is not None and not cells(r + 1, c + 1):
                continue
            got = screen.cell(top + r, left + c)
            want_ch = golden.text[r][c]
            attr = golden.attrs[r][c]
            fg, bg, bold, dim, blink = expected_look(attr, colours)
            problems = []
            if all_known and not got.known:
                problems.append("colour not reported")
            if got.ch != want_ch:
                problems.append(f"char {got.ch!r} != {want_ch!r}")
            if got.known and (got.bg or 0) != bg:
                problems.append(f"bg {got.bg} != {bg}")
            visible = want_ch != " " and (attr & 0x0F) != ((attr >> 4) & 0x07)
            if visible:
                got_fg = got.fg if got.fg is not None else 7
                if fold_bright:
                    got_fg, fg = got_fg % 8, fg % 8
                if got_fg != fg:
                    problems.append(f"fg {got.fg} != {fg}")
                if check_bold and got.bold != bold:
                    problems.append(f"bold {got.bold} != {bold}")
                if check_dim and got.dim != dim:
                    problems.append(f"dim {got.dim} != {dim}")
                if got.blink != blink:
                    problems.append(f"blink {got.blink} != {blink}")
            if problems:
                diffs.append(f"row {r + 1} col {c + 1}: " + ", ".join(problems))
    if len(diffs) > limit:
        diffs = diffs[:limit] + [f"... and {len(diffs) - limit} more"]
    return diffs


def screen_differences(got, want, cells=None, limit=12):
    """Cells (row, col from 1) where two captures differ, in characters or
    looks (where tmux reports them); cells: a test of the cells to compare,
    all if None."""
    diffs = []
    for r in range(1, want.height + 1):
        for c in range(1, want.width + 1):
            if cells is not None and not cells(r, c):
                continue
            a, b = got.cell(r, c), want.cell(r, c)
            if not (a.known and b.known):
                same = a.ch == b.ch  # a cell tmux left out: a blank, colour unknown
            elif a.ch == " " == b.ch:
                same = (a.bg, a.reverse) == (b.bg, b.reverse)  # no foreground to see
            else:
                same = a == b
            if not same:
                diffs.append(f"row {r} col {c}: {a} != {b}")
    if len(diffs) > limit:
        diffs = diffs[:limit] + [f"... and {len(diffs) - limit} more"]
    return diffs
