#!/usr/bin/env python3
"""How threephase does in a real pseudo-terminal, and how fast its parts are.

    python3 bench/run.py BUILD_DIR [--idle SECONDS] [--runs N] [--soak-keys N]

BUILD_DIR is a build tree made beforehand (Release or RelWithDebInfo for
figures worth keeping); nothing is built here. The program runs on a
pseudo-terminal of 80 x 25 with TERM=xterm-256color, driven key by key, and
every screen it answers with is read back through pyte and checked before
its figures count. For each step the bytes it sends stand beside the
cheapest bytes that make the same frames, worked out here and replayed into
pyte to the same screen, and beside Debian's dialog and whiptail in the
same run, per cell that changes. Prints the tables and keeps them, with the
machine and the command, in bench/RESULTS.md.

Needs strace, pyte, dialog and whiptail: bench/install-deps.sh. Without
dialog or whiptail their columns stay empty, with a note.

Not a test: it prints numbers for a person to read, and fails only when the
program does not show what it should, or the cheapest bytes do not make
the screen they are meant to.
"""

import argparse
import datetime
import fcntl
import json
import os
import re
import select
import shlex
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
REPO_DIR = os.path.dirname(BENCH_DIR)

try:
    import pyte
except ImportError:
    # The pyenv or venv python in PATH may lack it while Debian's has it.
    system_python = "/usr/bin/python3"
    if (os.path.realpath(sys.executable) != os.path.realpath(system_python)
            and os.access(system_python, os.X_OK) and not os.environ.get("THREEPHASE_BENCH_REEXEC")):
        os.environ["THREEPHASE_BENCH_REEXEC"] = "1"
        os.execv(system_python, [system_python] + sys.argv)
    sys.exit("bench/run.py needs pyte to read the screens back: "
             "apt-get install python3-pyte (or pip install pyte)")

from pyte.screens import Margins, StaticDefaultDict  # noqa: E402

STRACE = shutil.which("strace")
TERM = "xterm-256color"
ROWS, COLS = 25, 80
QUIET = 0.3  # seconds without output that end the answer to a key


class BenchError(Exception):
    pass


# ---------------------------------------------------------------------------
# A program on a pseudo-terminal


class Pty:
    def __init__(self, argv, env_extra=None):
        master, slave = os.openpty()
        # The size is there before the program starts, as in a terminal window.
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
        env = dict(os.environ)
        env.pop("LC_ALL", None)
        env.update({"TERM": TERM, "LANG": "C"})
        env.update(env_extra or {})
        self.started = time.monotonic()
        pid = os.fork()
        if pid == 0:
            try:
                os.setsid()
                fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
                for fd in (0, 1, 2):
                    os.dup2(slave, fd)
                os.closerange(3, 256)
                os.execve(argv[0], argv, env)
            finally:
                os._exit(127)
        os.close(slave)
        self.pid = pid
        self.fd = master
        self.closed = False
        self.status = None
        self.output = b""
        self.screen = Screen(COLS, ROWS)
        self.stream = Stream(self.screen)

    def burst(self, first_timeout=10.0, quiet=QUIET):
        """Bytes until the output pauses for `quiet` seconds; the time the
        last of them came (None if none came)."""
        data = b""
        last = None
        timeout = first_timeout
        while not self.closed:
            ready, _, _ = select.select([self.fd], [], [], timeout)
            if not ready:
                break
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:  # the program has ended and the terminal is gone
                chunk = b""
            if not chunk:
                self.closed = True
                break
            data += chunk
            last = time.monotonic()
            timeout = quiet
        self.output += data
        self.stream.feed(data)
        return data, last

    def send(self, data):
        sent = time.monotonic()
        os.write(self.fd, data)
        return sent

    def key(self, data):
        """Sends a key; its answer's bytes and the time to its last byte."""
        sent = self.send(data)
        answer, last = self.burst()
        return answer, (last - sent) if last is not None else None

    def wait(self, timeout=10.0):
        deadline = time.monotonic() + timeout
        while self.status is None and time.monotonic() < deadline:
            self.burst(first_timeout=0.2, quiet=0.2)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                self.status = os.waitstatus_to_exitcode(status)
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
            raise BenchError(f"{self.pid} did not end; killed")
        os.close(self.fd)
        return self.status

    # What /proc tells about the process.
    def cpu_ticks(self):
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])

    def cpu_ns(self):
        try:
            with open(f"/proc/{self.pid}/schedstat") as f:
                return int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            return None

    def status_field(self, name):
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith(name + ":"):
                    return int(line.split()[1])
        return None


class Screen(pyte.Screen):
    """pyte's screen made to show colours as xterm does. Every blank that
    an erase, a deletion, an insertion or a scroll brings in takes the
    current colours (back colour erase), where pyte gives them the default
    colours or leaves out cells it never stored; and a bright colour is a
    colour of its own, not bold."""

    def select_graphic_rendition(self, *attrs, **kwargs):
        # pyte shows a bright colour (90-97) as bold, and keeps that bold
        # when an ordinary colour follows; here each stays what it is.
        attrs = list(attrs) or [0]
        look = self.cursor.attrs._asdict()
        names = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
        flags = {1: ("bold", True), 22: ("bold", False), 3: ("italics", True), 23: ("italics", False),
                 4: ("underscore", True), 24: ("underscore", False), 5: ("blink", True),
                 25: ("blink", False), 7: ("reverse", True), 27: ("reverse", False)}
        while attrs:
            a = attrs.pop(0)
            if a == 0:
                look.update(self.default_char._asdict())
            elif a in flags:
                look[flags[a][0]] = flags[a][1]
            elif 30 <= a <= 37 or 40 <= a <= 47:
                look["fg" if a < 40 else "bg"] = names[a % 10]
            elif 90 <= a <= 97 or 100 <= a <= 107:
                look["fg" if a < 100 else "bg"] = "bright" + names[a % 10]
            elif a in (39, 49):
                look["fg" if a == 39 else "bg"] = "default"
            elif a in (38, 48) and len(attrs) >= 2 and attrs[0] == 5:
                look["fg" if a == 38 else "bg"] = f"colour{attrs[1]}"
                del attrs[:2]
            elif a in (38, 48) and len(attrs) >= 4 and attrs[0] == 2:
                look["fg" if a == 38 else "bg"] = "#{:02x}{:02x}{:02x}".format(*attrs[1:4])
                del attrs[:4]
        self.cursor.attrs = self.cursor.attrs._replace(**look)

    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.skipped = 0
        self.last_drawn = None

    def draw(self, data):
        super().draw(data)
        if data:
            self.last_drawn = data[-1]

    def repeat_last(self, count=None, *args, **kwargs):
        """REP (CSI n b): the character drawn last, n more times, as xterm."""
        if self.last_drawn is not None:
            self.draw(self.last_drawn * max(count or 1, 1))

    def debug(self, *args, **kwargs):
        self.skipped += 1

    def no_change(self, *args, **kwargs):
        pass

    def blank(self):
        return self.cursor.attrs._replace(data=" ")

    def blank_line(self):
        return StaticDefaultDict(self.blank())

    def set_cells(self, y, cells):
        line = self.buffer[y]
        for x, c in enumerate(cells):
            line[x] = c

    def cells(self, y):
        line = self.buffer[y]
        return [line[x] for x in range(self.columns)]

    def erase_in_display(self, how=0, *args, **kwargs):
        lines = {0: range(self.cursor.y + 1, self.lines), 1: range(self.cursor.y)}.get(
            how, range(self.lines))
        self.dirty.update(range(self.lines))
        for y in lines:
            self.buffer[y] = self.blank_line()
        if how in (0, 1):
            self.erase_in_line(how)

    def erase_in_line(self, how=0, *args, **kwargs):
        self.dirty.add(self.cursor.y)
        columns = {0: range(self.cursor.x, self.columns), 1: range(self.cursor.x + 1)}.get(
            how, range(self.columns))
        line = self.buffer[self.cursor.y]
        for x in columns:
            line[x] = self.blank()

    def delete_characters(self, count=None):
        x = self.cursor.x
        count = min(count or 1, self.columns - x)
        row = self.cells(self.cursor.y)
        self.set_cells(self.cursor.y, row[:x] + row[x + count:] + [self.blank()] * count)
        self.dirty.add(self.cursor.y)

    def insert_characters(self, count=None):
        x = self.cursor.x
        count = min(count or 1, self.columns - x)
        row = self.cells(self.cursor.y)
        self.set_cells(self.cursor.y, row[:x] + [self.blank()] * count + row[x:self.columns - count])
        self.dirty.add(self.cursor.y)

    def margins_or_screen(self):
        return self.margins or Margins(0, self.lines - 1)

    def scroll(self, first, last, up):
        """Lines first to last move one up (or down); a blank one comes in."""
        self.dirty.update(range(self.lines))
        if up:
            for y in range(first, last):
                self.buffer[y] = self.buffer[y + 1]
            self.buffer[last] = self.blank_line()
        else:
            for y in range(last, first, -1):
                self.buffer[y] = self.buffer[y - 1]
            self.buffer[first] = self.blank_line()

    def index(self):
        top, bottom = self.margins_or_screen()
        if self.cursor.y == bottom:
            self.scroll(top, bottom, up=True)
        else:
            self.cursor_down()

    def reverse_index(self):
        top, bottom = self.margins_or_screen()
        if self.cursor.y == top:
            self.scroll(top, bottom, up=False)
        else:
            self.cursor_up()

    def insert_lines(self, count=None):
        top, bottom = self.margins_or_screen()
        if top <= self.cursor.y <= bottom:
            for _ in range(min(count or 1, bottom - self.cursor.y + 1)):
                self.scroll(self.cursor.y, bottom, up=False)
            self.carriage_return()

    def delete_lines(self, count=None):
        top, bottom = self.margins_or_screen()
        if top <= self.cursor.y <= bottom:
            for _ in range(min(count or 1, bottom - self.cursor.y + 1)):
                self.scroll(self.cursor.y, bottom, up=True)
            self.carriage_return()


class Stream(pyte.ByteStream):
    # Window operations (the title stack of smcup) and the keypad modes
    # change nothing on the screen.
    csi = {**pyte.ByteStream.csi, "b": "repeat_last", "t": "no_change"}
    escape = {**pyte.ByteStream.escape, "=": "no_change", ">": "no_change"}


def sequences(output):
    """Cursor keys as the terminal sends them: in application mode once the
    program has switched the keypad on (smkx), as xterm does."""
    app = b"\x1b[?1h" in output
    arrow = (lambda c: b"\x1bO" + c) if app else (lambda c: b"\x1b[" + c)
    return {
        "Up": arrow(b"A"), "Down": arrow(b"B"), "Right": arrow(b"C"), "Left": arrow(b"D"),
        "PgUp": b"\x1b[5~", "PgDn": b"\x1b[6~", "F1": b"\x1bOP", "F5": b"\x1b[15~",
        "F10": b"\x1b[21~", "Enter": b"\r", "Esc": b"\x1b", "Backspace": b"\x7f",
    }


def key_bytes(keys, name):
    return keys[name] if name in keys else name.encode()


# ---------------------------------------------------------------------------
# What the screens must show


def text(screen, row):
    return screen.display[row - 1]


def cell(screen, row, col):
    return screen.buffer[row - 1][col - 1]


def is_bar(screen, row, col):
    """The highlight of a menu: black on light grey."""
    c = cell(screen, row, col)
    return c.fg == "black" and c.bg == "white"


def expect(screen, what, condition):
    if not condition:
        shown = "\n".join(f"{r + 1:2}|{line}|" for r, line in enumerate(screen.display))
        raise BenchError(f"the screen does not show {what}:\n{shown}")


def main_menu(item):
    def check(s):
        expect(s, "the main menu", "Что делать ?" in text(s, 10))
        bars = [n for n in range(1, 5) if is_bar(s, 10 + n, 40)]
        expect(s, f"the main menu on item {item}", bars == [item])
    return check


def showing(row, words):
    def check(s):
        expect(s, repr(words), words in text(s, row))
    return check


def bar_on(words):
    def check(s):
        rows = [r for r in range(1, ROWS + 1) if words in text(s, r)]
        expect(s, repr(words), rows)
        col = text(s, rows[0]).index(words) + 1
        expect(s, f"the highlight on {words!r}", is_bar(s, rows[0], col))
    return check


def all_of(*checks):
    def check(s):
        for c in checks:
            c(s)
    return check


MENU_HELP = showing(8, "Что  делать ...")
SOURCE_FORM = showing(7, "Параметры генераторов и линии")
SOURCE_HELP = showing(11, "Ввод параметров генераторов")
LOAD_FORM = showing(4, "Значения сопротивлений ветвей нагрузки")
ABOUT = showing(7, "Анализ цепей трехфазного переменного тока")
PAGE = {
    "A": all_of(showing(6, "Фаза А"), showing(10, "114.17")),
    "B": showing(6, "Фаза B"),
    "C": showing(6, "Фаза C"),
    "N": showing(6, "Нейтраль"),
}


def typed(chars, check):
    """Each character of a cell's value, then Enter; the screen is checked
    after the Enter."""
    return [(c, None) for c in chars] + [("Enter", check)]


# The worked example of the course: 100 V, line 1 + j1 Ω, neutral 2 + j1 Ω,
# a 10 Ω resistor in circuit Z1, Z2 left empty.
SOURCE_VALUES = (
    typed("100", SOURCE_FORM) + typed("1", SOURCE_FORM) + typed("1", SOURCE_FORM)
    + typed("2", SOURCE_FORM) + typed("1", all_of(showing(15, "100"), bar_on("Принять это")))
)
LOAD_VALUES = (
    typed("10", LOAD_FORM) + [("Enter", LOAD_FORM)] * 4
    + [("Enter", all_of(showing(12, "10"), bar_on("Изменить")))]
)
TO_RESULTS = (
    [("Enter", main_menu(1)), ("Down", main_menu(2)), ("Enter", LOAD_FORM)]
    + LOAD_VALUES
    + [("Up", bar_on("Принять это")), ("Enter", main_menu(1)),
       ("Down", main_menu(2)), ("Down", main_menu(3)), ("Enter", PAGE["A"])]
)

SESSION = (
    [("F1", MENU_HELP), ("Esc", main_menu(1)),
     ("Enter", SOURCE_FORM), ("F1", SOURCE_HELP), ("Esc", SOURCE_FORM)]
    + SOURCE_VALUES
    + TO_RESULTS
    + [("PgDn", PAGE["B"]), ("PgDn", PAGE["C"]), ("PgDn", PAGE["N"]),
       ("PgUp", PAGE["C"]), ("PgUp", PAGE["B"]), ("PgUp", PAGE["A"]),
       ("F5", ABOUT), ("Esc", PAGE["A"]), ("Esc", main_menu(3)), ("F10", None)]
)
# Steps of the session (1 = its first key) that the table names.
STEP_DOWN = 1 + [i for i, (k, _) in enumerate(SESSION) if k == "Down"][0]
STEP_SOURCE_FORM = 3
STEP_PAGE = 1 + [i for i, (k, _) in enumerate(SESSION) if k == "PgDn"][0]
assert SESSION[STEP_SOURCE_FORM - 1][1] is SOURCE_FORM


STEP_RESULTS = 1 + [i for i, (k, c) in enumerate(SESSION) if c is PAGE["A"]][0]
assert SESSION[STEP_RESULTS - 1][0] == "Enter"


def start(program):
    p = Pty([program])
    data, last = p.burst()
    if last is None:
        raise BenchError(f"{program} wrote nothing in 10 s")
    main_menu(1)(p.screen)
    return p, data, last - p.started


def drive(p, steps, timing=None):
    """Types the steps, checking each screen; the bytes of each answer."""
    keys = sequences(p.output)
    sizes = []
    for name, check in steps:
        answer, took = p.key(key_bytes(keys, name))
        sizes.append(len(answer))
        if timing is not None:
            timing.setdefault(name, []).append(took)
        if check is not None:
            check(p.screen)
        elif name not in ("F10",) and p.closed:
            raise BenchError(f"the program ended at {name}")
    return sizes


def end(p):
    keys = sequences(p.output)
    p.key(keys["F10"])
    status = p.wait()
    if status != 0:
        raise BenchError(f"exit status {status}")


# ---------------------------------------------------------------------------
# What a person sees, and the cheapest bytes that change it


def look_of(c):
    return (c.fg, c.bg, c.bold, getattr(c, "blink", False), c.reverse)


def seen(c):
    """A cell as it looks: a blank shows only its ground."""
    if c.data == " ":
        return (" ", c.fg if c.reverse else c.bg)
    return (c.data, c.fg, c.bg, c.bold, getattr(c, "blink", False), c.reverse)


def snapshot(screen):
    return [[seen(screen.buffer[r][x]) for x in range(COLS)] for r in range(ROWS)]


def cursor_shown(screen):
    return (25 << 5) in screen.mode  # DECTCEM, as pyte keeps private modes


def changed_cells(before, after):
    return sum(1 for r in range(ROWS) for x in range(COLS) if before[r][x] != after[r][x])


COLOUR_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]


def colour_code(name, base):
    if name == "default":
        return base + 9
    if name.startswith("bright"):
        return base + 60 + COLOUR_NAMES.index(name[6:])
    return base + COLOUR_NAMES.index(name)


DEFAULT_LOOK = ("default", "default", False, False, False)


def sgr(pen, to):
    """The shortest SGR from pen (None: unknown) to the look `to`; an
    attribute goes off only by a reset, as terminfo offers no other way."""
    if pen == to:
        return ""
    fg, bg, bold, blink, rev = to
    if pen is not None and ((pen[2] and not bold) or (pen[3] and not blink) or (pen[4] and not rev)):
        pen = None
    params = []
    base = pen
    if pen is None:
        params.append("0")
        base = DEFAULT_LOOK
    if bold and not base[2]:
        params.append("1")
    if blink and not base[3]:
        params.append("5")
    if rev and not base[4]:
        params.append("7")
    if fg != base[0]:
        params.append(str(colour_code(fg, 30)))
    if bg != base[1]:
        params.append(str(colour_code(bg, 40)))
    if params == ["0"]:
        return "\x1b[m"
    return "\x1b[" + ";".join(params) + "m" if params else ""


def csi(n, final):
    return f"\x1b[{n}{final}"


def cup(r, c):
    return f"\x1b[{r + 1};{c + 1}H"


MOVES = {}


def move(frm, r, c):
    """The shortest way from frm = (row, col, pending) or None to (r, c),
    with what xterm-256color's terminfo names: cup, hpa, vpa, cuf, cub,
    cud, cuu, cuf1, cub1, cr, and a line feed (the terminal's modes leave
    it the column)."""
    key = (frm, r, c)
    if key in MOVES:
        return MOVES[key]
    best = cup(r, c)
    if frm is not None:
        fr, fc, pending = frm
        if pending:
            best = min(best, "\r" + move((fr, 0, False), r, c), key=len)
        else:
            def along(c0):
                if c0 == c:
                    return ""
                options = [csi(c + 1, "G"), "\r" + (csi(c, "C") if c else "")]
                if c > c0:
                    options += [csi(c - c0, "C")] + (["\x1b[C" * (c - c0)] if c - c0 <= 4 else [])
                else:
                    options += [csi(c0 - c, "D")] + (["\b" * (c0 - c)] if c0 - c <= 4 else [])
                if 0 < c <= 4:
                    options.append("\r" + "\x1b[C" * c)
                return min(options, key=len)
            if fr == r:
                best = min(best, along(fc), key=len)
            else:
                options = [csi(r + 1, "d") + along(fc)]
                if r > fr:
                    options.append(csi(r - fr, "B") + along(fc))
                    if r - fr <= 4:
                        options.append("\n" * (r - fr) + along(fc))
                else:
                    options.append(csi(fr - r, "A") + along(fc))
                best = min([best] + options, key=len)
    MOVES[key] = best
    return best


def ground(look):
    return look[0] if look[4] else look[1]


def alike(a, b):
    return a == b


def blank_pens(pen, g, row_looks):
    """Looks a blank on ground g can be written in, with what gets there."""
    if pen is not None and ground(pen) == g:
        options = {pen: ""}
    else:
        options = {}
    for base in row_looks | ({pen} if pen is not None else set()) | {DEFAULT_LOOK}:
        if base[4]:
            continue
        target = (base[0], g, base[2], base[3], False)
        options.setdefault(target, sgr(pen, target))
    return options.items()


def encode_row(r, before, after, states, width):
    """Row r from `before` to `after`, from each state (cursor, pen) ->
    (bytes): the states after it, all changed cells written."""
    row_b, row_a = before[r], after[r]
    changed = [x for x in range(width) if row_b[x] != row_a[x]]
    if not changed:
        return states
    x0, x1 = changed[0], changed[-1]
    is_changed = [row_b[x] != row_a[x] for x in range(width)]
    next_changed = [None] * (width + 1)
    nxt = None
    for x in range(width, -1, -1):
        if x < width and is_changed[x]:
            nxt = x
        next_changed[x] = nxt
    row_looks = {c[1:] for c in row_a if c[0] != " "}
    dp = [dict() for _ in range(width + 1)]
    done = {}

    def relax(table, key, out):
        if key not in table or len(out) < len(table[key]):
            table[key] = out

    for (cursor, pen), out in states.items():
        relax(dp[x0], pen, out + move(cursor, r, x0))
        if cursor is not None and cursor[0] == r and not cursor[2] and cursor[1] < x0:
            relax(dp[cursor[1]], pen, out)
    for p in range(width + 1):
        for pen, out in list(dp[p].items()):
            if p > x1:
                relax(done, ((r, min(p, width - 1), p == width), pen), out)
                continue
            target = row_a[p]
            if not is_changed[p]:
                nx = next_changed[p]
                relax(dp[nx], pen, out + move((r, p, False), r, nx))
            if target[0] == " ":
                pens = blank_pens(pen, target[1], row_looks)
            else:
                pens = [(target[1:], sgr(pen, target[1:]))]
            ch = target[0]
            for new_pen, change in pens:
                relax(dp[p + 1], new_pen, out + change + ch)
                run = 1
                while p + run < width and row_a[p + run] == target:
                    run += 1
                if ord(ch) < 128:
                    # Repeat is honoured for ASCII alone (tmux drops it after others).
                    for k in range(2, run + 1):
                        relax(dp[p + k], new_pen, out + change + ch + csi(k - 1, "b"))
                if ch == " ":
                    if p + run == width:
                        relax(done, ((r, p, False), new_pen), out + change + "\x1b[K")
                    for k in range(2, run + 1):
                        erase = out + change + csi(k, "X")
                        nx = next_changed[p + k]
                        if nx is None:
                            relax(done, ((r, p, False), new_pen), erase)
                        else:
                            relax(dp[nx], new_pen, erase + move((r, p, False), r, nx))
    best = sorted(done.items(), key=lambda kv: len(kv[1]))[:12]
    return dict(best)


def cheapest(before, after, cursor, pen, shown_before, shown_after, cursor_at, may_clear):
    """The shortest bytes that turn `before` into `after` (seen cells),
    from the cursor (row, col, pending) and pen the terminal has; with
    may_clear, clearing the screen first (in a colour: xterm erases in
    the current background) is tried too."""
    starts = [("", before, cursor, pen)]
    if may_clear:
        grounds = {c[1] for row in after for c in row if c[0] == " "}
        for g in grounds:
            for new_pen, change in blank_pens(pen, g, set()):
                cleared = [[(" ", g)] * COLS for _ in range(ROWS)]
                starts.append((change + "\x1b[H\x1b[2J", cleared, (0, 0, False), new_pen))
    best = None
    for prefix, b, c, pn in starts:
        states = {(c, pn): prefix}
        for r in range(ROWS):
            states = encode_row(r, b, after, states, COLS)
        (end_cursor, _), out = min(states.items(), key=lambda kv: len(kv[1]))
        if shown_after:
            out += move(end_cursor, *cursor_at)
        if best is None or len(out) < len(best):
            best = out
    if shown_before and not shown_after:
        best = "\x1b[?25l" + best
    elif shown_after and not shown_before:
        best += "\x1b[?12l\x1b[?25h"
    return best


def terminal_state(screen):
    c = screen.cursor
    return (c.y, min(c.x, COLS - 1), c.x >= COLS), look_of(c.attrs)


# ---------------------------------------------------------------------------
# Mode set-up: what the program writes before the first screen


def tput(*args):
    out = subprocess.run(["tput", "-T", TERM, *args], capture_output=True)
    return out.stdout if out.returncode == 0 else b""


def set_up_length(output):
    """Bytes of mode set-up at the start of `output`: the alternate screen,
    scrolling region, attribute reset, insert mode off, wrapping on, keypad
    mode, in whatever order they come."""
    pieces = [p for p in (tput("smcup"), tput("csr", "0", str(ROWS - 1)), tput("sgr0"),
                          tput("rmir"), tput("smam"), tput("smkx"), tput("op")) if p]
    at = 0
    while True:
        for piece in pieces:
            if output.startswith(piece, at):
                at += len(piece)
                break
        else:
            return at


# ---------------------------------------------------------------------------
# The measurements


WRITE = re.compile(rb'^write\(1, "((?:\\x[0-9a-f]{2})*)"(?:\.\.\.)?, \d+\)\s*=\s*(\d+)')


def writes_of(log):
    """The program's writes to standard output, in order, as strace saw them."""
    out = []
    with open(log, "rb") as f:
        for line in f:
            m = WRITE.match(line)
            if m:
                data = bytes.fromhex(m.group(1).replace(b"\\x", b"").decode())
                out.append(data[:int(m.group(2))])
    return out


def measure_session(program, scratch):
    """The whole session once, each write of the program seen by strace:
    per step its frames (one write each), bytes, the screens, and the
    cheapest bytes for the same frames, replayed into pyte to check them."""
    log = os.path.join(scratch, "writes.log")
    tracer = [STRACE, "-o", log, "-qq", "-e", "trace=write", "-e", "signal=none", "-xx",
              "-s", "100000000", "--"]
    p = Pty(tracer + [program])
    first, _ = p.burst()
    main_menu(1)(p.screen)
    sizes = [len(first)]
    keys = sequences(p.output)
    for name, check in SESSION[:-1]:
        answer, _ = p.key(key_bytes(keys, name))
        if check is not None:
            check(p.screen)
        sizes.append(len(answer))
    answer, _ = p.key(keys["F10"])
    if p.wait() != 0:
        raise BenchError("exit status of the traced session")
    sizes.append(len(answer))
    writes = writes_of(log)
    # Up to the exit, where the terminal's own modes come back (and with
    # them a carriage return before each line feed).
    session_bytes = sum(sizes[:-1])
    if b"".join(writes)[:session_bytes] != bytes(p.output[:session_bytes]):
        raise BenchError("what strace saw written is not what the terminal received")

    # Each write to its step, by where it starts in the output.
    bounds = []
    at = 0
    for size in sizes:
        bounds.append((at, at + size))
        at += size
    steps = [[] for _ in sizes]
    at = 0
    for w in writes:
        step = next((i for i, (a, b) in enumerate(bounds) if a <= at < b), len(sizes) - 1)
        steps[step].append(w)
        at += len(w)
    setup = set_up_length(bytes(p.output))
    if not steps[0] or len(steps[0][0]) != setup:
        raise BenchError("the first write is not the mode set-up alone")

    program_screen, limit_screen = Screen(COLS, ROWS), Screen(COLS, ROWS)
    program_stream, limit_stream = Stream(program_screen), Stream(limit_screen)
    for stream in (program_stream, limit_stream):
        stream.feed(steps[0][0])
    result = []
    for n, frames in enumerate(steps):
        frames = frames[1:] if n == 0 else frames
        if n == len(steps) - 1:
            break  # the exit: nothing on the screen to reach
        cheap = cells = 0
        for frame in frames:
            before = snapshot(program_screen)
            shown_before = cursor_shown(program_screen)
            program_stream.feed(frame)
            after = snapshot(program_screen)
            shown = cursor_shown(program_screen)
            cells += changed_cells(before, after)
            cursor, pen = terminal_state(limit_screen)
            if snapshot(limit_screen) != before:
                raise BenchError(f"step {n}: the limit's screen strayed from the program's")
            bytes_ = cheapest(before, after, cursor, pen, cursor_shown(limit_screen), shown,
                              (program_screen.cursor.y, program_screen.cursor.x), n == 0)
            limit_stream.feed(bytes_.encode())
            if snapshot(limit_screen) != after or cursor_shown(limit_screen) != shown:
                differ = [(r + 1, x + 1) for r in range(ROWS) for x in range(COLS)
                          if snapshot(limit_screen)[r][x] != after[r][x]]
                raise BenchError(f"step {n}: the cheapest bytes replay to another screen, "
                                 f"cells {differ[:5]}")
            cheap += len(bytes_.encode())
        if program_screen.skipped or limit_screen.skipped:
            raise BenchError("pyte met sequences it does not know")
        result.append({"bytes": sizes[n] - (setup if n == 0 else 0), "frames": len(frames),
                       "cheapest": cheap, "cells": cells})
    return {"steps": result, "setup": setup, "total": len(p.output), "writes": len(writes)}


def peer_run(argv, keys, text_in=None, traced=(), scratch=None):
    """A peer program (dialog, whiptail) on the same terminal: its first
    screen, then each key; bytes (mode set-up aside), changed cells, the
    time to the answer. Then its peak resident memory so far, and the
    system calls of the `traced` keys, typed after."""
    p = Pty(argv, {"LANG": "C.UTF-8"})
    first, _ = p.burst()
    setup = set_up_length(first)
    blank = snapshot(Screen(COLS, ROWS))
    shown = snapshot(p.screen)
    if text_in is not None:
        expect(p.screen, f"{argv[0]}'s first screen", any(text_in in line for line in p.screen.display))
    out = [{"bytes": len(first) - setup, "cells": changed_cells(blank, shown)}]
    seqs = sequences(first)
    for k in keys:
        answer, took = p.key(key_bytes(seqs, k))
        now = snapshot(p.screen)
        out.append({"bytes": len(answer), "cells": changed_cells(shown, now), "seconds": took})
        if out[-1]["cells"] == 0:
            raise BenchError(f"{argv[0]}: {k} changed nothing on the screen")
        shown = now
    out[0]["peak_kb"] = p.status_field("VmHWM")
    if traced:
        out[0]["calls"] = traced_calls(p, [(k, None) for k in traced], scratch)
    p.send(b"\x1b")
    p.wait()
    return out


MENU_ITEMS = ["Ввод параметров генераторов и линии", "Ввод параметров нагрузки",
              "Вывод результатов", "Выход в DOS"]


def measure_peers(scratch, runs):
    """Debian's dialog and whiptail doing what threephase does: a menu of
    the same four items (its first screen, one Down), a form of five
    fields opened from that menu (Enter) and a text of results paged on
    (PgDn)."""
    peers = {}
    items = []
    for n, item in enumerate(MENU_ITEMS, 1):
        items += [str(n), item]
    text = os.path.join(scratch, "results.txt")
    with open(text, "w") as f:
        for beta in range(200):
            f.write(f"{beta:4d}  β = {0.25 * beta:6.2f}   U = {114.17 + beta:8.2f} В   "
                    f"φ = {-12.5 + beta % 7:7.2f}°   I = {11.42 + beta / 10:7.3f} А\n")
    fields = []
    for n, name in enumerate(["Е,В", "Rл, Ом", "Xл, Ом", "Rн, Ом", "Хн, Ом"], 1):
        fields += [name, str(n), "1", "", str(n), "12", "8", "0"]
    for tool in ("dialog", "whiptail"):
        path = shutil.which(tool)
        if not path:
            continue
        menu = [path] + (["--no-tags"] if tool == "dialog" else ["--notags"])
        menu += ["--menu", "Что делать ?", "12", "50", "4"] + items
        got = {"menu": peer_run(menu, ["Down", "Up"] * runs, MENU_ITEMS[1])}
        # As for threephase: a Down and an Up in each of as many more starts.
        starts = [peer_run(menu, ["Down", "Up"], MENU_ITEMS[1]) for _ in range(runs)]
        got["menu_moves"] = [r["seconds"] for run in starts for r in run[1:]]
        got["menu_peaks"] = [run[0]["peak_kb"] for run in starts]
        got["textbox"] = peer_run([path, "--textbox", text, "24", "80"] +
                                  (["--scrolltext"] if tool == "whiptail" else []),
                                  ["PgDn", "PgUp"] * runs, traced=["PgDn", "PgUp"] * TRACED_TURNS,
                                  scratch=scratch)
        if tool == "dialog":
            # The form opens from the menu, as threephase's does, over what
            # the menu left.
            got["form"] = peer_run(menu + ["--and-widget", "--form", "Параметры генераторов и линии",
                                           "13", "67", "5"] + fields, ["Enter"], MENU_ITEMS[1])
        peers[tool] = got
    return peers


# Page turns counted under strace, for threephase and the peers alike.
TRACED_TURNS = 5


def strace_counts(path):
    """Calls by name from the table of strace -c, and the total."""
    calls = {}
    with open(path) as f:
        for line in f:
            words = line.split()
            if len(words) >= 5 and re.fullmatch(r"[\d.]+", words[0]):
                calls[words[-1]] = int(words[3])
    return calls


def traced_calls(p, steps, scratch):
    """The system calls of a program on its pty while it answers `steps`
    (key names, each with a check of the screen or None), strace -c
    attached meanwhile: per step, by name, and "total"."""
    out = os.path.join(scratch, f"calls-{p.pid}.txt")
    tracer = subprocess.Popen([STRACE, "-c", "-f", "-p", str(p.pid), "-o", out],
                              stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while not p.status_field("TracerPid"):
        if time.monotonic() > deadline:
            tracer.kill()
            raise BenchError("strace did not attach")
        time.sleep(0.01)
    drive(p, steps)
    tracer.send_signal(signal.SIGINT)
    tracer.wait()
    return {name: n / len(steps) for name, n in strace_counts(out).items()}


def count_syscalls(pid, seconds, scratch):
    """System calls of a waiting process over `seconds`, by strace."""
    out = os.path.join(scratch, "idle.txt")
    tracer = subprocess.Popen([STRACE, "-c", "-f", "-p", str(pid), "-o", out],
                              stderr=subprocess.DEVNULL)
    time.sleep(seconds)
    tracer.send_signal(signal.SIGINT)
    tracer.wait()
    with open(out) as f:
        for line in f:
            words = line.split()
            if words and words[-1] == "total":
                return int(words[3] if len(words) >= 5 else words[2])
    return 0


def measure_menu(program, moves, idle, scratch):
    p, _, _ = start(program)
    timing = {}
    steps = [("Down", main_menu(2)), ("Up", main_menu(1))] * ((moves + 1) // 2)
    drive(p, steps[:moves], timing)
    peak_kb = p.status_field("VmHWM")

    def switches():
        return p.status_field("voluntary_ctxt_switches") + p.status_field("nonvoluntary_ctxt_switches")

    # Context switches first, untraced: attaching strace switches too.
    switches0, ticks0 = switches(), p.cpu_ticks()
    idle_bytes, _ = p.burst(first_timeout=idle)
    switched, ticks = switches() - switches0, p.cpu_ticks() - ticks0
    waited = time.monotonic()
    calls = count_syscalls(p.pid, idle, scratch)
    waited = time.monotonic() - waited
    more_bytes, _ = p.burst(first_timeout=0.1)
    idle_bytes += more_bytes
    end(p)
    return {"moves": timing["Down"] + timing.get("Up", []), "idle_s": waited, "idle_calls": calls,
            "idle_switches": switched, "idle_ticks": ticks, "idle_bytes": len(idle_bytes),
            "peak_kb": peak_kb}


def measure_start(program, runs):
    """Start times, and a Down and an Up in each started program: key
    times from several processes, whatever core each one gets."""
    times, moves, peaks = [], {}, []
    for _ in range(runs):
        p, _, took = start(program)
        times.append(took)
        drive(p, [("Down", main_menu(2)), ("Up", main_menu(1))], moves)
        peaks.append(p.status_field("VmHWM"))
        end(p)
    return times, moves["Down"] + moves["Up"], peaks


def measure_paging(program, turns, scratch):
    p, _, _ = start(program)
    drive(p, [("Enter", SOURCE_FORM)] + SOURCE_VALUES + TO_RESULTS)
    timing = {}
    steps = [("PgDn", PAGE["B"]), ("PgUp", PAGE["A"])] * ((turns + 1) // 2)
    drive(p, steps[:turns], timing)
    peak_kb = p.status_field("VmHWM")
    calls = traced_calls(p, [("PgDn", PAGE["B"]), ("PgUp", PAGE["A"])] * TRACED_TURNS, scratch)
    drive(p, [("Esc", main_menu(3))])
    end(p)
    return timing["PgDn"] + timing.get("PgUp", []), peak_kb, calls


def measure_results_bench(path):
    out = subprocess.run(
        [path, "--benchmark_repetitions=10", "--benchmark_report_aggregates_only=true",
         "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
    report = json.loads(out)
    for b in report["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
            return b["real_time"] * scale
    raise BenchError("results_bench reported no median")


def measure_soak(path, keys):
    run = subprocess.run([path, str(keys), str(min(10000, keys // 2))], capture_output=True,
                         text=True)
    if run.returncode != 0:
        raise BenchError(f"the soak session failed: {run.stdout}{run.stderr}")
    return json.loads(run.stdout)


# ---------------------------------------------------------------------------
# The table


def ms(seconds):
    return f"{1000 * seconds:.2f} ms" if seconds < 0.01 else f"{1000 * seconds:.1f} ms"


def kilobytes(values):
    """Peak memory of several starts: which pages of the libraries a start
    faults in varies from one to the next."""
    return (f"{statistics.median(values):.0f} kB (median of {len(values)}, "
            f"{min(values)}–{max(values)} kB)")


def spread(values):
    return f"{ms(statistics.median(values))} (median of {len(values)}, {ms(min(values))}–{ms(max(values))})"


def build_type(build):
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("CMAKE_BUILD_TYPE:"):
                    return line.split("=", 1)[1].strip() or "(none)"
    except OSError:
        pass
    return "unknown"


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown"


def shown_command(argv):
    """The command as typed, with a build directory inside the repository
    named from the repository's top, so the record holds no local path."""
    words = ["python3", "bench/run.py"]
    for a in argv:
        if os.path.exists(a):
            full = os.path.abspath(a)
            if full == REPO_DIR or full.startswith(REPO_DIR + os.sep):
                a = os.path.relpath(full, REPO_DIR)
            elif os.path.isabs(a):
                a = "BUILD_DIR"
        words.append(a)
    return shlex.join(words)


def markdown(header, rows):
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    lines = ["| " + " | ".join(str(h).ljust(w) for h, w in zip(header, widths)) + " |",
             "|" + "|".join("-" * (w + 2) for w in widths) + "|"]
    for r in rows:
        lines.append("| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |")
    return "\n".join(lines)


def per_cell(b, cells):
    return f"{b / cells:.2f}" if cells else "–"


def report_figures(build):
    """threephase-report beside an empty program and ngspice, in a script of
    its own that keeps its section of RESULTS.md."""
    print("measuring: threephase-report …", file=sys.stderr)
    subprocess.run([sys.executable, os.path.join(BENCH_DIR, "report_figures.py"), build], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="a build directory made beforehand")
    parser.add_argument("--idle", type=float, default=30.0,
                        help="seconds of waiting in the menu, once counting context switches, "
                             "once system calls")
    parser.add_argument("--runs", type=int, default=9, help="starts, and keys of each timed kind")
    parser.add_argument("--soak-keys", type=int, default=1_000_000)
    args = parser.parse_args()

    build = args.build
    program = os.path.join(build, "threephase")
    soak = os.path.join(build, "bench", "soak_session")
    for needed in (program, soak):
        if not os.access(needed, os.X_OK):
            sys.exit(f"{needed} is missing: build first, e.g. "
                     f"cmake -S . -B {build} -DCMAKE_BUILD_TYPE=Release && cmake --build {build}")
    if not STRACE:
        sys.exit("bench/run.py needs strace (bench/install-deps.sh installs what it needs)")
    kind = build_type(build)
    if kind not in ("Release", "RelWithDebInfo"):
        print(f"note: a {kind} build; figures are meant for Release or RelWithDebInfo", file=sys.stderr)
    notes = []
    scratch = tempfile.mkdtemp(prefix="threephase-bench-")
    try:
        print("measuring: the whole session, each write traced, and its cheapest bytes …", file=sys.stderr)
        session = measure_session(program, scratch)
        print("measuring: dialog and whiptail …", file=sys.stderr)
        peers = measure_peers(scratch, args.runs)
        for tool in ("dialog", "whiptail"):
            if tool not in peers:
                notes.append(f"{tool} is not installed (bench/install-deps.sh): its columns are empty")
        print(f"measuring: {args.runs} starts, menu moves and {args.idle:.0f} s of waiting …", file=sys.stderr)
        start_times, start_moves, start_peaks = measure_start(program, args.runs)
        menu = measure_menu(program, 2 * args.runs, args.idle, scratch)
        print("measuring: results pages …", file=sys.stderr)
        pages, peak_kb, page_calls = measure_paging(program, 2 * args.runs, scratch)
        micro = None
        bench = os.path.join(build, "bench", "results_bench")
        if os.access(bench, os.X_OK):
            print("measuring: results_bench …", file=sys.stderr)
            micro = measure_results_bench(bench)
        else:
            notes.append("results_bench left out: Google Benchmark was not found at build time "
                         "(apt-get install libbenchmark-dev, then configure again)")
        print(f"measuring: one session of {args.soak_keys} keys …", file=sys.stderr)
        soaked = measure_soak(soak, args.soak_keys)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    steps = session["steps"]

    def peer(tool, what, index):
        runs = peers.get(tool, {}).get(what)
        return runs[index] if runs else None

    def beside(entries):
        words = []
        for tool, got in entries:
            if got is not None:
                words.append(f"{tool} {got['bytes']} B, {got['cells']} cells, "
                             f"{per_cell(got['bytes'], got['cells'])} B/cell")
        return "; ".join(words) or "–"

    output_rows = []

    def output_row(what, step, entries):
        s = steps[step]
        worst_peer = [per_cell(g["bytes"], g["cells"]) for _, g in entries if g is not None]
        output_rows.append((what, f"{s['bytes']} B", f"{s['cheapest']} B",
                            f"{s['bytes'] / s['cheapest']:.2f}",
                            f"{s['frames']}", f"{s['cells']}", per_cell(s["bytes"], s["cells"]),
                            beside(entries)))

    output_row("start to the main menu (mode set-up aside)", 0,
               [("dialog --menu", peer("dialog", "menu", 0)),
                ("whiptail --menu", peer("whiptail", "menu", 0))])
    output_row("one Down in the main menu", STEP_DOWN,
               [("dialog --menu", peer("dialog", "menu", 1)),
                ("whiptail --menu", peer("whiptail", "menu", 1))])
    output_row("opening the source form (every animation frame)", STEP_SOURCE_FORM,
               [("dialog --form from its menu", peer("dialog", "form", 1))])
    output_row("opening the results, page A", STEP_RESULTS, [])
    output_row("turning a results page (PgDn, phase A to B)", STEP_PAGE,
               [("whiptail --textbox", peer("whiptail", "textbox", 1)),
                ("dialog --textbox", peer("dialog", "textbox", 1))])
    output_table = markdown(("step", "threephase", "cheapest", "ratio", "frames", "changed cells",
                             "B/cell", "peers (bytes, changed cells, B/cell)"), output_rows)

    def calls_of(counts):
        if not counts:
            return "–"
        top = sorted(((n, name) for name, n in counts.items() if name != "total"), reverse=True)
        return (f"{counts.get('total', 0):.0f} (" +
                ", ".join(f"{n:.0f} {name}" for n, name in top[:4] if n >= 0.5) + ")")

    def versus(what, ours, of):
        row = [what, ours]
        for tool in ("dialog", "whiptail"):
            row.append(of(peers[tool]) if tool in peers else "–")
        return tuple(row)

    versus_rows = [
        versus("system calls per results page turn (PgDn, PgUp; --textbox for the peers)",
               calls_of(page_calls), lambda g: calls_of(g["textbox"][0].get("calls"))),
        versus("page turn, key to answer (PgDn, PgUp)", spread(pages),
               lambda g: spread([r["seconds"] for r in g["textbox"][1:]])),
        versus("menu key, key to answer (Down, Up)", spread(menu["moves"] + start_moves),
               lambda g: spread([r["seconds"] for r in g["menu"][1:]] + g["menu_moves"])),
        versus("peak resident memory at the menu (VmHWM)", kilobytes(start_peaks),
               lambda g: kilobytes(g["menu_peaks"])),
    ]
    versus_table = markdown(("figure", "threephase", "dialog", "whiptail"), versus_rows)

    other = []
    other.append(("idle in the main menu", f"{menu['idle_calls']} system calls in {menu['idle_s']:.1f} s",
                  f"strace -c; before it, untraced, {menu['idle_switches']} context switches and "
                  f"{menu['idle_ticks']} ticks of CPU in as long; {menu['idle_bytes']} B written"))
    other.append(("time: start to the first complete screen", spread(start_times), ""))
    other.append(("time: Down/Up in the main menu to the end of the answer", spread(menu["moves"]), ""))
    other.append(("time: PgDn/PgUp in the results to the end of the answer", spread(pages), ""))
    other.append(("peak resident memory (VmHWM, in the results)", f"{peak_kb} kB", ""))
    if micro is not None:
        other.append(("results step: solving 12 load factors and formatting 4 pages, in memory "
                      "alone (results_bench)", f"{micro:.1f} µs",
                      "median of 10 repetitions; no terminal, no drawing"))
    other.append((f"soak: {soaked['keys']} random keys, one program, one session",
                  f"{soaked['first_us_per_key']:.2f} µs/key at the start, "
                  f"{soaked['last_us_per_key']:.2f} µs/key at the end",
                  f"resident memory {soaked['rss_first_kb']} kB after the first 10000 keys, "
                  f"{soaked['rss_end_kb']} kB at the end (peak {soaked['hwm_kb']} kB); "
                  f"{soaked['seconds']:.2f} s in all, no terminal"))
    other_table = markdown(("figure", "threephase", "beside"), other)

    print(output_table)
    print()
    print(versus_table)
    print()
    print(other_table)
    for n in notes:
        print(f"note: {n}")

    command = shown_command(sys.argv[1:])
    record = [
        "# Benchmark figures",
        "",
        "The last run of `bench/run.py`; see the README's section \"Benchmarks\".",
        "",
        f"- command: `{command}`",
        f"- date: {datetime.date.today().isoformat()}",
        f"- build type: {kind}",
        f"- cores (nproc): {len(os.sched_getaffinity(0))}",
        f"- processor: {cpu_model()}",
        f"- terminal: a pseudo-terminal of {COLS} x {ROWS}, TERM={TERM}",
        "",
        "## Bytes on the terminal",
        "",
        output_table,
        "",
        "threephase: what the terminal received for the step, read from the",
        "pseudo-terminal; its writes were traced (strace), one per frame shown.",
        "cheapest: the fewest bytes that make the same frames, worked out here",
        "for each frame from the screen before it (cursor moves, colour",
        "sequences only where a colour changes, UTF-8 characters, and the erase",
        "and repeat sequences of the terminfo entry, repeat for ASCII only, as",
        "tmux repeats nothing else), then replayed into pyte to the program's own",
        "screen. Changed cells: cells a person sees change, summed over the",
        "frames; a blank whose foreground alone changes does not count. The peers",
        "are Debian's dialog and whiptail on the same terminal, mode set-up aside",
        "as for threephase.",
        "",
        "## Beside dialog and whiptail",
        "",
        versus_table,
        "",
        "In one run, on the same terminal. System calls: strace -c attached while",
        f"the program answers {2 * TRACED_TURNS} page turns (threephase in its results, the peers",
        "in --textbox), per turn, the most frequent by name. Key to answer: from",
        "the key written to the last byte of the answer, median and range; menu",
        f"keys from one session and from a Down and an Up in each of {args.runs} more starts.",
        "Peak resident memory: VmHWM after the Down and the Up of each start.",
        "",
        "## Time, memory, idle",
        "",
        other_table,
    ]
    record += [""] + [f"Note: {n}" for n in notes] if notes else []
    path = os.path.join(BENCH_DIR, "RESULTS.md")
    # The web edition's figures come from bench/web_figures.py, between its
    # own markers: keep them.
    kept = ""
    if os.path.exists(path):
        with open(path) as f:
            old = f.read()
        begin = old.find("<!-- web edition: bench/web_figures.py -->")
        if begin >= 0:
            kept = "\n" + old[begin:].rstrip("\n") + "\n"
    with open(path, "w") as f:
        f.write("\n".join(record) + "\n" + kept)
    report_figures(build)


if __name__ == "__main__":
    try:
        main()
    except BenchError as e:
        sys.exit(f"bench/run.py: {e}")
