#!/usr/bin/env python3
"""How the web edition does in headless Chromium.

    python3 bench/web_figures.py BUILD_DIR [--beside OTHER_BUILD_DIR --beside-name NAME]
                                 [--idle SECONDS] [--loads N]

BUILD_DIR is a build tree made beforehand with the web edition in it
(BUILD_DIR/web/site); nothing is built here. The page is served from
127.0.0.1 as in the browser tests. Measured: the renderer's processor time
while the program waits 10 s in the main menu (from 5 s after its first
screen, before the loads), by Chrome's own count
(Performance.getMetrics, TaskDuration) and by the renderer processes' CPU
time from /proc, each beside the same for an empty page; the time from the
start of navigation to the first full screen, over http and from the disk,
in cold loads (the browser's caches, service worker and storage cleared
before each); the sizes of the page's files. With --beside, the loads of
another build's page (an older one, say) are taken in the same run,
alternating with this one's, so that both see the same machine. The
figures go into their own section of bench/RESULTS.md, between the
markers below, leaving the rest of the file as it is.

Needs chromium, chromium-driver and python3-selenium. Not a test.
"""

import argparse
import datetime
import gzip
import os
import re
import statistics
import sys
import time

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
# The browser suite's page driver, and the testkit it imports.
for suite_dir in ("browser", "support"):
    sys.path.insert(0, os.path.join(BENCH_DIR, "..", "tests", suite_dir))

from page import Browser, Server  # noqa: E402

BEGIN = "<!-- web edition: bench/web_figures.py -->"
END = "<!-- /web edition -->"
TICKS = os.sysconf("SC_CLK_TCK")


def renderer_cpu_seconds(root):
    """User + system time of the renderer processes below process `root`
    (our chromedriver), in seconds; other browsers on the machine do not
    count."""
    parent, times, renderer = {}, {}, set()
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if b"--type=renderer" in f.read():
                    renderer.add(int(pid))
        except OSError:
            continue
        parent[int(pid)] = int(fields[1])
        times[int(pid)] = (int(fields[11]) + int(fields[12])) / TICKS

    def below_root(pid):
        while pid > 1:
            if pid == root:
                return True
            pid = parent.get(pid, 0)
        return False

    return sum(times[p] for p in renderer if below_root(p))


def task_seconds(browser):
    metrics = browser.driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
    return {m["name"]: m["value"] for m in metrics}["TaskDuration"]


def wait_for_menu(browser, timeout=20):
    """Until the program itself shows the main menu: a page may show it
    drawn before the program has come."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if browser.js("""return performance.getEntriesByName('threephase-first-screen').length > 0 &&
                                document.getElementById('screen').textContent.includes('Что делать')"""):
            return
        time.sleep(0.05)
    raise SystemExit("the main menu never appeared")


# The first rendered frame that shows the whole main menu, the same way
# for any build of the page: each frame, once its rendering is done (a
# message posted from the frame's callback runs after it), the screen is
# looked at; the mark is that moment, from the start of navigation.
FIRST_FRAME = """
(() => {
  const channel = new MessageChannel();
  const shows = () => {
    const screen = document.getElementById('screen');
    if (!screen || !screen.getClientRects().length) return false;
    // The screen's text, its cells in order, whether each is a span of its
    // own or a row holds them.
    const text = screen.textContent;
    return text.includes('Что делать') && text.includes('Выход в DOS');
  };
  channel.port1.onmessage = () => {
    // A page without the screen (the empty page of the idle figures).
    if (document.readyState === 'complete' && !document.getElementById('screen')) return;
    if (shows()) performance.mark('bench-first-full-screen');
    else requestAnimationFrame(() => channel.port2.postMessage(0));
  };
  requestAnimationFrame(() => channel.port2.postMessage(0));
})();
"""


def cold_load_ms(browser, url):
    """Navigation start to the first frame with the full first screen, in
    a browser that has nothing of the page kept."""
    driver = browser.driver
    driver.get("about:blank")
    driver.execute_cdp_cmd("Network.clearBrowserCache", {})
    if url.startswith("http"):
        driver.execute_cdp_cmd("Storage.clearDataForOrigin",
                               {"origin": url.rstrip("/"), "storageTypes": "all"})
    driver.get(url)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        ms = browser.js("""
            const m = performance.getEntriesByName('bench-first-full-screen');
            return m.length ? m[0].startTime : null;""")
        if ms is not None:
            return ms
        time.sleep(0.02)
    raise SystemExit(f"{url} never showed its first screen")


def median_line(loads):
    return (f"{statistics.median(loads):.0f} ms (median of {len(loads)}, "
            f"{min(loads):.0f}–{max(loads):.0f} ms)")


def size_line(path):
    with open(path, "rb") as f:
        data = f.read()
    return len(data), len(gzip.compress(data, 9))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build")
    parser.add_argument("--idle", type=float, default=10.0)
    parser.add_argument("--loads", type=int, default=20)
    parser.add_argument("--beside", help="another build tree whose page is measured alongside")
    parser.add_argument("--beside-name", default="the other build",
                        help="what the other build is, for the table (its folder is not named there)")
    args = parser.parse_args()
    site = os.path.join(args.build, "web", "site")
    if not os.path.exists(os.path.join(site, "index.html")):
        raise SystemExit(f"no web edition in {site}")
    sites = {"this": site}
    if args.beside:
        sites["beside"] = os.path.join(args.beside, "web", "site")
        if not os.path.exists(os.path.join(sites["beside"], "index.html")):
            raise SystemExit(f"no web edition in {sites['beside']}")

    servers = {name: Server(folder) for name, folder in sites.items()}
    server = servers["this"]
    browser = Browser()
    try:
        browser.driver.execute_cdp_cmd("Performance.enable", {})
        browser.before_load(FIRST_FRAME)
        # The idle figures first, in a browser that has shown nothing else:
        # after the loads, the pages they left behind keep its processes
        # busy, whichever build's page is measured.
        browser.driver.get(server.url)
        wait_for_menu(browser)
        time.sleep(5)  # let the first screen's work and the compiler's second tier end
        root = browser.driver.service.process.pid

        def idle():
            cpu0, task0, t0 = renderer_cpu_seconds(root), task_seconds(browser), time.monotonic()
            time.sleep(args.idle)
            return (renderer_cpu_seconds(root) - cpu0, task_seconds(browser) - task0,
                    time.monotonic() - t0)

        cpu, task, elapsed = idle()
        # The same browser showing an empty page, for what the browser and
        # WebDriver cost by themselves.
        browser.driver.get("data:text/html,<p>empty</p>")
        time.sleep(1)
        base_cpu, base_task, base_elapsed = idle()
        loads = {(name, where): [] for name in sites for where in ("http", "file")}
        for _ in range(args.loads):
            for name, folder in sites.items():
                loads[name, "http"].append(cold_load_ms(browser, servers[name].url))
                loads[name, "file"].append(
                    cold_load_ms(browser, "file://" + os.path.abspath(os.path.join(folder, "index.html"))))
        version = browser.driver.capabilities.get("browserVersion", "?")
    finally:
        browser.close()
        for each in servers.values():
            each.close()

    def busy(task, elapsed):
        return f"{task * 1000:.2f} ms in {elapsed:.1f} s ({task / elapsed * 100:.3f} %)"

    def cpu_time(cpu, elapsed):
        return (f"{cpu * 1000:.0f} ms in {elapsed:.1f} s ({cpu / elapsed * 100:.2f} %, "
                f"ticks of {1000 // TICKS} ms)")

    rows = [
        ("idle: renderer main thread busy while waiting in the main menu (TaskDuration)",
         busy(task, elapsed)),
        ("idle: the same for an empty page", busy(base_task, base_elapsed)),
        ("idle: renderer processes' CPU time in the main menu (user + sys, /proc)",
         cpu_time(cpu, elapsed)),
        ("idle: the same for an empty page", cpu_time(base_cpu, base_elapsed)),
    ]
    for where, how in (("http", "served from 127.0.0.1"), ("file", "opened from the disk (file:)")):
        rows.append((f"load: navigation to the first full screen, {how}", median_line(loads["this", where])))
        if args.beside:
            rows.append((f"load: the same for {args.beside_name}", median_line(loads["beside", where])))
    # The page's style and painting script are inside index.html.
    for name in ("threephase.wasm", "threephase.js", "threephase-access.js", "threephase-graphics.js",
                 "working.js", "index.html", "service-worker.js", "threephase-file.js"):
        raw, packed = size_line(os.path.join(site, name))
        rows.append((f"size: {name}", f"{raw} B ({packed} B gzipped)"))

    width = max(len(r[0]) for r in rows)
    table = [f"| {'figure'.ljust(width)} | value |", f"|{'-' * (width + 2)}|-------|"]
    table += [f"| {name.ljust(width)} | {value} |" for name, value in rows]
    section = "\n".join([
        BEGIN,
        "## Web edition",
        "",
        f"- command: `python3 bench/web_figures.py {args.build}"
        + (f" --beside OTHER --beside-name '{args.beside_name}'`" if args.beside else "`"),
        *([f"- OTHER: {args.beside_name}, its web edition built in a folder of its own "
           "(`emcmake cmake -S SRC -B OTHER/web -DCMAKE_BUILD_TYPE=Release && "
           "cmake --build OTHER/web`)"] if args.beside else []),
        f"- date: {datetime.date.today().isoformat()}",
        f"- browser: headless Chromium {version}, page served from 127.0.0.1",
        f"- cores (nproc): {os.cpu_count()}",
        "",
        *table,
        "",
        "Nothing of the page runs while the program waits for a key: no timer,",
        "no animation frame. The idle figures come first, in a browser that has",
        "shown nothing else, and start 5 s after the program's first screen,",
        "once the browser's second compilation of the .wasm is done; the empty",
        "page beside them shows what the browser and WebDriver's own questions",
        "cost by themselves. A load is timed from the start of navigation to the",
        "end of the rendering of the first frame that shows the whole main menu",
        "(looked at after each frame by a script the bench puts in the page), with",
        "the browser's caches, the service worker and the page's storage cleared",
        "before each load; the loads of the two builds alternate.",
        END,
    ])
    print(section)

    results = os.path.join(BENCH_DIR, "RESULTS.md")
    text = open(results, encoding="utf-8").read() if os.path.exists(results) else ""
    pattern = re.compile(re.escape(BEGIN) + ".*?" + re.escape(END), re.S)
    if pattern.search(text):
        text = pattern.sub(lambda _: section, text)
    else:
        text = text.rstrip("\n") + "\n\n" + section + "\n"
    with open(results, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
