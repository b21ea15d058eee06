"""Measures the program on a pseudo-terminal of 80 x 25:

- the time from start until the first full screen has been written,
- the bytes written for one key (Down in the main menu),
- the processor time used while it waits in the main menu.

    measure.py PROGRAM [--term TERM] [--idle SECONDS]

Not a test: it prints numbers for a person to read.
"""

import argparse
import fcntl
import os
import pty
import select
import struct
import termios
import time

parser = argparse.ArgumentParser()
parser.add_argument("program")
parser.add_argument("--term", default="xterm-256color")
parser.add_argument("--idle", type=float, default=10.0)
args = parser.parse_args()

QUIET = 0.3  # seconds without output that end a burst


def read_burst(fd, first_timeout=5.0):
    """Bytes until the output pauses; the time the last of them came."""
    data = b""
    last = None
    timeout = first_timeout
    while True:
        ready, _, _ = select.select([fd], [], [], timeout)
        if not ready:
            return data, last
        try:
            chunk = os.read(fd, 65536)
        except OSError:  # the program has ended and closed the terminal
            chunk = b""
        if not chunk:
            return data, last
        data += chunk
        last = time.monotonic()
        timeout = QUIET


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]), int(fields[12])


started = time.monotonic()
pid, fd = pty.fork()
if pid == 0:
    os.environ.update({"TERM": args.term, "LANG": "C"})
    os.environ.pop("LC_ALL", None)
    os.execv(args.program, [args.program])

fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
screen, done = read_burst(fd)
print(f"first screen: {len(screen)} bytes, written {1000 * (done - started):.1f} ms after start")

os.write(fd, b"\x1bOB")  # Down, as xterm sends it in application cursor mode
down, _ = read_burst(fd)
print(f"one Down key: {len(down)} bytes: {down!r}")

hz = os.sysconf("SC_CLK_TCK")
user0, sys0 = cpu_ticks(pid)
time.sleep(args.idle)
user1, sys1 = cpu_ticks(pid)
print(f"waiting {args.idle:.0f} s in the menu: user {(user1 - user0) / hz:.2f} s, "
      f"system {(sys1 - sys0) / hz:.2f} s (clock ticks of 1/{hz} s)")

os.write(fd, b"\x1b[21~")  # F10
read_burst(fd)
_, status = os.waitpid(pid, 0)
print(f"exit status {os.waitstatus_to_exitcode(status)}")
