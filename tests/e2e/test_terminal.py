"""The terminal layer through a real terminal emulator (tmux), by way of the
probe: which keys arrive for what the terminal sends, and what every
character code and attribute looks like on the screen."""

import os
import random
import shutil
import tempfile
import time
import unittest

from base import PROBE, EndToEndTest
from harness import Pane
from looks import expected_look
from noise import piece_of_nothing
from testkit.screens import glyph


class ProbeRun:
    def __init__(self, term="xterm-256color", pace_ms=0, size=(80, 25)):
        self.pane = Pane(*size)
        self.log = os.path.join(self.pane.dir, "keys.log")
        argv = [PROBE, self.log] + ([str(pace_ms)] if pace_ms else [])
        try:
            self.pane.start(argv, term=term)
        except BaseException:
            self.pane.close()
            raise

    def lines(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().split("\n")[:-1]

    def wait_line(self, line, timeout=5.0):
        deadline = time.monotonic() + timeout
        while line not in self.lines():
            if time.monotonic() > deadline:
                raise AssertionError(f"probe never logged {line!r}: {self.lines()}\n"
                                     f"{self.pane.capture()}")
            time.sleep(0.02)

    def keys_logged(self):
        lines = self.lines()
        start = lines.index("pace-end") + 1 if "pace-end" in lines else 2
        return lines[start:]

    def finish(self):
        """F10 ends the probe; returns every key it logged before F10."""
        self.pane.keys("F10")
        self.wait_line("0:68")
        self.pane.exit_status()
        keys = self.keys_logged()
        return keys[:keys.index("0:68")]

    def close(self):
        self.pane.close()


NAMED_KEYS = [
    # tmux key name, what the program must receive
    ("F1", "0:59"), ("F2", "0:60"), ("F3", "0:61"), ("F4", "0:62"), ("F5", "0:63"),
    ("F6", "0:64"), ("F7", "0:65"), ("F8", "0:66"), ("F9", "0:67"),
    ("Up", "0:72"), ("Down", "0:80"), ("Left", "0:75"), ("Right", "0:77"),
    ("PPage", "0:73"), ("NPage", "0:81"), ("Home", "0:71"), ("End", "0:79"),
    ("IC", "0:82"), ("DC", "0:83"),
    ("Enter", "13"), ("Tab", "9"), ("BSpace", "8"), ("a", "97"), ("Z", "90"),
]

# Bytes as various terminals send them, and what must arrive.
RAW_SEQUENCES = [
    (b"\x1b[11~", ["0:59"]), (b"\x1b[12~", ["0:60"]), (b"\x1b[13~", ["0:61"]),
    (b"\x1b[14~", ["0:62"]),
    (b"\x1b[[A", ["0:59"]), (b"\x1b[[B", ["0:60"]), (b"\x1b[[C", ["0:61"]),
    (b"\x1b[[D", ["0:62"]), (b"\x1b[[E", ["0:63"]),
    (b"\x1bOP", ["0:59"]), (b"\x1bOQ", ["0:60"]), (b"\x1bOR", ["0:61"]), (b"\x1bOS", ["0:62"]),
    (b"\x1b[15~", ["0:63"]), (b"\x1b[20~", ["0:67"]),
    (b"\x1b[1~", ["0:71"]), (b"\x1b[7~", ["0:71"]), (b"\x1b[H", ["0:71"]), (b"\x1bOH", ["0:71"]),
    (b"\x1b[4~", ["0:79"]), (b"\x1b[8~", ["0:79"]), (b"\x1b[F", ["0:79"]), (b"\x1bOF", ["0:79"]),
    (b"\x1b[A", ["0:72"]), (b"\x1bOB", ["0:80"]), (b"\x1b[5~", ["0:73"]), (b"\x1b[6~", ["0:81"]),
    # Enter in all its forms, Backspace in both
    (b"\r", ["13"]), (b"\n", ["13"]), (b"\x1bOM", ["13"]), (b"\x7f", ["8"]), (b"\x08", ["8"]),
    # the keypad in application mode: the characters on its keys
    (b"\x1bOp\x1bOq\x1bOr\x1bOs\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy",
     [str(c) for c in b"0123456789"]),
    (b"\x1bOn\x1bOl\x1bOm\x1bOk\x1bOj\x1bOo\x1bOX", [str(c) for c in b".,-+*/="]),
    # sequences nobody names vanish whole: no stray '[', digits or letters
    (b"\x1b[99~", []), (b"\x1b[1;5A", []), (b"\x1b[200;3;1z", []), (b"\x1bOz", []),
    (b"\x1b[[Z", []),
    # longer than any key, and what terminals send unasked or for others:
    # mouse reports in both forms (one is a key of some terminfo entries),
    # replies to queries, strings
    (b"\x1b[" + b"1;" * 40 + b"5A", []), (b"\x1b[<0;10;5M", []), (b"\x1b[M !!", []),
    (b"\x1b[?64;1;2;6;9;15;18;21;22c", []), (b"\x1b]11;rgb:0000/0000/0000\x07", []),
    (b"\x1b]0;title\x1b\\", []), (b"\x1bP1$r0m\x1b\\", []),
    # invalid UTF-8 and NUL
    (b"\xff\xfe", []), (b"\xe2\x82", []), (b"\x00", []),
    # control characters the program has no use for
    (b"\x01", []), (b"\x1a", []),
    # a letter right after proves nothing of the above was left over
    (b"x", ["120"]),
]


class Keys(unittest.TestCase):
    def run_probe(self, term, send):
        run = ProbeRun(term)
        try:
            run.wait_line("ready")
            run.pane.settle()
            send(run.pane)
            return run.finish()
        finally:
            run.close()

    def test_named_keys_under_each_terminal_type(self):
        # tmux sends its own (xterm-like) sequences whatever TERM the
        # program sees; each must still arrive as the key.
        for term in ["xterm-256color", "xterm", "screen", "linux"]:
            with self.subTest(term=term):
                def send(pane):
                    for name, _ in NAMED_KEYS:
                        pane.keys(name)
                got = self.run_probe(term, send)
                self.assertEqual(got, [want for _, want in NAMED_KEYS])

    def test_keypad_keys_under_each_terminal_type(self):
        # tmux sends them as the keypad's mode asks: application sequences
        # once the program has switched it on, which the terminfo entry
        # names (xterm) or leaves to the decoder (tmux, screen); plain
        # characters where the entry has no such mode (linux).
        names = [f"KP{c}" for c in "0123456789.-+*/"] + ["KPEnter"]
        want = [str(ord(c)) for c in "0123456789.-+*/"] + ["13"]
        for term in ["xterm-256color", "tmux-256color", "screen", "xterm", "linux"]:
            with self.subTest(term=term):
                got = self.run_probe(term, lambda pane: pane.keys(*names))
                self.assertEqual(got, want)

    def test_raw_sequences_arrive_named_or_not_at_all(self):
        for term in ["xterm-256color", "linux"]:
            with self.subTest(term=term):
                def send(pane):
                    for data, _ in RAW_SEQUENCES:
                        pane.raw(data)
                got = self.run_probe(term, send)
                self.assertEqual(got, [k for _, keys in RAW_SEQUENCES for k in keys])

    def test_unknown_sequences_in_one_burst_leave_no_strays(self):
        # All in a single write, as after a pause in the program.
        burst = b"\x1b[99~\x1b[1;5Aq\x1b[[Z\x1bOzw\x1b[A"
        got = self.run_probe("xterm-256color", lambda pane: pane.raw(burst))
        self.assertEqual(got, ["113", "119", "0:72"])

    def test_escape_alone_and_before_other_keys(self):
        def send(pane):
            pane.keys("Escape")
            time.sleep(0.2)
            pane.keys("Escape", "Down")  # Esc directly followed by a sequence
            time.sleep(0.2)
            pane.raw(b"\x1bq")  # Esc and a letter in one write
        got = self.run_probe("xterm-256color", send)
        self.assertEqual(got, ["27", "27", "0:80", "27", "113"])

    def test_cyrillic_letters_arrive_as_their_code_page_866_codes(self):
        text = "йЖЁё№"
        got = self.run_probe("xterm-256color", lambda pane: pane.literal(text + "€a"))
        # The euro sign has no code in code page 866 and is dropped.
        self.assertEqual(got, [str(b) for b in text.encode("cp866")] + ["97"])

    def test_read_without_wait_returns_at_once(self):
        run = ProbeRun()
        try:
            run.wait_line("ready")
            deadline = time.monotonic() + 5
            while not any(l.startswith("poll-us ") for l in run.lines()):
                self.assertLess(time.monotonic(), deadline)
                time.sleep(0.02)
            micros = int(next(l for l in run.lines() if l.startswith("poll-us "))[8:])
            # The Esc delay is 25 ms; a read that must not wait stays far below.
            self.assertLess(micros, 10000)
        finally:
            run.pane.keys("F10")
            run.close()

    def test_keys_typed_during_a_pause_wait_for_the_next_read(self):
        run = ProbeRun(pace_ms=1500)
        try:
            run.wait_line("pace-start")
            run.pane.keys("a", "b", "Down")
            time.sleep(0.3)
            self.assertNotIn("pace-end", run.lines())
            run.wait_line("pace-end")
            self.assertEqual(run.finish(), ["97", "98", "0:80"])
        finally:
            run.close()


class RandomBytes(EndToEndTest):
    def test_random_input_on_a_plain_pty_gives_exactly_its_keys(self):
        # Straight into the program's terminal, without tmux to tidy it.
        for term in ["xterm-256color", "linux"]:
            with self.subTest(term=term):
                rng = random.Random(term)
                scratch = tempfile.mkdtemp(prefix="threephase-e2e-")
                self.addCleanup(shutil.rmtree, scratch, True)
                log = os.path.join(scratch, "keys.log")
                probe = self.start_pty([PROBE, log], term=term, render=False)
                probe.settle()
                want = []
                for _ in range(80):
                    pieces = [piece_of_nothing(rng) for _ in range(rng.randrange(1, 12))]
                    probe.write(b"".join(data for data, _ in pieces))
                    want += [k for _, keys in pieces for k in keys]
                    probe.pump(0.005)
                probe.press("F10")
                self.assertEqual(probe.wait(), 0)
                with open(log) as f:
                    lines = f.read().split("\n")[:-1]
                got = lines[lines.index("ready") + 2:]
                self.assertEqual(got, want + ["0:68"])


def chart_look(colours):
    """What the attribute chart shows for an attribute, in 16 or 8 colours:
    (ch, fg, bg, bold, blink, reverse)."""
    def look(attr):
        fg, bg, bold, _, blink = expected_look(attr, colours)
        if (attr & 0x0F) == ((attr >> 4) & 7):
            return (" ", None, bg, False, False, False)
        return ("#", fg, bg, bold, blink, False)
    return look


class Drawing(unittest.TestCase):
    def chart(self, term):
        run = ProbeRun(term)
        try:
            run.wait_line("ready")
            screen = run.pane.settle()
            return run, screen
        except BaseException:
            run.close()
            raise

    def test_every_code_page_866_character_in_its_cell(self):
        run, screen = self.chart("xterm-256color")
        try:
            wrong = []
            for code in range(256):
                got = screen.cell(code // 16 + 1, code % 16 + 1).ch
                if got != glyph(code):
                    wrong.append(f"{code}: {got!r} != {glyph(code)!r}")
            self.assertEqual(wrong, [])
            # Nothing drawn went astray: the label after the chart is intact.
            self.assertEqual(screen.text(18, 1, 14), "terminal probe")
        finally:
            run.close()

    def check_attributes(self, term, look):
        run, screen = self.chart(term)
        try:
            wrong = []
            for attr in range(256):
                cell = screen.cell(attr // 16 + 1, attr % 16 + 21)
                want = look(attr)
                got = (cell.ch, cell.fg, cell.bg, cell.bold, cell.blink, cell.reverse)
                if want[0] == " ":  # an invisible character: only the ground counts
                    got = (cell.ch, None, cell.bg or 0, False, False, cell.reverse)
                if got != want:
                    wrong.append(f"attribute {attr:02x}: {got} != {want}")
            self.assertEqual(wrong, [])
        finally:
            run.close()

    def test_attributes_in_sixteen_colours(self):
        self.check_attributes("xterm-256color", chart_look(16))

    def test_attributes_in_eight_colours(self):
        self.check_attributes("screen", chart_look(8))

    def test_without_colour_bars_and_windows_stay_apart(self):
        def look(attr):
            fg, bg = attr & 0x0F, (attr >> 4) & 7
            if fg == bg:
                return (" ", None, 0, False, False, False)
            reverse = bg == 7 or (bg != 0 and fg == 0)
            return ("#", None, None, fg >= 8, bool(attr & 0x80), reverse)
        self.check_attributes("vt100", look)


if __name__ == "__main__":
    unittest.main()
