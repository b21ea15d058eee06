"""Runs a program in a private tmux server and reads its screen back.

A Pane starts the program through a small shell wrapper that records the
terminal modes before and after, the program's process id, its standard
error and its exit status in a scratch directory; the pane stays open
afterwards so that the normal screen can be read.
"""

import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time
from dataclasses import dataclass

# The version the build gave the program, and the exit screen's credit line
# that names it.
VERSION = os.environ.get("THREEPHASE_VERSION", "")
CREDIT_LINE = f"threephase {VERSION} - анализ цепей трехфазного тока, учебная программа, 2026"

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


_SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def _apply_sgr(state, params):
    codes = [int(p) if p else 0 for p in re.split("[;:]", params)] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            state.clear()
        elif c == 1:
            state["bold"] = True
        elif c == 2:
            state["dim"] = True
        elif c == 22:
            state["bold"] = state["dim"] = False
        elif c == 5:
            state["blink"] = True
        elif c == 25:
            state["blink"] = False
        elif c == 7:
            state["reverse"] = True
        elif c == 27:
            state["reverse"] = False
        elif 30 <= c <= 37:
            state["fg"] = c - 30
        elif 90 <= c <= 97:
            state["fg"] = c - 90 + 8
        elif c == 39:
            state.pop("fg", None)
        elif 40 <= c <= 47:
            state["bg"] = c - 40
        elif 100 <= c <= 107:
            state["bg"] = c - 100 + 8
        elif c == 49:
            state.pop("bg", None)
        elif c in (38, 48) and i + 2 < len(codes) and codes[i + 1] == 5:
            state["fg" if c == 38 else "bg"] = codes[i + 2]
            i += 2
        elif c in (38, 48) and i + 4 < len(codes) and codes[i + 1] == 2:
            i += 4  # true colour: this program never sends it
        i += 1


def parse_capture(text, width, height):
    """The output of capture-pane -p -e -N as a grid of cells."""
    state = {}
    rows = []
    for line in text.split("\n")[:height]:
        row = []
        pos = 0
        while pos < len(line):
            m = _SGR.match(line, pos)
            if m:
                _apply_sgr(state, m.group(1))
                pos = m.end()
                continue
            if line[pos] == "\x1b":
                # Another sequence (a character set switch): not a cell.
                m = re.match(r"\x1b(\[[0-9;?]*[ -/]*[@-~]|[()][0-9A-Za-z]|.)", line[pos:])
                pos += m.end() if m else 1
                continue
            row.append(Cell(line[pos], **state))
            pos += 1
        row += [Cell(known=False)] * (width - len(row))
        rows.append(row[:width])
    while len(rows) < height:
        rows.append([Cell(known=False)] * width)
    return Screen(rows)


class Pane:
    """One program in its own tmux server, at a given size and TERM."""

    def __init__(self, width=80, height=25):
        self.width = width
        self.height = height
        self.dir = tempfile.mkdtemp(prefix="threephase-e2e-")
        # The server's socket lives in the scratch directory and goes with it.
        self.socket = os.path.join(self.dir, "tmux.sock")
        self.started = None
        conf = os.path.join(self.dir, "tmux.conf")
        with open(conf, "w") as f:
            # Keys reach the program at once; the window is all pane.
            f.write("set -s escape-time 0\n")
            f.write("set -g status off\n")
            f.write("set -g history-limit 0\n")
        self.conf = conf

    # -- tmux -------------------------------------------------------------

    def tmux(self, *args, check=True):
        return subprocess.run(
            ["tmux", "-S", self.socket, "-f", self.conf, *args],
            check=check, capture_output=True, text=True,
            env={**os.environ, "LC_ALL": "C.UTF-8"},
        )

    def start_shell_command(self, command):
        self.tmux("new-session", "-d", "-x", str(self.width), "-y", str(self.height),
                  "-s", "e2e", command)
        self.started = time.monotonic()

    def start_interactive_shell(self, term):
        """A bare interactive bash with job control, for Ctrl-Z and fg."""
        self.start_shell_command(
            f"env -i PATH={shlex.quote(os.environ['PATH'])} TERM={term} LANG=C "
            "PS1='$ ' bash --norc --noprofile -i")
        self.wait_for(lambda s: s.text(1).startswith("$"), what="the shell prompt")

    def start(self, argv, term="xterm-256color", lang="C", stdin=None, stdout=None,
              extra_env=None):
        """Runs argv in the pane through the recording wrapper.

        The program sees TERM=term and LANG=lang (LC_ALL unset; None unsets
        a variable too); stdin and stdout may be redirected to files to take
        the terminal away.
        """
        env = {"TERM": term, "LANG": lang, **(extra_env or {})}
        assignments = " ".join([f"-u {k}" for k, v in env.items() if v is None] +
                               [f"{k}={v}" for k, v in env.items() if v is not None])
        program = " ".join(shlex.quote(a) for a in argv)
        redirect = ""
        if stdin is not None:
            redirect += f" < {shlex.quote(stdin)}"
        if stdout is not None:
            redirect += f" > {shlex.quote(stdout)}"
        script = os.path.join(self.dir, "run.sh")
        with open(script, "w") as f:
            f.write(f"""cd {shlex.quote(self.dir)}
ulimit -c 0
trap : INT QUIT
stty -g > stty.tmp && mv stty.tmp stty.before
sh -c 'echo $$ > pid.tmp && mv pid.tmp pid && exec env -u LC_ALL {assignments} "$@"' sh {program}{redirect} 2> stderr.txt
echo $? > status.tmp
mv status.tmp status
stty -g > stty.tmp && mv stty.tmp stty.after
exec sleep 600
""")
        self.start_shell_command(f"sh {shlex.quote(script)}")

    def close(self):
        self.tmux("kill-server", check=False)
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # -- input ------------------------------------------------------------

    def keys(self, *names):
        """tmux key names: Down, F10, Escape, C-c."""
        self.tmux("send-keys", "-t", "e2e", *names)

    def literal(self, text):
        self.tmux("send-keys", "-t", "e2e", "-l", "--", text)

    def raw(self, data: bytes):
        """Bytes as they would come from a terminal, in one write."""
        self.tmux("send-keys", "-t", "e2e", "-H", *(f"{b:02x}" for b in data))

    def resize(self, width, height):
        self.width, self.height = width, height
        self.tmux("resize-window", "-t", "e2e", "-x", str(width), "-y", str(height))

    # -- output -----------------------------------------------------------

    def capture(self):
        out = self.tmux("capture-pane", "-t", "e2e", "-p", "-e", "-N").stdout
        return parse_capture(out, self.width, self.height)

    def settle(self, timeout=5.0, interval=0.1):
        """The screen once two captures `interval` apart agree."""
        deadline = time.monotonic() + timeout
        last = self.capture()
        while True:
            time.sleep(interval)
            now = self.capture()
            if now == last:
                return now
            if time.monotonic() > deadline:
                raise AssertionError(f"screen never settled; last:\n{now}")
            last = now

    def wait_for(self, predicate, timeout=5.0, what="the expected screen"):
        """Polls the screen until predicate(screen) holds, then lets it settle."""
        deadline = time.monotonic() + timeout
        while True:
            screen = self.capture()
            if predicate(screen):
                return self.settle()
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {what}; screen:\n{screen}")
            time.sleep(0.02)

    # -- the wrapper's records ----------------------------------------------

    def _file(self, name):
        return os.path.join(self.dir, name)

    def wait_file(self, name, timeout=5.0):
        deadline = time.monotonic() + timeout
        while not os.path.exists(self._file(name)):
            if time.monotonic() > deadline:
                raise AssertionError(f"{name} never appeared; screen:\n{self.capture()}")
            time.sleep(0.02)
        with open(self._file(name)) as f:
            return f.read()

    def pid(self):
        return int(self.wait_file("pid"))

    def exit_status(self, timeout=5.0):
        return int(self.wait_file("status", timeout))

    def stty_before(self):
        return self.wait_file("stty.before").strip()

    def stty_after(self):
        return self.wait_file("stty.after").strip()

    def stderr(self):
        return self.wait_file("stderr.txt")

    def running(self):
        return not os.path.exists(self._file("status"))

    # -- what the program sends to the terminal --------------------------

    def record_output(self):
        """Starts appending every byte the program writes to a file."""
        path = self._file("output.bin")
        self.tmux("pipe-pane", "-t", "e2e", "-o", f"cat >> {shlex.quote(path)}")
        return path

    def output_size(self):
        path = self._file("output.bin")
        return os.path.getsize(path) if os.path.exists(path) else 0

    def output_bytes(self):
        path = self._file("output.bin")
        if not os.path.exists(path):
            return b""
        with open(path, "rb") as f:
            return f.read()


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


# -- keys as a terminal of a given type sends them -----------------------------

# Key names to terminfo capabilities.
KEY_CAPABILITIES = {
    "F1": "kf1", "F5": "kf5", "F10": "kf10", "Up": "kcuu1", "Down": "kcud1",
    "Left": "kcub1", "Right": "kcuf1", "PgUp": "kpp", "PgDn": "knp", "Home": "khome",
    "End": "kend", "BSpace": "kbs",
}
# The same keys by tmux's names.
TMUX_NAMES = {"PgUp": "PPage", "PgDn": "NPage", "Esc": "Escape"}


def terminfo_string(term, capability):
    result = subprocess.run(["tput", "-T", term, capability], capture_output=True)
    if result.returncode != 0 or not result.stdout:
        raise AssertionError(f"terminfo {term} has no {capability}")
    return result.stdout


class Typist:
    """Presses keys in a pane: by tmux's own encoding (what a user inside
    tmux sends), or as the terminfo entry of `term` says that terminal
    sends them (the Linux console's function keys, for instance)."""

    def __init__(self, pane, term=None):
        self.pane = pane
        self.sequences = None
        if term is not None:
            self.sequences = {name: terminfo_string(term, cap)
                              for name, cap in KEY_CAPABILITIES.items()}
            self.sequences.update({"Enter": b"\r", "Esc": b"\x1b"})

    def press(self, *names):
        for name in names:
            if self.sequences is None:
                self.pane.keys(TMUX_NAMES.get(name, name))
            else:
                self.pane.raw(self.sequences[name])

    def type(self, text):
        if self.sequences is None:
            self.pane.literal(text)
        else:
            self.pane.raw(text.encode("utf-8"))
