"""The bytes the program writes, checked by a second terminal emulator:
the program runs on a plain pseudo-terminal of 80x25, without tmux, and
pyte renders what it writes. The rendered screens are compared with the
golden display-memory fixtures, and random input must leave the program
running and its screen intact.

pyte shows a bright foreground (SGR 90-97) as the plain colour plus bold,
and keeps that bold until it is switched off, so under xterm-256color the
foregrounds are compared without their brightness and bold is not looked
at; under screen, which has 8 colours and shows bright ones bold, bold is
exact. pyte ignores dim, so dimmed grey is seen as grey.
"""

import random
import unittest

from base import EndToEndTest
from keys import sequence
from looks import screen_differences
from noise import piece_of_nothing
from ptyterm import RenderedScreen, RenderingStream, pyte, screen_of

# xterm's keys under either type: screen's entry names the same.
ENTER, ESC, F5, F10, DOWN, UP = (sequence(name, "xterm-256color")
                                 for name in ("Enter", "Esc", "F5", "F10", "Down", "Up"))

LOOKS = {
    "xterm-256color": dict(colours=16, fold_bright=True, check_bold=False, check_dim=False),
    "screen": dict(colours=8, check_dim=False),
}




@unittest.skipIf(pyte is None, "pyte is missing (Debian package python3-pyte)")
class PyteTest(EndToEndTest):
    def start(self, term):
        return self.start_pty(term=term)

    def assert_shows(self, program, name, term):
        screen = super().assert_shows(program, name, under=term, **LOOKS[term])
        self.assertEqual(program.screen.skipped, 0, "sequences pyte did not know")
        self.assertTrue(program.cursor_hidden())
        return screen

    def send(self, program, *keys):
        for key in keys:
            program.write(key)
            program.settle(0.05)


class ByteStream(PyteTest):
    def test_menu_about_and_a_form(self):
        for term in LOOKS:
            with self.subTest(term=term):
                p = self.start(term)
                self.assert_shows(p, "shell_main_menu", term)
                self.send(p, F5)
                self.assert_shows(p, "about_over_main_menu", term)
                self.send(p, ESC)
                self.assert_shows(p, "shell_main_menu", term)

                self.send(p, ENTER)
                for v in [b"220", b"0.5", b"1.2", b"3"]:
                    self.send(p, v, ENTER)
                self.send(p, b"4.5")
                self.assert_shows(p, "entry_source_form", term)
                self.send(p, ENTER)
                self.assert_shows(p, "entry_source_check", term)
                self.send(p, F10)
                self.assertEqual(p.wait(), 0)

    def test_worked_example_results(self):
        for term in LOOKS:
            with self.subTest(term=term):
                p = self.start(term)
                self.assert_shows(p, "shell_main_menu", term)
                self.send(p, ENTER)
                for v in [b"100", b"1", b"1", b"2", b"1"]:
                    self.send(p, v, ENTER)
                self.send(p, ENTER)  # accept
                self.assert_shows(p, "shell_main_menu", term)
                self.send(p, DOWN, ENTER, b"10", ENTER, ENTER, ENTER, ENTER, ENTER, ENTER)
                self.send(p, UP, ENTER)  # the load dialog opens on its second item
                self.assert_shows(p, "shell_main_menu", term)
                self.send(p, DOWN, DOWN, ENTER)
                self.assert_shows(p, "results_phase_a", term)
                self.send(p, DOWN, DOWN, DOWN)
                self.assert_shows(p, "results_neutral", term)
                self.send(p, F10)
                self.assertEqual(p.wait(), 0)


class Resets(PyteTest):
    TERM = "xterm-256color"

    def test_updates_leave_the_colours_set_and_the_exit_gives_them_back(self):
        p = self.start(self.TERM)
        self.assert_shows(p, "shell_main_menu", self.TERM)
        before = len(p.output)
        self.send(p, DOWN, UP, F5, ESC)
        self.assert_shows(p, "shell_main_menu", self.TERM)
        updates = bytes(p.output[before:])
        self.assertGreater(len(updates), 0)
        # Sixteen colours need no attribute, so nothing ever needs a reset.
        for reset in (b"\x1b[m", b"\x1b[0m", b"\x1b[39;49m", b"\x1b(B"):
            self.assertNotIn(reset, updates)
        self.send(p, F10)
        self.assertEqual(p.wait(), 0)
        attrs = p.screen.cursor.attrs
        self.assertEqual((attrs.fg, attrs.bg, attrs.bold, attrs.reverse),
                         ("default", "default", False, False))
        self.assertFalse(p.cursor_hidden())


class WrapsAtOnce(RenderedScreen if pyte else object):
    """pyte's screen, counting what would scroll a terminal without xenl:
    a character written into the bottom-right cell with auto-margins on."""

    def __init__(self, columns, lines):
        super().__init__(columns, lines)
        self.scrolls = 0

    def draw(self, data):
        for ch in data:
            at_end = (self.cursor.y, self.cursor.x) == (self.lines - 1, self.columns - 1)
            if at_end and pyte.modes.DECAWM in self.mode:
                self.scrolls += 1
            super().draw(ch)


class WrappingAtOnce(PyteTest):
    # Auto-margins that wrap as soon as the last column is written, with no
    # way to switch them off: the bottom-right cell is the one cell the
    # program cannot write without scrolling its whole screen.
    TERMS = ("ansi", "pcansi", "cygwin", "mach-color")

    def test_the_screen_never_scrolls(self):
        for term in self.TERMS:
            with self.subTest(term=term):
                p = self.start(term)
                EndToEndTest.assert_shows(self, p, "shell_main_menu", under=term, colours=8,
                                          check_dim=False, cells=lambda r, c: (r, c) != (25, 80))
                self.send(p, DOWN, DOWN, UP, UP)
                seen = WrapsAtOnce(80, 25)
                RenderingStream(seen).feed(bytes(p.output))
                self.assertEqual(seen.scrolls, 0, "the bottom-right cell was written")
                self.assertEqual(seen.skipped, 0, "sequences pyte did not know")
                self.assertEqual(screen_differences(screen_of(seen), p.rendered()), [])
                self.send(p, F10)
                self.assertEqual(p.wait(), 0)


class RandomInput(PyteTest):
    TERM = "xterm-256color"

    def test_garbage_in_a_cell_leaves_the_cell_and_the_screen_as_they_were(self):
        rng = random.Random(866)
        p = self.start(self.TERM)
        self.assert_shows(p, "shell_main_menu", self.TERM)
        self.send(p, ENTER, b"12")
        before = p.wait_for(lambda s: s.text(15, 20, 3) == "12▄", what="the typed number")
        for _ in range(60):
            p.write(b"".join(piece_of_nothing(rng)[0] for _ in range(rng.randrange(1, 12))))
            p.pump(0.01)
        p.write(b"q")  # whatever half a character was left is finished
        p.settle()
        self.assertIsNone(p.proc.poll(), "the program ended")
        self.assertEqual(screen_differences(p.rendered(), before), [])
        # The field goes on where it was.
        self.send(p, b"3", ENTER)
        screen = p.wait_for(lambda s: s.text(15, 30, 2) == "▄ ", what="the next cell")
        self.assertEqual(screen.text(15, 20, 4), "123 ")
        self.send(p, F10)
        self.assertEqual(p.wait(), 0)
        self.assertEqual(p.stderr(), b"")

    def test_any_bytes_at_all_never_break_the_program(self):
        # Every glyph the program can draw, and the size message's sign.
        drawable = set(bytes(range(32, 256)).decode("cp866")) | set(
            " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂×")
        signals = {3, 17, 19, 26, 28}
        for seed in range(1, 4):
            with self.subTest(seed=seed):
                rng = random.Random(seed)
                p = self.start(self.TERM)
                self.assert_shows(p, "shell_main_menu", self.TERM)
                for _ in range(150):
                    chunk = bytes(b for b in rng.randbytes(rng.randrange(1, 40))
                                  if b not in signals)
                    try:
                        p.write(chunk)
                    except OSError:
                        break  # the program has ended and the terminal with it
                    p.pump(0.005)
                    if p.proc.poll() is not None:
                        break
                p.settle()
                if p.proc.poll() is None:
                    # (Once it has ended, the terminal echoes what comes.)
                    strays = {c.ch for row in p.rendered().rows for c in row} - drawable
                    self.assertEqual(strays, set(), "characters the program never draws")
                    self.send(p, F10)  # wherever it is
                # Either way the program ended through its exit, not a crash.
                self.assertEqual(p.wait(), 0)
                self.assertEqual(p.stderr(), b"")


if __name__ == "__main__":
    unittest.main()
