"""Runs end-to-end test classes against the built binaries.

    run_e2e.py --program PATH --probe PATH --report PATH --version X.Y [--term TERM] \
               test_module.TestClass ...
"""

import argparse
import os
import sys
import unittest

parser = argparse.ArgumentParser()
parser.add_argument("--program", required=True)
parser.add_argument("--probe", required=True)
parser.add_argument("--report", required=True)
parser.add_argument("--version", required=True, help="the version the program names itself by")
parser.add_argument("--term", help="the terminal type for the suites that take one")
parser.add_argument("tests", nargs="+")
args = parser.parse_args()

os.environ["THREEPHASE_PROGRAM"] = os.path.abspath(args.program)
os.environ["THREEPHASE_PROBE"] = os.path.abspath(args.probe)
os.environ["THREEPHASE_REPORT"] = os.path.abspath(args.report)
os.environ["THREEPHASE_VERSION"] = args.version
if args.term:
    os.environ["THREEPHASE_TERM"] = args.term

suite = unittest.defaultTestLoader.loadTestsFromNames(args.tests)
result = unittest.TextTestRunner(verbosity=2).run(suite)
sys.exit(0 if result.wasSuccessful() else 1)
