"""What the Python suites (end-to-end, browser, report) share, imported by
each as `testkit.<module>`: ctest puts tests/support on PYTHONPATH (see
add_python_suites in tests/CMakeLists.txt); a suite run by hand needs
PYTHONPATH=tests/support as well.

    programs  the programs under test, the worked example, running one
    screens   a screen read back, the golden fixtures, cells that differ
    chromium  a headless Chromium that talks to nothing but the page
    tally     the failures of a check script and its count at the end
"""
