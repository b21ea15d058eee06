"""What every suite that reads the program's screen back compares: the
screen as rows of cells, the golden display-memory fixtures, texts the
program's screens show, and the cells where two differ."""

import os
from dataclasses import dataclass

from testkit.programs import VERSION

# The exit screen's credit line, which names the version.
CREDIT_LINE = f"threephase {VERSION} - анализ цепей трехфазного тока, учебная программа, 2026"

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


class Screen:
    """A screen read back: rows of cells, each with its character as .ch
    and its looks as the terminal or the page reports them."""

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


def cell_differences(problems, height=25, width=80, cells=None, limit=12):
    """"row R col C: <what>" for each cell, row and column from 1, where
    problems(R, C) gives a non-empty <what>; cells: a test (row, col) of the
    cells to look at, all if None. At most `limit` lines, then a count of
    the rest."""
    diffs = []
    for r in range(1, height + 1):
        for c in range(1, width + 1):
            if cells is not None and not cells(r, c):
                continue
            what = problems(r, c)
            if what:
                diffs.append(f"row {r} col {c}: {what}")
    if len(diffs) > limit:
        diffs = diffs[:limit] + [f"... and {len(diffs) - limit} more"]
    return diffs


# -- golden screens ---------------------------------------------------------

@dataclass
class Golden:
    text: list  # 25 strings of 80 characters
    attrs: list  # 25 lists of 80 attribute bytes

    def char(self, row, col):
        """Row and column from 1, as on the program's screen."""
        return self.text[row - 1][col - 1]

    def attr(self, row, col):
        return self.attrs[row - 1][col - 1]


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


GOLDEN_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "golden")


def golden(name):
    """The verified display-memory fixture tests/golden/<name>.screen."""
    return load_golden(os.path.join(GOLDEN_DIR, name + ".screen"))
