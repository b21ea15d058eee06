"""What a terminal shows of the program's screen: a cell as character and
looks, what a fixture's cell looks like on a terminal of 16 or 8 colours,
and the cells where a terminal differs from a fixture or another capture."""

from dataclasses import dataclass

from testkit.screens import cell_differences

# Terminal colour numbers of the 16 text-mode colours, in the terminal's
# own order: text-mode blue (1) is terminal colour 4, and so on.
DOS_TO_TERMINAL = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15]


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
    def problems(r, c):
        got = screen.cell(top + r - 1, left + c - 1)
        want_ch, attr = golden.char(r, c), golden.attr(r, c)
        fg, bg, bold, dim, blink = expected_look(attr, colours)
        found = []
        if all_known and not got.known:
            found.append("colour not reported")
        if got.ch != want_ch:
            found.append(f"char {got.ch!r} != {want_ch!r}")
        if got.known and (got.bg or 0) != bg:
            found.append(f"bg {got.bg} != {bg}")
        visible = want_ch != " " and (attr & 0x0F) != ((attr >> 4) & 0x07)
        if visible:
            got_fg = got.fg if got.fg is not None else 7
            if fold_bright:
                got_fg, fg = got_fg % 8, fg % 8
            if got_fg != fg:
                found.append(f"fg {got.fg} != {fg}")
            if check_bold and got.bold != bold:
                found.append(f"bold {got.bold} != {bold}")
            if check_dim and got.dim != dim:
                found.append(f"dim {got.dim} != {dim}")
            if got.blink != blink:
                found.append(f"blink {got.blink} != {blink}")
        return ", ".join(found)
    return cell_differences(problems, cells=cells, limit=limit)


def screen_differences(got, want, cells=None, limit=12):
    """Cells (row, col from 1) where two captures differ, in characters or
    looks (where tmux reports them); cells: a test of the cells to compare,
    all if None."""
    def problems(r, c):
        a, b = got.cell(r, c), want.cell(r, c)
        if not (a.known and b.known):
            same = a.ch == b.ch  # a cell tmux left out: a blank, colour unknown
        elif a.ch == " " == b.ch:
            same = (a.bg, a.reverse) == (b.bg, b.reverse)  # no foreground to see
        else:
            same = a == b
        return "" if same else f"{a} != {b}"
    return cell_differences(problems, want.height, want.width, cells, limit)
