"""Random input that stands for no key an entry field takes, piece by
piece, with the keys a terminal layer must make of it."""

# Control characters that are nothing to the program and to the terminal
# driver: not Ctrl-C, Ctrl-Z, Ctrl-\ (signals), Ctrl-Q, Ctrl-S (flow), Ctrl-V
# (quotes the next one), nor Backspace, Tab, Enter, Esc.
QUIET_CONTROLS = [0, 1, 2, 4, 5, 6, 7, 11, 12, 14, 15, 16, 18, 20, 21, 23, 24, 25, 29, 30, 31]


def piece_of_nothing(rng):
    """(bytes, keys): bytes that stand for no key an entry field takes, and
    the keys they are, as the probe logs them (letters and the like)."""
    kind = rng.randrange(8)
    if kind == 0:  # a control sequence with a parameter list: no plain key
        params = ";".join(str(rng.randrange(300)) for _ in range(rng.randrange(2, 6)))
        inter = rng.choice(["", "", " ", "$", "!"])
        final = chr(rng.randrange(0x40, 0x7F))
        return f"\x1b[{rng.choice(['', '?', '>'])}{params}{inter}{final}".encode(), []
    if kind == 1:  # longer than any key
        return b"\x1b[" + b"1;" * rng.randrange(20, 200) + b"5H", []
    if kind == 2:  # a mouse report, either form
        if rng.randrange(2):
            return f"\x1b[<{rng.randrange(64)};{rng.randrange(1, 300)};{rng.randrange(1, 100)}" \
                   f"{rng.choice('Mm')}".encode(), []
        return b"\x1b[M" + bytes(rng.randrange(32, 127) for _ in range(3)), []
    if kind == 3:  # a string: a colour reply, a title, a device control string
        body = "".join(chr(rng.randrange(32, 127)) for _ in range(rng.randrange(40)))
        return (rng.choice(["\x1b]", "\x1bP", "\x1b_", "\x1b^"]) + body +
                rng.choice(["\x07", "\x1b\\"])).encode(), []
    if kind == 4:  # SS3 with a letter no key uses (the keypad's start at j)
        return b"\x1bO" + bytes([rng.randrange(ord("a"), ord("j"))]), []
    if kind == 5:  # invalid UTF-8, then a letter it must not take along
        bad = rng.choice([b"\x80", b"\xbf", b"\xc0", b"\xc1\xbf", b"\xd0", b"\xe2\x82",
                          b"\xf0\x9f", b"\xf8\x88\x80\x80\x80", b"\xfe", b"\xff",
                          b"\xed\xa0\x80"])
        return bad + b"q", ["113"]
    if kind == 6:
        return bytes([rng.choice(QUIET_CONTROLS)]), []
    # Letters, Cyrillic and others: keys, but not for a number's cell.
    letter, keys = rng.choice([("q", ["113"]), ("Z", ["90"]), ("й", ["169"]), ("Ж", ["134"]),
                               ("€", []), ("😀", []), ("°", ["248"]), (" ", ["32"]),
                               ("~", ["126"])])
    return letter.encode(), keys


