"""The program interrupted where a student may interrupt it: signals in the
middle of a form, of the results and of an opening animation; Ctrl-Z and
fg inside a form; the terminal shrunk and grown again while a number is
half typed. The terminal must come back as it was, and the program must
go on exactly where it stood."""

import os
import signal
import time
import unittest

from harness import CREDIT_LINE, Pane, golden_differences, golden, screen_differences
from ptyterm import PtyProgram, pyte

PROGRAM = os.environ.get("THREEPHASE_PROGRAM", "")

ENDING = [signal.SIGTERM, signal.SIGHUP, signal.SIGINT]
CRASHING = [signal.SIGSEGV, signal.SIGABRT, signal.SIGBUS]

# Top-left corners of the source form's opening frames before the last,
# which stands at row 7, column 7.
OPENING_CORNERS = [(12, 36), (11, 32), (10, 28), (9, 24), (8, 20), (7, 16), (7, 12), (7, 8)]




class InterruptTest(unittest.TestCase):
    def open_pane(self, term="tmux-256color"):
        pane = Pane()
        self.addCleanup(pane.close)
        pane.start([PROGRAM], term=term)
        return pane

    def shows(self, pane, name):
        menu = golden(name)
        return pane.wait_for(lambda s: not golden_differences(s, menu, all_known=True), what=name)

    def assert_restored(self, pane):
        self.assertEqual(pane.stty_after(), pane.stty_before())
        flags = pane.tmux("display", "-p", "-t", "e2e",
                          "#{alternate_on} #{cursor_flag} #{keypad_cursor_flag}").stdout.split()
        self.assertEqual(flags, ["0", "1", "0"], "alternate screen, cursor shown, cursor keys mode")
        screen = pane.capture()
        self.assertFalse(any(c.bg == 4 for row in screen.rows for c in row),
                         f"the program's screen is left behind:\n{screen}")


class Signals(InterruptTest):
    def in_a_form(self):
        pane = self.open_pane()
        self.shows(pane, "shell_main_menu")
        pane.keys("Enter")
        pane.literal("22")
        pane.wait_for(lambda s: s.text(15, 20, 3) == "22▄", what="a number half typed")
        return pane

    def in_the_results(self):
        pane = self.open_pane()
        self.shows(pane, "shell_main_menu")
        pane.keys("Enter")
        for v in ["100", "1", "1", "2", "1"]:
            pane.literal(v)
            pane.keys("Enter")
        pane.keys("Enter")  # accept
        self.shows(pane, "shell_main_menu")
        pane.keys("Down", "Enter")
        pane.literal("10")
        pane.keys("Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Up", "Enter")
        self.shows(pane, "shell_main_menu")
        pane.keys("Down", "Down", "Enter")
        self.shows(pane, "results_phase_a")
        return pane

    def in_an_opening(self):
        """Enter on menu entry 1, caught while the form's frame still grows."""
        for _ in range(10):
            pane = self.open_pane()
            self.shows(pane, "shell_main_menu")
            pane.keys("Enter")
            deadline = time.monotonic() + 2
            while time.monotonic() < deadline:
                screen = pane.capture()
                if screen.cell(7, 7).ch == "╔":
                    break  # too late: the window is whole
                if any(screen.cell(r, c).ch == "╔" for r, c in OPENING_CORNERS):
                    return pane
        self.fail("never caught the form while it opened")

    def check_signals(self, reach):
        for sig in ENDING + CRASHING:
            with self.subTest(signal=sig.name):
                pane = reach()
                os.kill(pane.pid(), sig)
                # Ended by the signal itself after a crash, by 128 + it
                # otherwise; the shell reports both as 128 + the signal.
                self.assertEqual(pane.exit_status(), 128 + sig)
                self.assert_restored(pane)
                if sig in ENDING:
                    self.assertEqual(pane.stderr(), "")

    def test_in_a_form(self):
        self.check_signals(self.in_a_form)

    def test_in_the_results(self):
        self.check_signals(self.in_the_results)

    def test_in_an_opening_animation(self):
        self.check_signals(self.in_an_opening)


@unittest.skipIf(pyte is None, "pyte is missing (Debian package python3-pyte)")
class DeathBySignal(unittest.TestCase):
    def test_a_crash_dies_by_its_signal_an_ending_signal_exits(self):
        # On a plain pty the parent sees how the program ended, which a
        # shell's status of 128 + n does not tell.
        for sig in ENDING + CRASHING:
            with self.subTest(signal=sig.name):
                p = PtyProgram([PROGRAM], term="xterm-256color")
                self.addCleanup(p.close)
                p.settle()
                p.write(b"\r")
                p.write(b"22")
                p.wait_for(lambda s: s.text(15, 20, 3) == "22▄", what="a number half typed")
                self.assertNotEqual(p.modes(), p.modes_before)
                self.assertTrue(p.cursor_hidden())
                p.kill(sig)
                status = p.wait()
                self.assertEqual(status, -sig if sig in CRASHING else 128 + sig)
                self.assertEqual(p.modes(), p.modes_before)
                self.assertFalse(p.cursor_hidden())


class SuspendInAForm(InterruptTest):
    def test_ctrl_z_and_fg_give_back_the_same_screen_and_cell(self):
        pane = Pane()
        self.addCleanup(pane.close)
        pane.start_interactive_shell("tmux-256color")
        pane.literal(f"stty -g > {pane.dir}/before; {PROGRAM}\n")
        self.shows(pane, "shell_main_menu")
        pane.keys("Enter")
        pane.literal("22")
        before = pane.wait_for(lambda s: s.text(15, 20, 3) == "22▄", what="a number half typed")

        pane.keys("C-z")
        screen = pane.wait_for(lambda s: "Stopped" in str(s), what="the stopped job")
        self.assertFalse(any(c.bg == 4 for row in screen.rows for c in row))
        pane.literal(f"stty -g > {pane.dir}/during; fg\n")
        pane.wait_for(lambda s: not screen_differences(s, before), what="the same screen")
        with open(f"{pane.dir}/before") as b, open(f"{pane.dir}/during") as d:
            self.assertEqual(d.read(), b.read())

        pane.literal("0")  # the same cell takes the next digit
        pane.keys("Enter")
        screen = pane.wait_for(lambda s: s.text(15, 30, 2) == "▄ ", what="the next cell")
        self.assertEqual(screen.text(15, 20, 4), "220 ")
        pane.keys("F10")
        pane.wait_for(lambda s: CREDIT_LINE in s.lines(), what="the credit line")
        pane.literal("echo EXIT:$?\n")
        pane.wait_for(lambda s: "EXIT:0" in s.lines(), what="the exit status")


class ResizeInAForm(InterruptTest):
    def test_shrinking_keeps_the_form_and_growing_gives_it_back(self):
        pane = self.open_pane()
        self.shows(pane, "shell_main_menu")
        pane.keys("Enter")
        pane.literal("22")
        before = pane.wait_for(lambda s: s.text(15, 20, 3) == "22▄", what="a number half typed")

        for width, height in [(79, 25), (80, 24), (60, 20)]:
            with self.subTest(size=f"{width}x{height}"):
                pane.resize(width, height)
                screen = pane.wait_for(lambda s: f"{width}×{height}" in str(s),
                                       what="the size message")
                self.assertIn("80×25", str(screen))
                pane.literal("5")  # no key but F10 reaches the program now
                time.sleep(0.2)
                pane.resize(80, 25)
                pane.wait_for(lambda s: not screen_differences(s, before),
                              what="the form as it was")
        pane.literal("0")
        pane.keys("Enter")
        screen = pane.wait_for(lambda s: s.text(15, 30, 2) == "▄ ", what="the next cell")
        self.assertEqual(screen.text(15, 20, 4), "220 ")
        pane.keys("F10")
        self.assertEqual(pane.exit_status(), 0)
        self.assert_restored(pane)


if __name__ == "__main__":
    unittest.main()
