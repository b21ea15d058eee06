"""The program interrupted where a student may interrupt it: signals in the
middle of a form, of the results and of an opening animation; Ctrl-Z and
fg inside a form; the terminal shrunk and grown again while a number is
half typed. The terminal must come back as it was, and the program must
go on exactly where it stood."""

import os
import signal
import time
import unittest

from base import EndToEndTest
from looks import screen_differences
from ptyterm import pyte

ENDING = [signal.SIGTERM, signal.SIGHUP, signal.SIGINT]
CRASHING = [signal.SIGSEGV, signal.SIGABRT, signal.SIGBUS]

# Top-left corners of the source form's opening frames before the last,
# which stands at row 7, column 7.
OPENING_CORNERS = [(12, 36), (11, 32), (10, 28), (9, 24), (8, 20), (7, 16), (7, 12), (7, 8)]




class InterruptTest(EndToEndTest):
    def open_pane(self, term="tmux-256color"):
        return super().open_pane(term=term)

    def shows(self, pane, name):
        return self.assert_shows(pane, name, all_known=True)

    def half_type_a_number(self, terminal):
        """From the main menu into the source form, and 22 typed into its
        first cell; returns that screen."""
        terminal.press("Enter")
        terminal.type("22")
        return terminal.wait_for(lambda s: s.text(15, 20, 3) == "22▄", what="a number half typed")


class Signals(InterruptTest):
    # Each test sends eight signals in turn.
    CTEST_PER_TEST = True

    def in_a_form(self):
        pane = self.open_pane()
        self.shows(pane, "shell_main_menu")
        self.half_type_a_number(pane)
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
class DeathBySignal(InterruptTest):
    def test_a_crash_dies_by_its_signal_an_ending_signal_exits(self):
        # On a plain pty the parent sees how the program ended, which a
        # shell's status of 128 + n does not tell.
        for sig in ENDING + CRASHING:
            with self.subTest(signal=sig.name):
                p = self.start_pty(term="xterm-256color")
                p.settle()
                self.half_type_a_number(p)
                self.assertNotEqual(p.modes(), p.modes_before)
                self.assertTrue(p.cursor_hidden())
                p.kill(sig)
                status = p.wait()
                self.assertEqual(status, -sig if sig in CRASHING else 128 + sig)
                self.assertEqual(p.modes(), p.modes_before)
                self.assertFalse(p.cursor_hidden())


    def test_a_signal_ignored_by_whoever_started_it_stays_ignored(self):
        # Sent by the terminal for a key, or by kill; the program goes on
        # where it stood and ends as F10 ends it.
        cases = [
            ("Ctrl-C", signal.SIGINT, lambda p: p.write(b"\x03")),
            ("Ctrl-\\", signal.SIGQUIT, lambda p: p.write(b"\x1c")),
            ("kill -INT", signal.SIGINT, lambda p: p.kill(signal.SIGINT)),
            ("kill -TERM", signal.SIGTERM, lambda p: p.kill(signal.SIGTERM)),
            ("kill -HUP", signal.SIGHUP, lambda p: p.kill(signal.SIGHUP)),
        ]
        for name, sig, send in cases:
            with self.subTest(name):
                p = self.start_pty(term="xterm-256color", ignored=[sig])
                p.settle()
                self.half_type_a_number(p)
                send(p)
                p.type("0")
                p.wait_for(lambda s: p.proc.poll() is not None or s.text(15, 20, 4) == "220▄",
                           what="the next digit after the signal")
                self.assertIsNone(p.proc.poll(), f"ended by {name} with {p.proc.returncode}")
                p.press("F10")
                self.assertEqual(p.wait(), 0)
                self.assertEqual(p.modes(), p.modes_before)
                self.assertEqual(p.stderr(), b"")

    def test_without_an_alternate_screen_the_shell_goes_on_below_the_screen(self):
        # The Linux console has no alternate screen to leave: the program's
        # screen stays, and the shell's prompt must come after it rather
        # than over the form, as after Ctrl-Z.
        for sig in ENDING:
            with self.subTest(signal=sig.name):
                p = self.start_pty(term="linux")
                p.settle()
                self.half_type_a_number(p)
                p.kill(sig)
                self.assertEqual(p.wait(), 128 + sig)
                self.assertEqual((p.screen.cursor.y, p.screen.cursor.x), (24, 0))
                self.assertEqual(p.screen.display[14][19:22], "22▄")


class SuspendInAForm(InterruptTest):
    def test_ctrl_z_and_fg_give_back_the_same_screen_and_cell(self):
        pane = self.start_from_shell("tmux-256color")
        self.shows(pane, "shell_main_menu")
        before = self.half_type_a_number(pane)

        self.suspend_and_resume(pane, lambda s: not screen_differences(s, before),
                                what="the same screen")

        pane.literal("0")  # the same cell takes the next digit
        pane.keys("Enter")
        screen = pane.wait_for(lambda s: s.text(15, 30, 2) == "▄ ", what="the next cell")
        self.assertEqual(screen.text(15, 20, 4), "220 ")
        self.leave_to_shell(pane)


class ResizeInAForm(InterruptTest):
    def test_shrinking_keeps_the_form_and_growing_gives_it_back(self):
        pane = self.open_pane()
        self.shows(pane, "shell_main_menu")
        before = self.half_type_a_number(pane)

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
        status, _ = self.wait_until_exited(pane)
        self.assertEqual(status, 0)


if __name__ == "__main__":
    unittest.main()
