"""Lists the ctests that run a folder's Python test classes, for cmake:

    list_suites.py DIR

reads every test_*.py of DIR and prints one line a ctest: its name, the
test to run and, for the classes that run once per terminal type, the
type. Every class with tests is on it, so that none can be left out of
the build: one ctest per class, one per test method where the class sets
CTEST_PER_TEST, one per type in CTEST_TERMS where it names them. A module
that cannot be imported is an error, not an empty list.
"""

import glob
import importlib
import os
import sys
import unittest


def classes_with_tests(module):
    """The test classes a module defines (not those it imports), in order."""
    for obj in vars(module).values():
        if (isinstance(obj, type) and issubclass(obj, unittest.TestCase)
                and obj.__module__ == module.__name__
                and unittest.defaultTestLoader.getTestCaseNames(obj)):
            yield obj


def ctests(directory):
    """(name, test, terminal type or None) for each ctest."""
    sys.path.insert(0, directory)
    for path in sorted(glob.glob(os.path.join(directory, "test_*.py"))):
        module = importlib.import_module(os.path.basename(path)[:-3])
        for cls in classes_with_tests(module):
            suite = f"{module.__name__}.{cls.__name__}"
            tests = ([f"{suite}.{method}"
                      for method in unittest.defaultTestLoader.getTestCaseNames(cls)]
                     if getattr(cls, "CTEST_PER_TEST", False) else [suite])
            for test in tests:
                for term in getattr(cls, "CTEST_TERMS", None) or [None]:
                    yield (f"{test}.{term}" if term else test), test, term


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    for name, test, term in ctests(os.path.abspath(sys.argv[1])):
        print(name, test, term or "")
