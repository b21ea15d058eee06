"""A headless Chromium with a profile of its own that talks to nothing but
the page it is given: for WebDriver and for printing a report to PDF."""

import functools
import os
import shutil
import stat
import subprocess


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
    return args + list(sandbox_args())


# Debian's chromium-sandbox, setuid root, for where user namespaces are not
# to be had.
SETUID_HELPER = "/usr/lib/chromium/chrome-sandbox"


@functools.lru_cache(maxsize=None)
def sandbox_args():
    """[] where Chromium's sandbox can start, else ["--no-sandbox"]: for
    root, whom Chromium refuses to sandbox, and for a user who has neither
    user namespaces (refused in a chroot, in many containers and on some
    hardened kernels) nor a setuid helper that can work."""
    if os.geteuid() == 0 or not (_user_namespaces() or _setuid_helper()):
        return ("--no-sandbox",)
    return ()


def _user_namespaces():
    # The namespaces Chromium's own sandbox asks for, all at once.
    try:
        return subprocess.run(["unshare", "--user", "--pid", "--net", "--fork", "true"],
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=10).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


def _setuid_helper():
    try:
        info = os.stat(SETUID_HELPER)
        nosuid = os.statvfs(SETUID_HELPER).f_flag & os.ST_NOSUID
        with open("/proc/self/status", encoding="ascii") as f:
            no_new_privs = "NoNewPrivs:\t1" in f.read()
    except OSError:
        return False
    return info.st_uid == 0 and bool(info.st_mode & stat.S_ISUID) and not nosuid and not no_new_privs
