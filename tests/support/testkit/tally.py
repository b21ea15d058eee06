"""The failures of a check script that runs through a set of cases
instead of unittest: each printed as it is found, and counted at the end."""

import sys


class Failures:
    def __init__(self):
        self.messages = []

    def __call__(self, message):
        self.messages.append(message)
        print("FAIL:", message)

    def exit(self):
        """Prints the count and ends the script, with status 1 on a failure."""
        print(f"{0 if self.messages else 1} passed, {len(self.messages)} failed")
        sys.exit(1 if self.messages else 0)
