#!/usr/bin/env python3
"""How threephase does in a real pseudo-terminal, and how fast its parts are.

    python3 bench/run.py BUILD_DIR [--idle SECONDS] [--runs N] [--soak-keys N]

BUILD_DIR is a build tree made beforehand (Release or RelWithDebInfo for
figures worth keeping); nothing is built here. The program runs on a
pseudo-terminal of 80 x 25 with TERM=xterm-256color, driven key by key, and
every screen it answers with is read back through pyte and checked before
its figures count. Prints one table and keeps it, with the machine and the
command, in bench/RESULTS.md.

Needs python3-pyte (Debian) or `pip install pyte`. Debian's `dialog`, if
installed, gives the comparison row for one menu move; without it that row
is left out with a note.

Not a test: it prints numbers for a person to read, and fails only when the
program does not show what it should.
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
        self.stream = pyte.ByteStream(self.screen)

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
# The measurements


def measure_start(program, runs):
    times = []
    for _ in range(runs):
        p, _, took = start(program)
        times.append(took)
        end(p)
    return times


def measure_menu(program, moves, idle):
    p, _, _ = start(program)
    timing = {}
    steps = [("Down", main_menu(2)), ("Up", main_menu(1))] * ((moves + 1) // 2)
    drive(p, steps[:moves], timing)
    hz = os.sysconf("SC_CLK_TCK")
    ticks0, ns0 = p.cpu_ticks(), p.cpu_ns()
    switches0 = p.status_field("voluntary_ctxt_switches")
    waited = time.monotonic()
    # Whatever it writes meanwhile counts too: a blinking clock would show.
    idle_bytes, _ = p.burst(first_timeout=idle)
    waited = time.monotonic() - waited
    ticks1, ns1 = p.cpu_ticks(), p.cpu_ns()
    switches1 = p.status_field("voluntary_ctxt_switches")
    end(p)
    return {
        "moves": timing["Down"] + timing.get("Up", []),
        "idle_s": waited,
        "idle_ticks": ticks1 - ticks0,
        "hz": hz,
        "idle_ns": None if ns0 is None or ns1 is None else ns1 - ns0,
        "idle_wakeups": None if switches0 is None else switches1 - switches0,
        "idle_bytes": len(idle_bytes),
    }


def measure_paging(program, turns):
    p, _, _ = start(program)
    drive(p, [("Enter", SOURCE_FORM)] + SOURCE_VALUES + TO_RESULTS)
    timing = {}
    steps = [("PgDn", PAGE["B"]), ("PgUp", PAGE["A"])] * ((turns + 1) // 2)
    drive(p, steps[:turns], timing)
    drive(p, [("Esc", main_menu(3))])
    end(p)
    return timing["PgDn"]


def snapshot(screen):
    """What every cell looks like; a blank shows only its background."""
    def look(c):
        if c.data == " " and not c.reverse:
            return (" ", c.bg)
        return (c.data, c.fg, c.bg, c.bold, c.reverse)
    return [[look(screen.buffer[r][x]) for x in range(COLS)] for r in range(ROWS)]


MARKER = re.compile(rb"\x1b_tp (\w+)\x1b\\")


def measure_full_repaint(helper, session_screens):
    """Every distinct frame of the session painted from scratch, per step;
    the frames' last screen of each step is checked against the program's."""
    names = [name for name, _ in SESSION]
    p = Pty([helper] + names)
    while not p.closed:
        p.burst(first_timeout=30.0, quiet=5.0)
    status = p.wait()
    if status != 0:
        raise BenchError(f"full_repaint: exit status {status}")
    parts = MARKER.split(p.output)
    if len(parts) < 3 or parts[1] != b"init":
        raise BenchError("full_repaint wrote no frames")
    setup = len(parts[0])
    closing = len(parts[-1])
    frames = {}
    screen = Screen(COLS, ROWS)
    stream = pyte.ByteStream(screen)
    stream.feed(parts[0])
    last_of_step = {}
    for i in range(2, len(parts) - 1, 2):
        data, step = parts[i], parts[i + 1].decode()
        stream.feed(data)
        if step == "init":
            continue
        n = int(step)
        count, size = frames.get(n, (0, 0))
        frames[n] = (count + 1, size + len(data))
        last_of_step[n] = snapshot(screen)
    for n, shown in last_of_step.items():
        if n < len(session_screens) and session_screens[n] is not None and shown != session_screens[n]:
            differ = [(r + 1, x + 1, shown[r][x], session_screens[n][r][x])
                      for r in range(ROWS) for x in range(COLS) if shown[r][x] != session_screens[n][r][x]]
            raise BenchError(f"the repainted frames of step {n} end on another screen than the "
                             f"program's: {len(differ)} cells, first (row, column, repainted, "
                             f"program's) {differ[:3]}")
    return {"frames": frames, "setup": setup, "closing": closing}


def measure_session_with_screens(program):
    """The whole session once: the bytes of every answer, the screen after
    it, and the peak memory just before the exit."""
    p, first, _ = start(program)
    sizes = [len(first)]
    times = [None]
    screens = [snapshot(p.screen)]
    keys = sequences(p.output)
    for name, check in SESSION[:-1]:
        answer, took = p.key(key_bytes(keys, name))
        if check is not None:
            check(p.screen)
        sizes.append(len(answer))
        times.append(took)
        screens.append(snapshot(p.screen))
    peak_kb = p.status_field("VmHWM")
    answer, _ = p.key(keys["F10"])
    status = p.wait()
    if status != 0:
        raise BenchError(f"exit status {status}")
    sizes.append(len(answer))
    # The last answer runs to the end of the output, the credit line included.
    return {"sizes": sizes, "times": times, "screens": screens, "total": len(p.output),
            "peak_kb": peak_kb}


def measure_dialog(dialog):
    """Debian's dialog --menu with the same four items, driven the same way."""
    items = ["Ввод параметров генераторов и линии", "Ввод параметров нагрузки",
             "Вывод результатов", "Выход в DOS"]
    argv = [dialog, "--no-tags", "--menu", "Что делать ?", "12", "50", "4"]
    for n, item in enumerate(items, 1):
        argv += [str(n), item]
    # dialog draws Cyrillic only in a UTF-8 locale; threephase needs none.
    p = Pty(argv, {"LANG": "C.UTF-8"})
    first, _ = p.burst()
    before = snapshot(p.screen)
    expect(p.screen, "dialog's menu", any(items[1] in line for line in p.screen.display))
    row = [r for r in range(ROWS) if items[1] in p.screen.display[r]][0]
    down, took = p.key(sequences(first)["Down"])
    after = snapshot(p.screen)
    expect(p.screen, "dialog's highlight moved", before[row] != after[row])
    p.key(b"\x1b")
    p.wait()
    return {"first": len(first), "down": len(down), "down_s": took}


def measure_results_bench(path):
    out = subprocess.run(
        [path, "--benchmark_repetitions=10", "--benchmark_report_aggregates_only=true",
         "--benchmark_format=json"], capture_output=True, text=True, check=True).stdout
    report = json.loads(out)
    for b in report["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
            return b["real_time"] * scale, report.get("context", {}).get("library_build_type")
    raise BenchError("results_bench reported no median")


def measure_soak(path, keys):
    env = dict(os.environ, SOAK_KEYS=str(keys))
    began = time.monotonic()
    run = subprocess.run([path, "--gtest_filter=Soak.*"], env=env, capture_output=True, text=True)
    took = time.monotonic() - began
    if run.returncode != 0:
        raise BenchError(f"the soak failed:\n{run.stdout[-2000:]}")
    found = re.search(r"soak: (\d+) keys delivered", run.stdout)
    return took, int(found.group(1)) if found else None


# ---------------------------------------------------------------------------
# The table


def ms(seconds):
    return f"{1000 * seconds:.2f} ms" if seconds < 0.01 else f"{1000 * seconds:.1f} ms"


def spread(values):
    return f"{ms(statistics.median(values))} (median of {len(values)}, {ms(min(values))}–{ms(max(values))})"


def ratio(a, b):
    return f"{a / b:.2f}" if b else "–"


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


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="a build directory made beforehand")
    parser.add_argument("--idle", type=float, default=10.0, help="seconds of waiting in the menu")
    parser.add_argument("--runs", type=int, default=9, help="starts, and keys of each timed kind")
    parser.add_argument("--soak-keys", type=int, default=1_000_000)
    args = parser.parse_args()

    build = args.build
    program = os.path.join(build, "threephase")
    helper = os.path.join(build, "bench", "full_repaint")
    for needed in (program, helper):
        if not os.access(needed, os.X_OK):
            sys.exit(f"{needed} is missing: build first, e.g. "
                     f"cmake -S . -B {build} -DCMAKE_BUILD_TYPE=Release && cmake --build {build}")
    kind = build_type(build)
    if kind not in ("Release", "RelWithDebInfo"):
        print(f"note: a {kind} build; figures are meant for Release or RelWithDebInfo", file=sys.stderr)

    notes = []
    rows = []

    def row(what, value, beside="", rat=""):
        rows.append((what, value, beside, rat))

    print("measuring: the whole session …", file=sys.stderr)
    session = measure_session_with_screens(program)
    sizes = session["sizes"]
    print("measuring: the same screens painted in full …", file=sys.stderr)
    full = measure_full_repaint(helper, session["screens"])
    frames = full["frames"]

    def full_of(step):
        return frames.get(step, (0, 0))

    n0, b0 = full_of(0)
    start_full = full["setup"] + b0
    row("bytes: start to the main menu", f"{sizes[0]} B",
        f"full repaint: {start_full} B ({n0} frame{'s' * (n0 != 1)} + set-up)", ratio(sizes[0], start_full))
    n, b = full_of(STEP_DOWN)
    row("bytes: one Down in the main menu", f"{sizes[STEP_DOWN]} B",
        f"full repaint: {b} B ({n} frame{'s' * (n != 1)})", ratio(sizes[STEP_DOWN], b))
    dialog = shutil.which("dialog")
    if dialog:
        print("measuring: dialog --menu …", file=sys.stderr)
        dl = measure_dialog(dialog)
        row("bytes: one Down in a menu, beside dialog --menu", f"{sizes[STEP_DOWN]} B",
            f"dialog --menu: {dl['down']} B (its first screen {dl['first']} B)",
            ratio(sizes[STEP_DOWN], dl["down"]))
    else:
        notes.append("dialog --menu row left out: dialog is not installed (apt-get install dialog)")
    n, b = full_of(STEP_SOURCE_FORM)
    row("bytes: opening the source form (all animation frames)", f"{sizes[STEP_SOURCE_FORM]} B",
        f"full repaint: {b} B ({n} frames)", ratio(sizes[STEP_SOURCE_FORM], b))
    n, b = full_of(STEP_PAGE)
    row("bytes: turning a results page (PgDn, phase A to B)", f"{sizes[STEP_PAGE]} B",
        f"full repaint: {b} B ({n} frame{'s' * (n != 1)})", ratio(sizes[STEP_PAGE], b))
    all_frames = sum(c for c, _ in frames.values())
    session_full = full["setup"] + sum(s for _, s in frames.values()) + full["closing"]
    row(f"bytes: whole session ({len(SESSION)} keys, start to exit)", f"{session['total']} B",
        f"full repaint: {session_full} B ({all_frames} frames + set-up and exit)",
        ratio(session["total"], session_full))

    print(f"measuring: {args.runs} starts …", file=sys.stderr)
    start_times = measure_start(program, args.runs)
    print(f"measuring: menu moves and {args.idle:.0f} s of waiting …", file=sys.stderr)
    menu = measure_menu(program, 2 * args.runs, args.idle)
    print("measuring: results pages …", file=sys.stderr)
    pages = measure_paging(program, 2 * args.runs - 1)

    idle_cpu = menu["idle_ticks"] / menu["hz"]
    idle = f"{100 * idle_cpu / menu['idle_s']:.1f} % ({menu['idle_ticks']} ticks of 1/{menu['hz']} s in {menu['idle_s']:.1f} s)"
    beside = []
    if menu["idle_ns"] is not None:
        beside.append(f"scheduler: {menu['idle_ns'] / 1e6:.3f} ms on a CPU")
    if menu["idle_wakeups"] is not None:
        beside.append(f"{menu['idle_wakeups']} wake-ups")
    beside.append(f"{menu['idle_bytes']} B written")
    rows.insert(0, ("idle CPU, waiting in the main menu (user + sys)", idle, ", ".join(beside), ""))
    row("time: start to the first complete screen", spread(start_times))
    row("time: Down/Up in the main menu to the end of the answer", spread(menu["moves"]))
    row("time: PgDn in the results to the end of the answer", spread(pages))
    row("time: Enter in the menu to the source form's last animation frame",
        ms(session["times"][STEP_SOURCE_FORM]), "one run; the opening is paced on purpose")
    if dialog:
        row("time: Down in dialog --menu to the end of the answer", ms(dl["down_s"]), "one key")
    row("peak resident memory (VmHWM, before exit)", f"{session['peak_kb']} kB")

    bench = os.path.join(build, "bench", "results_bench")
    if os.access(bench, os.X_OK):
        print("measuring: results_bench …", file=sys.stderr)
        micro, lib_type = measure_results_bench(bench)
        row("results step: solve 12 load factors, format 4 pages (results_bench)", f"{micro:.1f} µs",
            "median of 10 repetitions"
            + (f" (the benchmark library itself reports a {lib_type} build)" if lib_type else ""))
    else:
        notes.append("results_bench left out: Google Benchmark was not found at build time "
                     "(apt-get install libbenchmark-dev, then configure again)")

    soak = os.path.join(build, "tests", "shell_tests")
    if os.access(soak, os.X_OK):
        print(f"measuring: soak of {args.soak_keys} keys …", file=sys.stderr)
        took, delivered = measure_soak(soak, args.soak_keys)
        rate = f", {delivered / took / 1000:.0f} k keys/s" if delivered else ""
        row(f"soak: {args.soak_keys} random keys through the headless program", f"{took:.2f} s",
            f"{delivered} keys delivered{rate}" if delivered else "")
    else:
        notes.append("soak left out: the tests were not built (THREEPHASE_TESTS=OFF)")

    widths = [max(len(r[i]) for r in rows + [("figure", "threephase", "beside", "ratio")])
              for i in range(4)]
    lines = ["| " + " | ".join(h.ljust(w) for h, w in zip(("figure", "threephase", "beside", "ratio"), widths)) + " |",
             "|" + "|".join("-" * (w + 2) for w in widths) + "|"]
    for r in rows:
        lines.append("| " + " | ".join(c.ljust(w) for c, w in zip(r, widths)) + " |")
    table = "\n".join(lines)
    print(table)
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
        table,
        "",
        "Ratios are threephase's bytes over those beside them. A full repaint is",
        "every distinct frame the program presented in that step painted by the",
        "same curses output on a terminal that holds nothing (bench/full_repaint).",
    ]
    record += [""] + [f"Note: {n}" for n in notes] if notes else []
    with open(os.path.join(BENCH_DIR, "RESULTS.md"), "w") as f:
        f.write("\n".join(record) + "\n")


if __name__ == "__main__":
    try:
        main()
    except BenchError as e:
        sys.exit(f"bench/run.py: {e}")
