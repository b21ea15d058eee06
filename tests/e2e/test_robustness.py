"""The program against a terminal that misbehaves and text that attacks:
a terminal closed without a SIGHUP reaching the program, Ctrl-S, a reader
that never reads, sizes beyond what curses can hold, and escape sequences
in TERM and on the command line of both programs. On a plain pty, where
nothing in between can hide what the program does; Ctrl-Z and fg in tmux,
which has the shell's job control."""

import os
import random
import signal
import subprocess
import sys
import termios
import time
import unittest

from base import EndToEndTest
from keys import sequence
from looks import golden_differences
from ptyterm import RepeatingScreen, RepeatingStream, pyte, screen_of
from testkit.programs import PROGRAM, REPORT
from testkit.screens import golden

F10, DOWN = (sequence(name, "xterm-256color") for name in ("F10", "Down"))
CTRL_S, CTRL_Q = b"\x13", b"\x11"
MENU_LOOK = dict(colours=16, fold_bright=True, check_bold=False, check_dim=False)


def wait_exit(proc, timeout):
    """The exit status once the process ends; fails after timeout seconds."""
    start = time.monotonic()
    while proc.poll() is None:
        if time.monotonic() - start > timeout:
            raise AssertionError(f"still running after {timeout} s")
        time.sleep(0.005)
    return proc.returncode


@unittest.skipIf(pyte is None, "pyte is missing (Debian package python3-pyte)")
class PtyTest(EndToEndTest):
    def start(self, **kwargs):
        return self.start_pty(**kwargs)

    def shows_menu(self, p):
        return self.assert_shows(p, "shell_main_menu", **MENU_LOOK)


class HangUp(PtyTest):
    def test_a_closed_terminal_ends_the_program_at_once_without_a_sighup(self):
        cases = [
            ("SIGHUP ignored", dict(ignored=[signal.SIGHUP])),
            ("not its controlling terminal", dict(controlling=False)),
        ]
        for name, kwargs in cases:
            with self.subTest(name):
                p = self.start(**kwargs)
                self.shows_menu(p)
                pid = p.proc.pid
                with open(f"/proc/{pid}/schedstat") as f:
                    before_ns = int(f.read().split()[0])
                p.hang_up()
                start = time.monotonic()
                while True:
                    done, status, usage = os.wait4(pid, os.WNOHANG)
                    if done:
                        break
                    self.assertLess(time.monotonic() - start, 1.0,
                                    "still running a second after the hang-up")
                    time.sleep(0.005)
                elapsed = time.monotonic() - start
                p.proc.returncode = os.waitstatus_to_exitcode(status)
                self.assertEqual(p.proc.returncode, 128 + signal.SIGHUP)
                used_ms = (usage.ru_utime + usage.ru_stime) * 1000 - before_ns / 1e6
                print(f"\n{name}: exit {p.proc.returncode} {elapsed * 1000:.1f} ms after the "
                      f"hang-up, {used_ms:.2f} ms of processor time", file=sys.stderr)
                # A program that spins would use nearly all of the time it takes.
                self.assertLess(used_ms, 20)


class FlowControl(PtyTest):
    CTEST_PER_TEST = True  # the start-up runs take a while

    def test_ctrl_s_freezes_nothing_and_f10_leaves_at_once(self):
        p = self.start()
        self.shows_menu(p)
        during = p.modes()
        self.assertEqual(during[0] & (termios.IXON | termios.IXOFF), 0, "flow control is off")
        p.write(CTRL_S)
        p.write(DOWN)
        # The highlight bar (black on light grey) moves on to entry 2.
        p.wait_for(lambda s: (s.cell(12, 20).fg, s.cell(12, 20).bg) == (0, 7),
                   what="the bar moved after Ctrl-S")
        p.write(CTRL_Q)
        p.write(CTRL_S)
        p.write(F10)
        start = time.monotonic()
        self.assertEqual(p.wait(timeout=1.0), 0)
        self.assertLess(time.monotonic() - start, 1.0)
        self.assertEqual(p.modes(), p.modes_before, "flow control is back as it was")

    def test_output_suspended_at_the_start_is_resumed(self):
        # As after a Ctrl-S the terminal took for flow control before the
        # program turned it off; TCOOFF suspends output the same way, and
        # at once.
        p = self.start(output_suspended=True)
        self.shows_menu(p)
        p.write(F10)
        self.assertEqual(p.wait(), 0)

    def test_typing_with_ctrl_s_while_the_program_starts_freezes_nothing(self):
        rng = random.Random(9)
        typed = b"abcxyz0123456789 " + CTRL_S * 4
        frozen = []
        for run in range(40):
            p = self.start(render=False)
            start = time.monotonic()
            while time.monotonic() - start < 0.15:
                p.write(bytes(rng.choice(typed) for _ in range(rng.randint(1, 8))))
                p.pump(0.002)
            # The first frame holds the title line; a program blocked in its
            # first write never sends it.
            deadline = time.monotonic() + 5
            while "ПОМОЩЬ".encode() not in p.output and time.monotonic() < deadline:
                p.pump(0.05)
            if "ПОМОЩЬ".encode() not in p.output:
                frozen.append(run)
            p.close()
        self.assertEqual(frozen, [], "runs that froze at the start")

    def test_flow_control_stays_off_after_ctrl_z_and_fg(self):
        pane = self.start_from_shell("xterm-256color")
        self.assert_shows(pane, "shell_main_menu")
        self.suspend_and_resume(pane, lambda s: s.text(1, 1, 13) == "  F1-ПОМОЩЬ  ",
                                what="the menu after fg")
        self.assert_shows(pane, "shell_main_menu")
        pane.keys("C-s", "Down")
        pane.wait_for(lambda s: (s.cell(12, 20).fg, s.cell(12, 20).bg) == (0, 7),
                      what="the bar moved after Ctrl-S")
        self.leave_to_shell(pane)


class StalledReader(PtyTest):
    def fill_the_pty(self, p):
        """Makes the program repaint until its writes stop getting anywhere:
        it is then stuck in a write until somebody reads."""
        def written():
            with open(f"/proc/{p.proc.pid}/io") as f:
                return next(int(l.split()[1]) for l in f if l.startswith("wchar:"))
        last, same = -1, 0
        for i in range(400):
            p.resize(100 + i % 2, 30)  # each resize repaints the whole screen
            time.sleep(0.03)
            now = written()
            same = same + 1 if now == last else 0
            if same == 3:
                return
            last = now
        self.fail("the program never stopped writing")

    def test_an_ending_signal_exits_within_a_second_though_nobody_reads(self):
        for sig in [signal.SIGTERM, signal.SIGINT, signal.SIGHUP]:
            with self.subTest(signal=sig.name):
                p = self.start(render=False)
                self.fill_the_pty(p)
                p.kill(sig)
                status = wait_exit(p.proc, 1.0)
                self.assertEqual(status, 128 + sig)
                self.assertEqual(p.modes(), p.modes_before)


class HugeSizes(PtyTest):
    def assert_centred(self, output, width, height):
        """The menu screen whole in what `output` draws on a terminal of
        that size, centred where curses can reach, and nothing else."""
        big = RepeatingScreen(width, height)
        RepeatingStream(big).feed(bytes(output))
        lines = big.display
        rows = [r for r, line in enumerate(lines) if "F1-ПОМОЩЬ" in line]
        self.assertEqual(len(rows), 1, "the title line once")
        top = rows[0]
        left = lines[top].index("  F1-ПОМОЩЬ")
        self.assertLessEqual(top + 25, height)
        self.assertLessEqual(left + 80, width)
        if height < 100:
            self.assertEqual(top, (height - 25) // 2, "centred in the rows there are")
        if width < 100:
            self.assertEqual(left, (width - 80) // 2, "centred in the columns there are")
        shown = screen_of(big, top, left, 25, 80, erased_unknown=True)
        self.assertEqual(golden_differences(shown, golden("shell_main_menu"), **MENU_LOOK), [])
        outside = [(r, line.strip()) for r, line in enumerate(lines)
                   if (line if not top <= r < top + 25
                       else line[:left] + line[left + 80:]).strip()]
        self.assertEqual(outside, [], "nothing drawn outside the screen")

    def test_sizes_beyond_sixteen_bits_then_back(self):
        p = self.start()
        self.shows_menu(p)
        for width, height in [(40000, 30), (80, 40000)]:
            with self.subTest(size=f"{width}x{height}"):
                mark = len(p.output)
                p.resize(width, height, render=False)
                p.settle()
                self.assertIsNone(p.proc.poll(), "the program ended")
                self.assert_centred(p.output[mark:], width, height)
                p.resize(80, 25)
                self.shows_menu(p)
        p.write(F10)
        self.assertEqual(p.wait(), 0)

    def test_a_terminal_that_tells_no_size(self):
        # Curses takes terminfo's 80x24 then, which is not the terminal's size.
        p = self.start(size=(0, 0), render=False)
        p.settle()
        shown = RepeatingScreen(80, 24)
        RepeatingStream(shown).feed(bytes(p.output))
        text = " ".join(line.strip() for line in shown.display if line.strip())
        self.assertEqual(text, "Нужно окно терминала не меньше 80×25, размер окна неизвестен. F10 - выход.")
        p.write(F10)
        self.assertEqual(p.wait(), 0)

    def test_started_on_a_huge_terminal(self):
        # The largest a pty can be is too large to render here: alive is enough.
        for width, height, look in [(40000, 30, True), (80, 40000, True), (65535, 65535, False)]:
            with self.subTest(size=f"{width}x{height}"):
                p = self.start(size=(width, height), render=False)
                p.settle()
                self.assertIsNone(p.proc.poll(), "the program ended")
                if look:
                    self.assert_centred(p.output, width, height)
                p.write(F10)
                self.assertEqual(p.wait(), 0)


class Messages(EndToEndTest):
    """Text from outside comes back escaped, whichever program shows it."""

    HOSTILE = b"\x1b]0;owned\x07\x9b2J\xff"
    ESCAPED = b"\\e]0;owned\\x07\\x9b2J\\xff"

    def assert_clean(self, stderr):
        self.assertFalse(any(b < 0x20 and b != 0x0A or b == 0x7F for b in stderr), stderr)
        stderr.decode("utf-8")  # nothing broken

    def test_terminal_types_that_are_no_name(self):
        cases = [
            ("escape sequences", "\x1b]0;owned\x07xterm",
             b'threephase: unknown terminal type "\\e]0;owned\\x07xterm"\n'),
            ("invalid UTF-8", os.fsdecode(b"xterm\xff"),
             b'threephase: unknown terminal type "xterm\\xff"\n'),
            ("Cyrillic", "терминал", 'threephase: unknown terminal type "терминал"\n'.encode()),
            ("300 bytes", "x" * 300, b"threephase: TERM is too long to be a terminal type (300 bytes)\n"),
            ("100 kB", "\x1b" * 100000,
             b"threephase: TERM is too long to be a terminal type (100000 bytes)\n"),
        ]
        for name, term, message in cases:
            with self.subTest(name):
                p = self.start_pty(term=term, render=False)
                self.assertEqual(p.wait(), 1)
                self.assertEqual(p.stderr(), message)
                self.assertEqual(p.modes(), p.modes_before)

    def run_program(self, args):
        return subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, timeout=10)

    def test_arguments_with_escape_bytes(self):
        cases = [
            ("threephase", [PROGRAM, self.HOSTILE],
             b'threephase: unknown argument "' + self.ESCAPED + b'"\n'),
            ("threephase after a good one", [PROGRAM, "--version", b"a\x1b[2Jb"],
             b'threephase: unexpected argument "a\\e[2Jb"\n'),
            ("threephase, Cyrillic", [PROGRAM, "данные.txt"],
             'threephase: unknown argument "данные.txt"\n'.encode()),
            ("threephase-report", [REPORT, self.HOSTILE],
             b"threephase-report: unknown argument '" + self.ESCAPED + b"'\n"),
            ("threephase-report, a value", [REPORT, "--emf", b"1\x1b[31m"],
             b"threephase-report: --emf E: '1\\e[31m' is not a number\n"),
        ]
        for name, args, first_line in cases:
            with self.subTest(name):
                result = self.run_program(args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.split(b"\n")[0] + b"\n", first_line)
                self.assert_clean(result.stderr)


if __name__ == "__main__":
    unittest.main()
