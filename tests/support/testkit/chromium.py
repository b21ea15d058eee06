"""A headless Chromium with a profile of its own that talks to nothing but
the page it is given: for WebDriver and for printing a report to PDF."""

import os
import shutil


def program():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    raise RuntimeError("no chromium found (scripts/install-deps.sh installs it)")


def arguments(profile):
    """The switches for it, with its profile in the folder `profile`."""
    args = ["--headless=new", "--disable-gpu", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}"]
    if os.geteuid() == 0:
        args.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
    return args
