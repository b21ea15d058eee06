"""Runs end-to-end test classes against the built binaries, or lists the
ctests that run them all.

    run_e2e.py --program PATH --probe PATH --version X.Y [--term TERM] test_module.TestClass ...
    run_e2e.py --list [--dir DIR]

--list reads every test_*.py of DIR (this folder by default) and prints
one line a ctest: its name, what to run and, for the classes that run once
per terminal type, the type. Every class with tests is on it, so that none
can be left out of the build: one ctest per class, per test method where
the class sets CTEST_PER_TEST, per type in CTEST_TERMS where it names
them. A module that cannot be imported is an error, not an empty list.
"""

import argparse
import glob
import importlib
import os
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))


def classes_with_tests(module):
    """The test classes a module defines (not those it imports), in order."""
    for obj in vars(module).values():
        if (isinstance(obj, type) and issubclass(obj, unittest.TestCase)
                and obj.__module__ == module.__name__
                and unittest.defaultTestLoader.getTestCaseNames(obj)):
            yield obj


def ctests(directory):
    """(name, test id, terminal type or None) for each ctest."""
    sys.path.insert(0, directory)
    for path in sorted(glob.glob(os.path.join(directory, "test_*.py"))):
        module = importlib.import_module(os.path.basename(path)[:-3])
        for cls in classes_with_tests(module):
            suite = f"{module.__name__}.{cls.__name__}"
            ids = ([f"{suite}.{method}"
                    for method in unittest.defaultTestLoader.getTestCaseNames(cls)]
                   if getattr(cls, "CTEST_PER_TEST", False) else [suite])
            for test in ids:
                terms = getattr(cls, "CTEST_TERMS", None)
                for term in terms or [None]:
                    yield (f"{test}.{term}" if term else test), test, term


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--list", action="store_true", help="print the ctests and do nothing else")
    parser.add_argument("--dir", default=HERE, help="where --list looks for test modules")
    parser.add_argument("--program")
    parser.add_argument("--probe")
    parser.add_argument("--version", help="the version the program names itself by")
    parser.add_argument("--term", help="the terminal type for the suites that take one")
    parser.add_argument("tests", nargs="*")
    args = parser.parse_args()

    if args.list:
        for name, test, term in ctests(os.path.abspath(args.dir)):
            print(name, test, term or "")
        return 0
    if not (args.program and args.probe and args.version and args.tests):
        parser.error("--program, --probe, --version and a test are needed")

    os.environ["THREEPHASE_PROGRAM"] = os.path.abspath(args.program)
    os.environ["THREEPHASE_PROBE"] = os.path.abspath(args.probe)
    os.environ["THREEPHASE_VERSION"] = args.version
    if args.term:
        os.environ["THREEPHASE_TERM"] = args.term
    sys.path.insert(0, HERE)

    suite = unittest.defaultTestLoader.loadTestsFromNames(args.tests)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
