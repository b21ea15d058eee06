"""Whole sessions as a student has them, in tmux at 80x25: both forms with
mistakes and corrections, the worked example's results on all four pages,
help and about over every screen that offers them, and every way out.

Each class runs once per terminal type, which comes from THREEPHASE_TERM
(run_e2e.py --term). Under xterm-256color the keys are tmux's own; under
any other type they are the bytes that type's terminfo entry names, as
such a terminal sends them.
"""

import time
import unittest

from base import TERM, EndToEndTest
from keys import Typist
from looks import DOS_TO_TERMINAL, golden_differences, screen_differences
from testkit.screens import ABOUT_CELLS, CREDIT_LINE, SOURCE_STATUS, golden

# 16 colours, or 8 with bright ones bold; tmux reports the colour of every
# cell only for types without background colour erase.
COLOURS = 16 if TERM.endswith("256color") else 8
ALL_KNOWN = TERM in ("tmux-256color", "screen")
# The Linux console's entry forbids dim with colour (ncv), so dark grey on
# black, dimmed grey elsewhere, is plain grey there.
DIM_SHOWN = TERM != "linux"
LOOK = dict(colours=COLOURS, all_known=ALL_KNOWN, check_dim=DIM_SHOWN)

TOO_BIG = "Модуль вводимого значения не больше 999 !             <Esc>"
NEGATIVE = "Вводимое значение должно быть ПОЛОЖИТЕЛЬНО !             <Esc>"
SOURCE_EMPTY_ROW = "║         ║         │         ║         │          ║"
LOAD_EMPTY_ROW = "║         │         │         │         │         ║"

# Where the main menu's highlight bar can be: rows 11 to 14, columns 19-62.
MENU_BAR_CELLS = lambda r, c: 11 <= r <= 14 and 19 <= c <= 62




def look(dos_fg, dos_bg):
    """(fg, bg, bold) of a text-mode colour pair on this terminal."""
    if COLOURS == 16:
        return DOS_TO_TERMINAL[dos_fg], DOS_TO_TERMINAL[dos_bg], False
    return DOS_TO_TERMINAL[dos_fg & 7], DOS_TO_TERMINAL[dos_bg], bool(dos_fg & 8)


class SessionTest(EndToEndTest):
    CTEST_TERMS = ("xterm-256color", "tmux-256color", "screen", "xterm", "linux")


class Session:
    def __init__(self, test):
        self.test = test
        self.pane = test.open_pane(term=TERM)
        self.typist = Typist(self.pane, None if TERM == "xterm-256color" else TERM)

    def press(self, *names):
        self.typist.press(*names)

    def type(self, text):
        self.typist.type(text)

    def enter(self, *values):
        """Each value typed into its cell and confirmed."""
        for v in values:
            if v:
                self.type(v)
            self.press("Enter")

    def shows(self, name, cells=None):
        """Waits until the screen is the fixture's, every cell of it, and
        stays so."""
        return self.test.assert_shows(self.pane, name, cells=cells, under=TERM, **LOOK)

    def wait(self, predicate, what):
        return self.pane.wait_for(predicate, what=f"{what} under {TERM}")

    def unchanged(self, before, cells=None):
        """Waits until the screen is `before` again, cell for cell."""
        try:
            return self.pane.wait_for(lambda s: not screen_differences(s, before, cells))
        except AssertionError:
            self.test.fail("the screen did not come back:\n" +
                           "\n".join(screen_differences(self.pane.capture(), before, cells)))

    def about_over(self, before):
        """F5: the about window over `before`, which comes back after a key."""
        self.press("F5")
        self.shows("about_over_main_menu", cells=ABOUT_CELLS)
        self.test.assertEqual(
            screen_differences(self.pane.capture(), before, lambda r, c: not ABOUT_CELLS(r, c)),
            [], "the about window changed what lies outside it")
        self.press("Enter")
        self.unchanged(before)

    def check_cell(self, screen, row, col, text, colours=None):
        """`text` at (row, col), in the text-mode colour pair `colours`."""
        self.test.assertEqual(screen.text(row, col, len(text)), text, f"row {row} col {col}")
        if colours is None:
            return
        want = look(*colours)
        for i, ch in enumerate(text):
            cell = screen.cell(row, col + i)
            if ch != " ":
                self.test.assertEqual((cell.fg, cell.bg, cell.bold), want, f"col {col + i}")
            elif cell.known:
                self.test.assertEqual(cell.bg, want[1], f"col {col + i}")

    def menu_bar_on(self, row):
        """The main menu, its bar on `row`, everything else as at start."""
        screen = self.wait(lambda s: s.cell(row, 20).bg == look(0, 7)[1],
                           f"the main menu bar on row {row}")
        self.test.assertEqual(
            golden_differences(screen, golden("shell_main_menu"),
                               cells=lambda r, c: not MENU_BAR_CELLS(r, c), **LOOK),
            [])
        for r in range(11, 15):
            if r != row:
                self.test.assertEqual(screen.cell(r, 20).bg, look(15, 5)[1],
                                      f"row {r} is not highlighted")
        return screen

    def leaves(self):
        """The program has ended cleanly and given the terminal back."""
        self.test.assertEqual(self.pane.exit_status(), 0)
        self.test.assert_restored(self.pane, until=lambda s: CREDIT_LINE in s.lines(),
                                  what=f"the credit line under {TERM}")
        self.test.assertEqual(self.pane.stderr(), "")


class SourceForm(SessionTest):
    def test_mistakes_corrections_help_about_and_f10_in_a_cell(self):
        s = Session(self)
        s.shows("shell_main_menu")
        s.press("F1")
        s.shows("help_menu_over_main_menu")
        s.press("Esc")
        s.shows("shell_main_menu")

        s.press("Enter")
        s.enter("220")
        s.type("1000")
        s.press("Enter")
        s.shows("entry_message_bar")
        s.press("Esc")  # any key dismisses the bar; the cell is wiped
        screen = s.wait(lambda sc: sc.text(25) == SOURCE_STATUS, "the status line back")
        s.check_cell(screen, 15, 30, "▄    ")
        s.type("-5")
        s.press("Enter")
        screen = s.wait(lambda sc: sc.text(25, 16, len(NEGATIVE)) == NEGATIVE, "the sign message")
        s.check_cell(screen, 25, 16, NEGATIVE, (14, 4))
        s.type("x")
        s.wait(lambda sc: sc.text(25) == SOURCE_STATUS, "the status line back")
        s.type("0,6")  # the comma is the point
        s.press("BSpace")
        s.type("5")
        screen = s.wait(lambda sc: sc.text(15, 30, 5) == "0.5▄ ", "the corrected value")
        s.press("Enter")

        # Help in the middle of a number; the number goes on afterwards.
        s.type("1")
        s.press("F1")
        s.shows("entry_source_help")
        s.press("Esc")
        before = s.wait(lambda sc: sc.text(15, 39, 3) == "1▄ " and sc.text(11, 5, 1) == " ",
                        "the form after the help")
        s.about_over(before)
        s.type("ю2")  # the point's key under a Russian layout: 1ю2 is 1.2
        s.press("Enter")
        s.enter("3")
        s.type("4.5")
        s.shows("entry_source_form")
        s.press("Enter")
        s.shows("entry_source_check")
        s.press("F1")  # not offered in the check dialog: nothing happens
        time.sleep(0.3)
        s.shows("entry_source_check")

        # Change an element: numbers outside 1 to 5 reopen the window.
        s.press("Down", "Enter")
        s.type("-4.")
        s.shows("entry_source_element")
        s.press("Enter")
        s.wait(lambda sc: sc.text(21, 42, 28) == "Введите номер элемента:    ▄",
               "the element window again, empty")
        s.enter("6")
        s.wait(lambda sc: sc.text(21, 42, 28) == "Введите номер элемента:    ▄",
               "the element window again, empty")
        s.enter("1")
        screen = s.wait(lambda sc: sc.text(15, 20, 5) == "▄    ", "the EMF cell wiped")
        s.check_cell(screen, 15, 30, "0.5")
        s.enter("100")
        # The dialog comes back on "Изменить", the item chosen last.
        screen = s.wait(lambda sc: sc.text(21, 53, 8) == "Изменить" and
                        sc.cell(21, 45).bg == look(0, 7)[1],
                        "the check dialog on its second item")
        s.check_cell(screen, 15, 16, "║   100   ║   0.5   │  1.2    ║   3     │   4.5    ║")

        # Repeat the input: a fresh, empty form.
        s.press("Down", "Enter")
        screen = s.wait(lambda sc: sc.text(15, 16, 52) == "║   ▄     ║" + SOURCE_EMPTY_ROW[11:]
                        and sc.text(20, 50, 15) == "               ", "the fresh form")
        s.enter("100", "1", "1", "2", "1")
        screen = s.wait(lambda sc: sc.cell(22, 45).bg == look(0, 7)[1],
                        "the check dialog on its third item")
        s.check_cell(screen, 22, 50, " Повторить ввод")
        s.press("Up", "Up", "Enter")
        s.shows("shell_main_menu")  # accepted through the first item: entry 1

        s.press("Down", "Enter")
        s.type("12")
        s.wait(lambda sc: sc.text(12, 22, 3) == "12▄", "a number typed in the load form")
        s.press("F10")
        s.leaves()


class LoadForm(SessionTest):
    def test_mistakes_a_changed_branch_a_repeat_and_f10_from_about(self):
        s = Session(self)
        s.shows("shell_main_menu")
        s.press("Down", "Enter")
        s.enter("10", "4")
        s.wait(lambda sc: sc.text(12, 42, 3) == "0.1", "the loss tangent")
        s.press("F1")
        s.shows("entry_load_help")
        s.type("a")
        s.wait(lambda sc: sc.text(12, 52, 2) == "▄ " and sc.text(9, 5, 1) == " ",
               "the form after the help")
        s.press("Enter")  # XL 0: no Rвн cell, on to Z2
        s.wait(lambda sc: sc.text(14, 22, 2) == "▄ " and sc.text(12, 62, 5) == "     ",
               "Rвн skipped")
        s.enter("1000")
        bar = s.wait(lambda sc: sc.text(25, 16, len(TOO_BIG)) == TOO_BIG, "the 999 message")
        # The deepest the windows go: form, bar, help over the bar, about.
        s.press("F1")
        help_over_bar = s.wait(lambda sc: sc.text(9, 26, 28) == "╡  Ввод параметров ветвей  ╞",
                               "the load help over the bar")
        s.about_over(help_over_bar)
        s.type("x")
        s.unchanged(bar)
        s.press("Esc")
        s.enter("-3")
        s.wait(lambda sc: sc.text(25, 16, len(NEGATIVE)) == NEGATIVE, "the sign message")
        s.type("x")
        s.wait(lambda sc: sc.text(25) == SOURCE_STATUS and sc.text(14, 22, 5) == "▄    ",
               "Z2 R empty again")
        s.enter("", "", "")  # circuit Z2 absent

        # The first dialog opens on "Изменить": Enter asks for a branch.
        s.wait(lambda sc: sc.cell(21, 45).bg == look(0, 7)[1],
               "the check dialog on its second item")
        s.press("Enter")
        s.enter("3")
        s.wait(lambda sc: sc.text(21, 46, 26) == "Введите номер ветви:  ▄   ", "asked again")
        s.enter("0.5")
        s.wait(lambda sc: sc.text(21, 46, 26) == "Введите номер ветви:  ▄   ", "asked again")
        s.enter("1")
        screen = s.wait(lambda sc: sc.text(12, 22, 2) == "▄ ", "Z1 to be typed again")
        s.check_cell(screen, 12, 18, "║   ▄     " + LOAD_EMPTY_ROW[10:])  # the 0.1 is gone
        s.enter("10", "", "")
        s.wait(lambda sc: sc.cell(21, 45).bg == look(0, 7)[1],
               "the check dialog on its second item")
        s.press("Down", "Enter")  # repeat the input
        s.wait(lambda sc: sc.text(12, 18, 51) == "║   ▄     " + LOAD_EMPTY_ROW[10:] and
               sc.text(14, 18, 51) == LOAD_EMPTY_ROW, "the fresh form")
        s.enter("10", "", "", "20", "5", "8")
        s.type("2.5")
        s.shows("entry_load_form")
        s.press("Enter", "Up", "Enter")
        s.type("1.95")  # branch 2
        s.shows("entry_load_branch")
        s.press("Enter")
        s.wait(lambda sc: sc.text(14, 18, 51) == "║   ▄     " + LOAD_EMPTY_ROW[10:],
               "Z2 to be typed again")
        s.enter("", "", "")
        s.wait(lambda sc: sc.cell(21, 45).bg == look(0, 7)[1],
               "the check dialog on its second item")
        s.press("Up", "Enter")
        s.shows("shell_main_menu")

        # About over the help, which waits on; then F10 from the about window.
        s.press("F1")
        s.shows("help_menu_over_main_menu")
        s.press("F5")
        s.shows("about_over_help_menu")
        s.type("q")
        s.shows("help_menu_over_main_menu")
        s.press("F5")
        s.shows("about_over_help_menu")
        s.press("F10")
        s.leaves()


def enter_worked_example(s):
    s.shows("shell_main_menu")
    s.press("Enter")
    s.enter("100", "1", "1", "2", "1")
    screen = s.wait(lambda sc: sc.text(20, 52, 11) == "Принять это", "the check dialog")
    # The typed values stay in their cells, the marker gone.
    s.check_cell(screen, 15, 16, "║   100   ║   1     │  1      ║   2     │   1      ║")
    s.press("Enter")
    s.shows("shell_main_menu")
    s.press("Down", "Enter")
    s.enter("10", "", "", "", "", "")
    screen = s.wait(lambda sc: sc.cell(21, 45).bg == look(0, 7)[1],
                    "the load check dialog")
    s.check_cell(screen, 12, 18, "║   10    │         │         │         │         ║")
    s.check_cell(screen, 14, 18, "║         │         │         │         │         ║")
    s.press("Up", "Enter")
    s.shows("shell_main_menu")


class Keypad(SessionTest):
    # The types whose keypad has an application mode.
    CTEST_TERMS = ("xterm-256color", "tmux-256color", "screen")

    def test_keypad_moves_the_menu_bar_and_types_a_number(self):
        # tmux sends each keypad key as the program's keypad mode asks,
        # whatever TERM says: Esc O and a letter in application mode.
        s = Session(self)
        s.shows("shell_main_menu")
        s.pane.keys("KP2")
        s.menu_bar_on(12)
        s.pane.keys("KP2")
        s.menu_bar_on(13)
        s.pane.keys("KP8")
        s.menu_bar_on(12)
        s.pane.keys("KP+")
        s.menu_bar_on(13)
        s.pane.keys("KP-", "KP-")
        s.menu_bar_on(11)
        s.pane.keys("KPEnter")
        s.wait(lambda sc: sc.text(15, 20, 2) == "▄ ", "the EMF cell")
        s.pane.keys("KP1", "KP0", "KP0", "KPEnter")
        screen = s.wait(lambda sc: sc.text(15, 30, 2) == "▄ ", "the next cell")
        s.check_cell(screen, 15, 16, "║   100   ║   ▄ ", (0, 7))
        s.press("F10")
        s.leaves()


VALUES = (11, 0)  # light cyan on black


class Results(SessionTest):
    def test_worked_example_on_every_page_with_help_about_and_f10_from_help(self):
        s = Session(self)
        enter_worked_example(s)
        s.press("Down", "Down", "Enter")
        screen = s.shows("results_phase_a")
        # β = 1.0, 0.0 and 10.0 of the worked example.
        s.check_cell(screen, 12, 11, " 1.0", (13, 0))
        s.check_cell(screen, 12, 23, "   90.54", VALUES)
        s.check_cell(screen, 12, 35, "  -5.194", VALUES)
        s.check_cell(screen, 12, 49, "    9.05", VALUES)
        s.check_cell(screen, 12, 62, "  -5.194", VALUES)
        s.check_cell(screen, 10, 23, "  114.17       1.931", VALUES)
        s.check_cell(screen, 10, 49, "    0.00        0.000", VALUES)
        s.check_cell(screen, 21, 23, "   29.69     -22.071", VALUES)
        s.check_cell(screen, 21, 49, "   29.69      -22.071", VALUES)
        s.check_cell(screen, 6, 37, " Фаза А ", (12, 0))

        s.press("Up", "PgUp")  # no page before the first
        s.shows("results_phase_a")
        for title, u_angle in [(" Фаза B ", "-125.194"), (" Фаза C ", " 114.806")]:
            s.press("Down")
            screen = s.wait(lambda sc: sc.text(6, 37, 8) == title, title)
            s.check_cell(screen, 12, 23, "   90.54", VALUES)
            s.check_cell(screen, 12, 35, u_angle, VALUES)
        s.press("Down")
        screen = s.shows("results_neutral")
        s.check_cell(screen, 10, 23, "  14.618    -164.745", VALUES)
        s.check_cell(screen, 10, 49, "    6.54      168.690", VALUES)
        s.press("Down")  # no page after the last
        s.shows("results_neutral")
        for title in [" Фаза C ", " Фаза B "]:
            s.press("PgUp")
            s.wait(lambda sc: sc.text(6, 37, 8) == title, title)
        s.press("PgUp")
        before = s.shows("results_phase_a")

        s.press("F1")
        s.shows("results_help_over_phase_a")
        s.press("Esc")  # closes the help and no more: the results stay
        s.shows("results_phase_a")
        s.about_over(before)

        s.press("Esc")
        s.menu_bar_on(13)
        s.press("Enter")  # again: computed anew, from the first page
        s.shows("results_phase_a")
        s.press("F1")
        s.shows("results_help_over_phase_a")
        s.press("F10")
        s.leaves()


class WideValues(SessionTest):
    def test_values_too_wide_for_their_fields_leave_nothing_behind(self):
        s = Session(self)
        s.shows("shell_main_menu")
        s.press("Enter")
        s.enter("999", ",001", ".001", ".001", ".001")
        s.wait(lambda sc: sc.text(20, 52, 11) == "Принять это", "the check dialog")
        s.press("Enter")
        s.shows("shell_main_menu")
        s.press("Down", "Enter")
        s.enter(".001", "", "", "", "", "")
        s.wait(lambda sc: (sc.cell(21, 45).fg, sc.cell(21, 45).bg) == look(0, 7)[:2],
               "the load check dialog")
        s.press("Up", "Enter")
        s.shows("shell_main_menu")
        s.press("Down", "Down", "Enter")
        s.wait(lambda sc: sc.text(6, 37, 8) == " Фаза А ", "the phase A page")
        s.press("Down", "Down")
        screen = s.wait(lambda sc: sc.text(6, 37, 8) == " Фаза C ", "the phase C page")
        s.check_cell(screen, 11, 49, "%424637.84   ", VALUES)
        s.press("Down")
        screen = s.wait(lambda sc: sc.text(6, 37, 8) == "Нейтраль", "the neutral page")
        # Not 52946.8284 and 0.0738: nothing of phase C's currents stays.
        s.check_cell(screen, 11, 49, "52946.82     ", VALUES)
        s.check_cell(screen, 12, 49, "    0.07     ", VALUES)
        s.press("Up")
        screen = s.wait(lambda sc: sc.text(6, 37, 8) == " Фаза C ", "phase C again")
        s.check_cell(screen, 11, 49, "%424637.84   ", VALUES)
        s.press("F10")
        s.leaves()


class MenuExit(SessionTest):
    def test_escape_in_the_menu_then_entry_four(self):
        s = Session(self)
        s.shows("shell_main_menu")
        s.press("Down", "Down")
        s.menu_bar_on(13)
        s.press("Esc")  # the menu is drawn anew on its first entry
        s.shows("shell_main_menu")
        s.press("Up")  # round to the last entry
        s.menu_bar_on(14)
        s.press("Enter")
        s.leaves()


if __name__ == "__main__":
    unittest.main()
