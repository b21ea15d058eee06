"""Runs a program on a plain pseudo-terminal, without tmux in between.

What the program writes is kept byte for byte and, when pyte is there,
rendered by pyte, a terminal emulator that shares no code with tmux; the
rendered screen comes back as a testkit.screens.Screen, so that the same
golden comparisons apply. This is the suites' one driver of a plain pty, and its
pyte screen the one that erases as xterm does.
"""

import fcntl
import os
import select
import signal
import struct
import subprocess
import termios
import time

from keys import sequence
from looks import Cell
from testkit.screens import Screen

try:
    import pyte
except ImportError:  # Debian's python3-pyte; the tests that need it say so
    pyte = None

# pyte names colours as the ANSI order does.
PYTE_COLOURS = {"black": 0, "red": 1, "green": 2, "brown": 3, "blue": 4,
                "magenta": 5, "cyan": 6, "white": 7}

class Repeating:
    """REP (CSI n b), which xterm's terminfo entry offers: the character
    drawn last, n more times. pyte does not know it."""

    def draw(self, data):
        super().draw(data)
        if data:
            self.last_drawn = data[-1]

    def repeat_last(self, count=None, *args, **kwargs):
        last = getattr(self, "last_drawn", None)
        if last is not None:
            self.draw(last * max(count or 1, 1))


class RepeatingScreen(Repeating, pyte.Screen if pyte else object):
    """pyte's own screen, with REP."""


class RenderedScreen(Repeating, pyte.Screen if pyte else object):
    """pyte's screen, counting the sequences it had to skip: anything it
    does not know would make its picture untrustworthy."""

    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.skipped = 0

    def reset(self):
        super().reset()
        # pyte erases the display only in cells that were ever written, so
        # an erase in a colour (background colour erase, which xterm has)
        # would leave the others in the default colour: write each once.
        for y in range(self.lines):
            for x in range(self.columns):
                self.buffer[y][x] = self.default_char

    # Characters deleted or inserted within a line leave blanks in the
    # current colours, as with background colour erase; pyte leaves
    # default ones.
    def delete_characters(self, count=None):
        count = min(count or 1, self.columns - self.cursor.x)
        super().delete_characters(count)
        line = self.buffer[self.cursor.y]
        for x in range(self.columns - count, self.columns):
            line[x] = self.cursor.attrs

    def insert_characters(self, count=None):
        count = min(count or 1, self.columns - self.cursor.x)
        super().insert_characters(count)
        line = self.buffer[self.cursor.y]
        for x in range(self.cursor.x, self.cursor.x + count):
            line[x] = self.cursor.attrs

    def debug(self, *args, **kwargs):
        self.skipped += 1

    def no_change(self, *args, **kwargs):
        pass


if pyte:
    class RenderingStream(pyte.ByteStream):
        # Window operations (the title stack) and the keypad modes change
        # nothing on the screen; pyte does not know them.
        csi = {**pyte.ByteStream.csi, "t": "no_change", "b": "repeat_last"}
        escape = {**pyte.ByteStream.escape, "=": "no_change", ">": "no_change"}

    class RepeatingStream(pyte.ByteStream):
        """pyte's own stream, with REP."""
        csi = {**pyte.ByteStream.csi, "b": "repeat_last"}
else:
    RenderingStream = RepeatingStream = None


def screen_of(rendered, top=0, left=0, height=None, width=None, erased_unknown=False):
    """A part of a pyte screen (from 0-based top, left) as a testkit.screens.Screen.
    erased_unknown: for a plain pyte.Screen, which gives only the cells
    ever written a colour, blanks in the default colours are taken for
    cells erased in a colour it cannot tell (as tmux's are)."""
    height = rendered.lines - top if height is None else height
    width = rendered.columns - left if width is None else width
    rows = []
    for y in range(top, top + height):
        line = rendered.buffer[y]
        row = []
        for x in range(left, left + width):
            ch = line[x]
            if erased_unknown and ch.data in ("", " ") and ch.bg == "default":
                row.append(Cell(known=False))
                continue
            row.append(Cell(ch.data or " ", PYTE_COLOURS.get(ch.fg), PYTE_COLOURS.get(ch.bg),
                            bold=ch.bold, reverse=ch.reverse))
        rows.append(row)
    return Screen(rows)


class PtyProgram:
    def __init__(self, argv, term="xterm-256color", size=(80, 25), env=None, render=True,
                 controlling=True, ignored=(), output_suspended=False):
        """controlling: the pty becomes the program's controlling terminal;
        ignored: signals the program starts with ignored, as SIGHUP under
        nohup or SIGINT for a job a shell starts in the background;
        output_suspended: the program starts with output suspended (TCOOFF)."""
        self.term = term
        self.width, self.height = size
        self.master, slave = os.openpty()
        self._set_size(slave)
        self.modes_before = termios.tcgetattr(slave)
        if output_suspended:
            termios.tcflow(slave, termios.TCOOFF)
        full_env = {k: v for k, v in os.environ.items() if k not in ("LC_ALL", "TMUX")}
        full_env.update({"TERM": term, "LANG": "C"})
        full_env.update(env or {})

        def become_terminal_owner():
            # Session leader with the pty as controlling terminal, as a shell
            # would start it: resizes and job control reach the program.
            if controlling:
                fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            for sig in ignored:
                signal.signal(sig, signal.SIG_IGN)

        self.proc = subprocess.Popen(
            argv, stdin=slave, stdout=slave, stderr=subprocess.PIPE, env=full_env,
            start_new_session=True, preexec_fn=become_terminal_owner)
        os.close(slave)
        self.output = bytearray()
        self.screen = self.stream = None
        if render:
            if pyte is None:
                raise RuntimeError("pyte is missing (Debian package python3-pyte)")
            self.screen = RenderedScreen(self.width, self.height)
            self.stream = RenderingStream(self.screen)
        self._stderr = b""

    def _set_size(self, fd):
        fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", self.height, self.width, 0, 0))

    def resize(self, width, height, render=True):
        """render False: the pty alone; the rendering keeps its size."""
        self.width, self.height = width, height
        self._set_size(self.master)
        if self.screen is not None and render:
            self.screen.resize(height, width)

    def write(self, data: bytes):
        os.write(self.master, data)

    def press(self, *names):
        """Keys by the names of keys.py, as a terminal of this TERM sends them."""
        for name in names:
            self.write(sequence(name, self.term))

    def type(self, text):
        self.write(text.encode("utf-8"))

    def pump(self, timeout):
        """Reads what arrives within timeout seconds; True if anything did."""
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.master, 65536)
        except OSError:  # the program is gone and the pty closed
            time.sleep(timeout)
            return False
        if not data:
            return False
        self.output += data
        if self.stream is not None:
            self.stream.feed(data)
        return True

    def settle(self, quiet=0.25, timeout=10.0):
        """Reads until the program has written nothing for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        while self.pump(quiet):
            if time.monotonic() > deadline:
                raise AssertionError("the program never stopped writing")

    def wait_for(self, predicate, timeout=5.0, what="the expected screen"):
        deadline = time.monotonic() + timeout
        while not predicate(self.rendered()):
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {what}; screen:\n{self.rendered()}")
            self.pump(0.05)
        self.settle()
        return self.rendered()

    def capture(self):
        """The screen with what has arrived so far, as a tmux pane's capture."""
        self.pump(0)
        return self.rendered()

    def rendered(self):
        return screen_of(self.screen)

    def modes(self):
        """The terminal's modes now (the master sees the slave's)."""
        return termios.tcgetattr(self.master)

    def cursor_hidden(self):
        # pyte keeps private modes shifted by 5 bits; 25 is DECTCEM.
        return (25 << 5) not in self.screen.mode

    def kill(self, sig):
        self.proc.send_signal(sig)

    def wait(self, timeout=5.0):
        """The exit status, negative for death by a signal, as Popen has it."""
        deadline = time.monotonic() + timeout
        while self.proc.poll() is None:
            if time.monotonic() > deadline:
                raise AssertionError("the program did not end")
            self.pump(0.05)
        self.pump(0.05)
        self._stderr = self.proc.stderr.read()
        return self.proc.returncode

    def stderr(self):
        return self._stderr

    def hang_up(self):
        """Closes the master side, as a terminal window that is closed does."""
        os.close(self.master)
        self.master = None

    def close(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()
        self.proc.stderr.close()
        if self.master is not None:
            os.close(self.master)
            self.master = None  # closed once: the number may soon be another pty's
