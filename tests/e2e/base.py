"""What the end-to-end suites share: the programs under test, started in
tmux or on a plain pty, the wait for a golden screen, and the check that
the terminal is given back as it was found."""

import os
import unittest

from harness import Pane
from looks import golden_differences
from ptyterm import PtyProgram
from testkit.programs import PROGRAM
from testkit.screens import CREDIT_LINE, golden

PROBE = os.environ.get("THREEPHASE_PROBE", "")
# For the classes run once per terminal type (run_e2e.py --term).
TERM = os.environ.get("THREEPHASE_TERM", "xterm-256color")


def program_screen_left(screen):
    """The cells still in the program's blue ground."""
    return [(r, c) for r in range(1, screen.height + 1) for c in range(1, screen.width + 1)
            if screen.cell(r, c).bg == 4]


class EndToEndTest(unittest.TestCase):
    # How run_e2e.py --list makes ctests of a class: one per terminal type
    # named here (None: one, under no particular type), and one per test
    # method instead of one per class for classes whose tests are long.
    CTEST_TERMS = None
    CTEST_PER_TEST = False

    def open_pane(self, width=80, height=25, term="xterm-256color", argv=None, **kwargs):
        """The program (or argv) in a pane of its own; kwargs as Pane.start."""
        pane = Pane(width, height)
        self.addCleanup(pane.close)
        pane.start(argv or [PROGRAM], term=term, **kwargs)
        return pane

    def open_shell(self, term):
        """An interactive shell in a pane, for what needs job control."""
        pane = Pane()
        self.addCleanup(pane.close)
        pane.start_interactive_shell(term)
        return pane

    def start_pty(self, argv=None, **kwargs):
        """The program (or argv) on a plain pty; kwargs as PtyProgram."""
        program = PtyProgram(argv or [PROGRAM], **kwargs)
        self.addCleanup(program.close)
        return program

    def assert_shows(self, terminal, name, timeout=5.0, under=None, **look):
        """Waits until `terminal`, a pane or a program on a pty, shows the
        golden screen `name` and stays so; `look` says how cells compare,
        as golden_differences takes it. Fails naming the cells that differ."""
        want = golden(name)

        def differences(screen):
            return golden_differences(screen, want, **look)
        try:
            screen = terminal.wait_for(lambda s: not differences(s), timeout, what=name)
        except AssertionError:
            screen = terminal.capture()
        diffs = differences(screen)
        if diffs:
            where = f" under {under}" if under else ""
            self.fail(f"{name} not on screen{where}:\n" + "\n".join(diffs) + f"\n{screen}")
        return screen

    def assert_restored(self, pane, until=None, what="the screen after the exit"):
        """The terminal is as the shell left it: modes, normal screen,
        cursor, nothing of the program's screen; until: a test of the
        screen to wait for first. Returns the screen."""
        self.assertEqual(pane.stty_after(), pane.stty_before())
        flags = pane.display("#{alternate_on} #{cursor_flag} #{keypad_cursor_flag}").split()
        self.assertEqual(flags, ["0", "1", "0"], "alternate screen, cursor shown, cursor keys mode")
        screen = pane.capture() if until is None else pane.wait_for(until, what=what)
        self.assertEqual(program_screen_left(screen), [],
                         f"the program's screen is left behind:\n{screen}")
        return screen

    def wait_until_exited(self, pane):
        """The exit status once the program has ended, and the screen it left."""
        status = pane.exit_status()
        return status, self.assert_restored(pane)

    # -- the program started from a shell, for job control -----------------

    def start_from_shell(self, term):
        """The program run by an interactive shell in a pane, the shell's
        terminal modes kept beforehand."""
        pane = self.open_shell(term)
        pane.literal(f"stty -g > {pane.dir}/before; {PROGRAM}\n")
        return pane

    def suspend_and_resume(self, pane, resumed, what):
        """Ctrl-Z gives the shell back with nothing of the program's screen
        and the shell's own modes; fg brings the program back until
        resumed(screen) holds. Returns the stopped screen and the resumed."""
        pane.keys("C-z")
        stopped = pane.wait_for(lambda s: "Stopped" in str(s), what="the stopped job")
        self.assertEqual(program_screen_left(stopped), [])
        pane.literal(f"stty -g > {pane.dir}/during; fg\n")
        screen = pane.wait_for(resumed, what=what)
        with open(f"{pane.dir}/before") as before, open(f"{pane.dir}/during") as during:
            self.assertEqual(during.read(), before.read())
        return stopped, screen

    def leave_to_shell(self, pane):
        """F10: the credit line, then the shell reports exit status 0."""
        pane.keys("F10")
        pane.wait_for(lambda s: CREDIT_LINE in s.lines(), what="the credit line")
        pane.literal("echo EXIT:$?\n")
        screen = pane.wait_for(lambda s: "EXIT:0" in s.lines(), what="the exit status")
        self.assertIn(CREDIT_LINE, screen.lines())
