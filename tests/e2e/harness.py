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

from keys import tmux_name
from looks import Cell
from testkit.screens import Screen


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

    def press(self, *names):
        """Keys by the names of keys.py, as tmux sends them."""
        self.keys(*(tmux_name(name) for name in names))

    def type(self, text):
        self.literal(text)

    def resize(self, width, height):
        self.width, self.height = width, height
        self.tmux("resize-window", "-t", "e2e", "-x", str(width), "-y", str(height))

    # -- output -----------------------------------------------------------

    def display(self, template):
        """A tmux format of the pane: "#{cursor_flag}" and the like."""
        return self.tmux("display", "-p", "-t", "e2e", template).stdout.strip()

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
