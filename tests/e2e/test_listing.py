"""support/list_suites.py, from which cmake makes the ctests of the Python
suites: every class with tests must be on it, once, or the build fails."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

LIST_SUITES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support",
                           "list_suites.py")

MODULES = {
    "test_alpha.py": """
        import unittest

        class NoTestsOfItsOwn(unittest.TestCase):
            CTEST_TERMS = ("vt100", "linux")

            def helper(self):
                pass

        class Plain(unittest.TestCase):
            def test_one(self):
                pass

            def test_two(self):
                pass

        class PerTerm(NoTestsOfItsOwn):
            def test_it(self):
                pass

        class FewerTerms(PerTerm):
            CTEST_TERMS = ("screen",)

        class Long(unittest.TestCase):
            CTEST_PER_TEST = True

            def test_b(self):
                pass

            def test_a(self):
                pass

        @unittest.skipIf(True, "skipped, but still a ctest that says so")
        class Skipped(unittest.TestCase):
            def test_it(self):
                pass
        """,
    "test_beta.py": """
        from test_alpha import Plain

        class OwnClass(Plain):
            pass
        """,
}

WANT = [
    "test_alpha.Plain test_alpha.Plain ",
    "test_alpha.PerTerm.vt100 test_alpha.PerTerm vt100",
    "test_alpha.PerTerm.linux test_alpha.PerTerm linux",
    "test_alpha.FewerTerms.screen test_alpha.FewerTerms screen",
    "test_alpha.Long.test_a test_alpha.Long.test_a ",
    "test_alpha.Long.test_b test_alpha.Long.test_b ",
    "test_alpha.Skipped test_alpha.Skipped ",
    # Plain once only, in the module that defines it.
    "test_beta.OwnClass test_beta.OwnClass ",
]


class Listing(unittest.TestCase):
    def list_modules(self, modules):
        with tempfile.TemporaryDirectory(prefix="threephase-e2e-") as directory:
            for name, text in modules.items():
                with open(os.path.join(directory, name), "w") as f:
                    f.write(textwrap.dedent(text))
            return subprocess.run([sys.executable, LIST_SUITES, directory],
                                  capture_output=True, text=True, timeout=60)

    def test_every_class_with_tests_once_per_method_or_terminal_type_where_it_asks(self):
        result = self.list_modules(MODULES)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertEqual(result.stdout.split("\n"), WANT + [""])

    def test_a_module_that_does_not_import_fails_the_listing(self):
        result = self.list_modules({**MODULES, "test_broken.py": "import no_such_module\n"})
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("no_such_module", result.stderr)


if __name__ == "__main__":
    unittest.main()
