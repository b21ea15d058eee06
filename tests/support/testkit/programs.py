"""The programs under test, as the build names them in the environment,
and running one to its end."""

import os
import subprocess

PROGRAM = os.environ.get("THREEPHASE_PROGRAM", "")
REPORT = os.environ.get("THREEPHASE_REPORT", "")
# The version the build gave the programs.
VERSION = os.environ.get("THREEPHASE_VERSION", "")

# The worked example of the assignment as threephase-report's options: the
# circuit the entry forms are filled with in a session.
WORKED_EXAMPLE = ["--emf", "100", "--line", "1,1", "--neutral", "2,1", "--z1", "10,0,0,0"]


def run(argv, timeout=60, **kw):
    """`argv` run to its end with nothing on standard input and both
    outputs kept as bytes, unless `kw` says otherwise."""
    kw.setdefault("stdin", subprocess.DEVNULL)
    kw.setdefault("stdout", subprocess.PIPE)
    kw.setdefault("stderr", subprocess.PIPE)
    return subprocess.run(argv, timeout=timeout, **kw)
