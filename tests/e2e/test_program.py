"""The built program in a real terminal emulator (tmux): its screens,
colours and keys, the way out and what it leaves behind, terminal sizes,
signals, suspending, and running without a terminal."""

import os
import signal
import subprocess
import time
import unittest

from base import EndToEndTest
from looks import golden_differences, screen_differences
from testkit.programs import PROGRAM
from testkit.screens import CREDIT_LINE, golden

BAR = (0, 7)  # (fg, bg) in terminal colours: black on light grey
MENU = (15, 5)  # white on magenta


def menu_bar_row(screen, top=1, left=1):
    """The row of the main menu (10 to 15) that holds the highlight bar:
    its ground, since the cell looked at is a blank."""
    rows = [r for r in range(11, 15) if screen.cell(top + r - 1, left + 19).bg == BAR[1]]
    return rows[0] if len(rows) == 1 else None


class MainMenu(EndToEndTest):
    def test_menu_moves_about_opens_and_f10_leaves_cleanly(self):
        pane = self.open_pane()
        self.assert_shows(pane, "shell_main_menu")
        cursor = pane.display("#{cursor_flag}")
        self.assertEqual(cursor, "0", "the cursor stays hidden")
        pane.keys("Down")
        screen = pane.wait_for(lambda s: menu_bar_row(s) == 12)
        self.assertEqual(screen.cell(11, 20).bg, MENU[1])
        self.assertEqual((screen.cell(11, 24).fg, screen.cell(11, 24).bg), MENU)
        pane.keys("Up")
        self.assert_shows(pane, "shell_main_menu")

        pane.keys("F5")
        self.assert_shows(pane, "about_over_main_menu")
        pane.keys("x")
        self.assert_shows(pane, "shell_main_menu")
        pane.keys("F1")
        self.assert_shows(pane, "help_menu_over_main_menu")
        pane.keys("Enter")
        self.assert_shows(pane, "shell_main_menu")

        pane.keys("F10")
        status, screen = self.wait_until_exited(pane)
        self.assertEqual(status, 0)
        self.assertIn(CREDIT_LINE, screen.lines())
        self.assertEqual(pane.stderr(), "")

    def test_every_cell_of_the_menu_and_the_about_window_in_sixteen_colours(self):
        pane = self.open_pane(term="tmux-256color")
        self.assert_shows(pane, "shell_main_menu", all_known=True)
        pane.keys("F5")
        self.assert_shows(pane, "about_over_main_menu", all_known=True)
        pane.keys("F5")
        self.assert_shows(pane, "shell_main_menu", all_known=True)

    def test_menu_entry_four_leaves_like_f10(self):
        pane = self.open_pane()
        self.assert_shows(pane, "shell_main_menu")
        pane.keys("Up", "Enter")  # the bar wraps round to entry 4
        status, screen = self.wait_until_exited(pane)
        self.assertEqual(status, 0)
        self.assertIn(CREDIT_LINE, screen.lines())

    def test_what_the_user_sees_after_the_exit(self):
        # Display memory at the end is the golden shell_exit screen; the
        # user sees something else: the alternate screen is left, the
        # shell's own output is back, and below it stand an empty line and
        # the credit line, in the terminal's own colours, then the prompt.
        for term in ["xterm-256color", "tmux-256color"]:
            with self.subTest(term=term):
                pane = self.open_shell(term)
                pane.literal(f"p='{PROGRAM}'; clear\n")
                pane.wait_for(lambda s: s.lines()[:2] == ["$", ""], what="a clear screen")
                pane.literal("echo before the program\n")
                pane.literal('"$p"\n')
                self.assert_shows(pane, "shell_main_menu")
                pane.keys("F10")
                want = ["$ echo before the program", "before the program", '$ "$p"', "",
                        CREDIT_LINE, "$"]
                screen = pane.wait_for(lambda s: s.lines()[:6] == want,
                                       what="the shell's output and the credit line")
                self.assertEqual(screen.lines()[6:], [""] * (screen.height - 6))
                for col in range(1, len(CREDIT_LINE) + 1):
                    cell = screen.cell(5, col)
                    self.assertEqual((cell.fg, cell.bg, cell.bold, cell.reverse),
                                     (None, None, False, False), f"column {col}")

    def test_escape_answers_at_once(self):
        pane = self.open_pane()
        self.assert_shows(pane, "shell_main_menu")
        pane.keys("F5")
        self.assert_shows(pane, "about_over_main_menu")
        sent = time.monotonic()
        pane.keys("Escape")
        menu = golden("shell_main_menu")
        while golden_differences(pane.capture(), menu):
            self.assertLess(time.monotonic() - sent, 0.5, "Esc took too long to arrive")
            time.sleep(0.01)

    def test_a_utf8_locale_draws_the_same(self):
        # The other tests run under LANG=C; the locale changes nothing drawn.
        pane = self.open_pane(lang="C.UTF-8")
        self.assert_shows(pane, "shell_main_menu")


class OtherTerminals(EndToEndTest):
    def test_screens_and_keys_under_eight_colour_terminal_types(self):
        # Bright colours turn bold; every key of the menu still arrives.
        for term in ["screen", "xterm", "linux"]:
            with self.subTest(term=term):
                pane = self.open_pane(term=term)
                self.assert_shows(pane, "shell_main_menu", colours=8, all_known=term == "screen")
                pane.keys("Down")
                pane.wait_for(lambda s: menu_bar_row(s) == 12)
                pane.keys("Right")  # moves on like Down
                pane.wait_for(lambda s: menu_bar_row(s) == 13)
                pane.keys("Left", "Up")
                self.assert_shows(pane, "shell_main_menu", colours=8)
                pane.keys("F5")
                self.assert_shows(pane, "about_over_main_menu", colours=8)
                pane.keys("F5")  # an ordinary key while the about window is open
                self.assert_shows(pane, "shell_main_menu", colours=8)
                pane.keys("F1")
                self.assert_shows(pane, "help_menu_over_main_menu", colours=8)
                pane.keys("Escape")
                self.assert_shows(pane, "shell_main_menu", colours=8)
                pane.keys("F10")
                status, _ = self.wait_until_exited(pane)
                self.assertEqual(status, 0)


def reversed_menu_rows(screen):
    """The rows of the main menu drawn in reverse video: the bar, without
    colour."""
    return [r for r in range(11, 15) if screen.cell(r, 20).reverse]


class NoColour(EndToEndTest):
    def test_no_color_draws_as_a_terminal_without_colour(self):
        pane = self.open_pane(extra_env={"NO_COLOR": "1"})
        screen = pane.wait_for(lambda s: reversed_menu_rows(s) == [11], what="the bar on entry 1")
        coloured = [(r, c) for r in range(1, 26) for c in range(1, 81)
                    if screen.cell(r, c).fg is not None or screen.cell(r, c).bg is not None]
        self.assertEqual(coloured, [], f"colours despite NO_COLOR:\n{screen}")
        # Exactly the screen of a terminal type that has no colour at all.
        plain = self.open_pane(term="vt100")
        plain_screen = plain.wait_for(lambda s: reversed_menu_rows(s) == [11], what="vt100's menu")
        self.assertEqual(screen_differences(screen, plain_screen), [])
        # The bar still stands out from the menu around it, and moves.
        pane.keys("Down")
        pane.wait_for(lambda s: reversed_menu_rows(s) == [12], what="the bar on entry 2")
        pane.keys("F10")
        status, _ = self.wait_until_exited(pane)
        self.assertEqual(status, 0)

    def test_an_empty_no_color_keeps_the_colours(self):
        pane = self.open_pane(extra_env={"NO_COLOR": ""})
        self.assert_shows(pane, "shell_main_menu")


class Output(EndToEndTest):
    def test_a_key_sends_only_what_changed(self):
        pane = self.open_pane()
        self.assert_shows(pane, "shell_main_menu")
        pane.record_output()
        pane.settle()
        before = pane.output_size()
        # A key the menu ignores changes nothing, so nothing may be sent:
        # reading keys must not repaint.
        pane.keys("z")
        time.sleep(0.3)
        self.assertEqual(pane.output_size() - before, 0)
        pane.keys("Down")
        pane.wait_for(lambda s: menu_bar_row(s) == 12)
        sent = pane.output_size() - before
        # Two rows of the bar change; a repaint of the screen is over 4 KB.
        self.assertGreater(sent, 0)
        self.assertLess(sent, 400)

    def test_missing_data_message_rings_the_bell(self):
        pane = self.open_pane()
        self.assert_shows(pane, "shell_main_menu")
        pane.record_output()
        pane.settle()
        pane.keys("Down", "Down", "Enter")  # results, before any data
        self.assert_shows(pane, "shell_data_incomplete")
        self.assertEqual(pane.output_bytes().count(b"\x07"), 1)

    def test_waiting_in_the_menu_takes_no_processor_time(self):
        pane = self.open_pane()
        self.assert_shows(pane, "shell_main_menu")
        pid = pane.pid()

        def ticks():
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return int(fields[11]) + int(fields[12])  # utime + stime

        start = ticks()
        time.sleep(2.0)
        # 2 ticks = 20 ms out of 2000 ms; a program that polls would use it all.
        self.assertLessEqual(ticks() - start, 2)


class TerminalSize(EndToEndTest):
    def test_larger_terminal_shows_the_screen_centred_on_black(self):
        pane = self.open_pane(100, 31, term="tmux-256color")
        screen = self.assert_shows(pane, "shell_main_menu", top=4, left=11, all_known=True)
        outside = [(r, c) for r in range(1, 32) for c in range(1, 101)
                   if not (4 <= r <= 28 and 11 <= c <= 90)
                   and (not screen.cell(r, c).known or screen.cell(r, c).bg != 0)]
        self.assertEqual(outside, [])

    def test_smaller_terminal_asks_for_room_and_f10_still_leaves(self):
        pane = self.open_pane(60, 20)
        screen = pane.wait_for(lambda s: "80×25" in str(s), what="the size message")
        self.assertIn("60×20", str(screen))
        self.assertFalse(any(c.bg == 4 for row in screen.rows for c in row))
        pane.keys("F5")  # no other key reaches the program now
        time.sleep(0.3)
        self.assertEqual(pane.settle(), screen)
        pane.keys("F10")
        status, after = self.wait_until_exited(pane)
        self.assertEqual(status, 0)
        self.assertIn(CREDIT_LINE[:60], str(after))

    def test_growing_and_shrinking_redraws_at_once(self):
        pane = self.open_pane(60, 20)
        pane.wait_for(lambda s: "80×25" in str(s), what="the size message")
        pane.keys("Down")  # dropped while the screen cannot be shown
        pane.resize(80, 25)
        self.assert_shows(pane, "shell_main_menu")
        pane.resize(79, 25)
        pane.wait_for(lambda s: "79×25" in str(s), what="the size message")
        pane.resize(90, 27)
        self.assert_shows(pane, "shell_main_menu", top=2, left=6)
        pane.keys("Down")
        pane.wait_for(lambda s: menu_bar_row(s, top=2, left=6) == 12)
        pane.resize(80, 25)
        screen = pane.wait_for(lambda s: menu_bar_row(s) == 12)
        self.assertEqual(screen.text(1, 1, 13), "  F1-ПОМОЩЬ  ")
        pane.keys("F10")
        status, _ = self.wait_until_exited(pane)
        self.assertEqual(status, 0)


class Restore(EndToEndTest):
    def test_ending_signals_restore_the_terminal_and_exit_with_128_plus_signal(self):
        for sig in [signal.SIGTERM, signal.SIGHUP, signal.SIGINT]:
            with self.subTest(signal=sig.name):
                pane = self.open_pane()
                self.assert_shows(pane, "shell_main_menu")
                os.kill(pane.pid(), sig)
                status, _ = self.wait_until_exited(pane)
                self.assertEqual(status, 128 + sig)
                self.assertEqual(pane.stderr(), "")

    def test_ctrl_c_from_the_keyboard(self):
        pane = self.open_pane()
        self.assert_shows(pane, "shell_main_menu")
        pane.keys("C-c")
        status, _ = self.wait_until_exited(pane)
        self.assertEqual(status, 128 + signal.SIGINT)

    def test_crash_signals_restore_the_terminal_then_end_the_program_by_the_signal(self):
        for sig in [signal.SIGSEGV, signal.SIGABRT]:
            with self.subTest(signal=sig.name):
                pane = self.open_pane()
                self.assert_shows(pane, "shell_main_menu")
                pid = pane.pid()
                os.kill(pid, sig)
                status, _ = self.wait_until_exited(pane)
                # The shell reports death by a signal as 128 + the signal.
                self.assertEqual(status, 128 + sig)


class WithoutTerminal(EndToEndTest):
    def test_no_terminal_at_all(self):
        result = subprocess.run([PROGRAM], stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=10)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr.count(b"\n"), 1)
        self.assertTrue(result.stderr.endswith(b"\n"))
        self.assertIn(b"terminal", result.stderr)

    def test_one_side_redirected_or_terminal_unknown(self):
        cases = [
            ("standard input from a file", {"stdin": "/dev/null"}),
            ("standard output to a file", {"stdout": "out.txt"}),
            ("unknown terminal type", {"term": "no-such-terminal"}),
            ("no terminal type", {"term": None}),
            ("a terminal that cannot place the cursor", {"term": "dumb"}),
        ]
        for name, kwargs in cases:
            with self.subTest(name):
                pane = self.open_pane(**kwargs)
                status = pane.exit_status()
                self.assertEqual(status, 1)
                error = pane.stderr()
                self.assertEqual(error.count("\n"), 1, error)
                self.assertTrue(error.startswith("threephase: "), error)
                if kwargs.get("term"):
                    self.assertIn(kwargs["term"], error)
                self.assertEqual(pane.stty_after(), pane.stty_before())
                # Nothing reached the terminal, nor the file standing in for it.
                self.assertEqual(str(pane.capture()).strip(), "")
                out = os.path.join(pane.dir, "out.txt")
                if os.path.exists(out):
                    self.assertEqual(os.path.getsize(out), 0)


class Suspend(EndToEndTest):
    def assert_shell_colours(self, screen):
        """The shell writes in its own colours, not in the program's last."""
        stopped = [row for row in screen.rows if "Stopped" in "".join(c.ch for c in row)][0]
        self.assertEqual({(c.fg, c.bg, c.bold) for c in stopped if c.ch != " "},
                         {(None, None, False)})

    def test_ctrl_z_without_an_alternate_screen(self):
        # The Linux console has none: the program's screen stays, the shell
        # goes on below it in its own colours, fg paints the screen again.
        pane = self.open_shell("linux")
        pane.literal(f"{PROGRAM}\n")
        self.assert_shows(pane, "shell_main_menu", colours=8)
        pane.raw(b"\x1a")
        screen = pane.wait_for(lambda s: "Stopped" in str(s), what="the stopped job")
        self.assert_shell_colours(screen)
        pane.literal("fg\n")
        self.assert_shows(pane, "shell_main_menu", colours=8)
        pane.raw(b"\x1b[21~")  # F10 as the Linux console sends it
        pane.wait_for(lambda s: CREDIT_LINE in s.lines(), what="the credit line")

    def test_ctrl_z_gives_the_shell_back_and_fg_redraws(self):
        pane = self.start_from_shell("xterm-256color")
        self.assert_shows(pane, "shell_main_menu")
        pane.keys("Down")
        pane.wait_for(lambda s: menu_bar_row(s) == 12)

        stopped, screen = self.suspend_and_resume(pane, lambda s: menu_bar_row(s) == 12,
                                                  what="the menu after fg")
        self.assertFalse(any(c.bg == 4 for row in stopped.rows for c in row))
        self.assert_shell_colours(stopped)
        self.assertEqual(screen.text(1, 1, 13), "  F1-ПОМОЩЬ  ")

        pane.keys("Up")  # keys work again
        self.assert_shows(pane, "shell_main_menu")
        self.leave_to_shell(pane)


if __name__ == "__main__":
    unittest.main()
