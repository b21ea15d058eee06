"""The keys the suites press, by one name each: what tmux calls them, and
what a terminal of a given type sends for them, as its terminfo entry
says."""

import functools
import subprocess

# Key names to terminfo capabilities.
KEY_CAPABILITIES = {
    "F1": "kf1", "F5": "kf5", "F10": "kf10", "Up": "kcuu1", "Down": "kcud1",
    "Left": "kcub1", "Right": "kcuf1", "PgUp": "kpp", "PgDn": "knp", "Home": "khome",
    "End": "kend", "BSpace": "kbs",
}
# Keys every terminal type sends alike.
FIXED_SEQUENCES = {"Enter": b"\r", "Esc": b"\x1b"}
# The same keys by tmux's names, where they differ.
TMUX_NAMES = {"PgUp": "PPage", "PgDn": "NPage", "Esc": "Escape"}


def terminfo_string(term, capability):
    result = subprocess.run(["tput", "-T", term, capability], capture_output=True)
    if result.returncode != 0 or not result.stdout:
        raise AssertionError(f"terminfo {term} has no {capability}")
    return result.stdout


@functools.cache
def sequence(name, term):
    """The bytes a terminal of type `term` sends for the key `name`."""
    if name in FIXED_SEQUENCES:
        return FIXED_SEQUENCES[name]
    return terminfo_string(term, KEY_CAPABILITIES[name])


def tmux_name(name):
    return TMUX_NAMES.get(name, name)


class Typist:
    """Presses keys in a pane: by tmux's own encoding (what a user inside
    tmux sends), or as the terminfo entry of `term` says that terminal
    sends them (the Linux console's function keys, for instance)."""

    def __init__(self, pane, term=None):
        self.pane = pane
        self.term = term
        if term is not None:
            for name in KEY_CAPABILITIES:
                sequence(name, term)  # a key the entry lacks fails here, not mid-session

    def press(self, *names):
        for name in names:
            if self.term is None:
                self.pane.press(name)
            else:
                self.pane.raw(sequence(name, self.term))

    def type(self, text):
        if self.term is None:
            self.pane.type(text)
        else:
            self.pane.raw(text.encode("utf-8"))
