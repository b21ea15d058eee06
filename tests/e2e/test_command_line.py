"""The program's command line: --help and --version answer without a
terminal, anything else is refused before the terminal is touched."""

import unittest

from testkit import programs

USAGE = b"Usage: threephase [-h | --help | --version]\n"


def run(*args, **kw):
    # A new session has no controlling terminal at all, as under cron or CI.
    return programs.run([programs.PROGRAM, *args], start_new_session=True, timeout=10, **kw)


class CommandLine(unittest.TestCase):
    def test_help_without_a_terminal(self):
        self.assertEqual(run("-h").stdout, run("--help").stdout)
        result = run("--help")
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stderr, b"")
        text = result.stdout.decode("utf-8")
        lines = text.split("\n")
        self.assertEqual(lines[0] + "\n", USAGE.decode())
        self.assertEqual(lines[1], "")
        # A one-line description comes first, then the keys and the manual.
        self.assertTrue(lines[2].startswith("Teaching calculator for unbalanced three-phase"))
        for key in ["F1", "F5", "F10", "Esc", "Enter", "Backspace", "PgDn", "PgUp", "Up", "Down",
                    "Left", "Right"]:
            self.assertRegex(text, rf"(?m)^  .*\b{key}\b", key)
        # Every key a menu answers, the keypad's digits among them.
        keys = text[text.index("Keys:"):text.index("--help  ")]
        for key in ["Left, - and the digits 8 and 4", "Right, + and the digits 2 and 6",
                    "numeric keypad", "a comma may be typed for the point"]:
            self.assertIn(key, " ".join(keys.split()), key)
        self.assertIn("threephase-report", text)
        self.assertIn("man threephase", text)
        self.assertTrue(text.endswith("\n") and not text.endswith("\n\n"))
        self.assertLessEqual(max(len(l) for l in lines), 79)

    def test_version_without_a_terminal(self):
        result = run("--version")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(result.stdout.decode(),
                         f"threephase {programs.VERSION}\n"
                         "Copyright (c) 2026 threephase developers\n"
                         "SPDX-License-Identifier: MIT\n")

    def test_other_arguments_are_refused_with_the_usage_line(self):
        cases = [
            (["-x"], "-x"),
            (["-h", "x"], "x"),
            (["--helpme"], "--helpme"),
            (["--version=2"], "--version=2"),
            (["-"], "-"),
            ([""], ""),
            (["data.txt"], "data.txt"),
            (["--help", "--version"], "--version"),
            (["--version", "x"], "x"),
        ]
        for args, named in cases:
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stdout, b"")
                lines = result.stderr.split(b"\n")
                self.assertEqual(len(lines), 3, result.stderr)
                self.assertTrue(lines[0].startswith(b"threephase: "), lines[0])
                self.assertTrue(lines[0].endswith(f'"{named}"'.encode()), lines[0])
                # Refused before the terminal is looked at: no terminal error.
                self.assertNotIn(b"terminal", lines[0])
                self.assertEqual(lines[1] + b"\n", USAGE)

    def test_a_failed_write_is_not_success(self):
        with open("/dev/full", "wb") as full:
            for args in (["--help"], ["-h"], ["--version"]):
                with self.subTest(args=args):
                    result = run(*args, stdout=full)
                    self.assertEqual(result.returncode, 1)
                    self.assertEqual(result.stderr,
                                     b"threephase: standard output: No space left on device\n")

    def test_without_arguments_the_terminal_is_still_required(self):
        result = run()
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"terminal", result.stderr)


if __name__ == "__main__":
    unittest.main()
