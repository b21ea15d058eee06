"""The web edition in headless Chromium: a static server on 127.0.0.1 for
the built site, a browser driven through WebDriver, and the page's screen
read back cell by cell from what the page shows.
"""

import collections
import functools
import http.server
import os
import shutil
import tempfile
import threading

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

from testkit import chromium
from testkit.screens import Screen, cell_differences

# The 16 text-mode colours as the page paints them.
PALETTE = ["#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
           "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"]
RGB_TO_COLOUR = {tuple(int(p[i:i + 2], 16) for i in (1, 3, 5)): n for n, p in enumerate(PALETTE)}


class Server:
    """Serves one folder on 127.0.0.1 at a free port, in a thread."""

    def __init__(self, root):
        handler = functools.partial(_QuietHandler, directory=root)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


def chromedriver_program():
    """The chromedriver the build found (THREEPHASE_CHROMEDRIVER), else the
    one on PATH."""
    path = os.environ.get("THREEPHASE_CHROMEDRIVER") or shutil.which("chromedriver")
    if not path:
        raise RuntimeError("no chromedriver found")
    return path


class Browser:
    """Headless Chromium with a fresh profile, downloads going to a scratch
    folder, nothing but localhost to talk to."""

    def __init__(self, width=1024, height=768):
        self.dir = tempfile.mkdtemp(prefix="threephase-browser-")
        self.downloads = os.path.join(self.dir, "downloads")
        os.makedirs(self.downloads)
        options = webdriver.ChromeOptions()
        options.binary_location = chromium.program()
        for arg in (*chromium.arguments(os.path.join(self.dir, "profile")), "--disable-extensions",
                    "--autoplay-policy=no-user-gesture-required", f"--window-size={width},{height}"):
            options.add_argument(arg)
        options.add_experimental_option("prefs", {
            "download.default_directory": self.downloads,
            "download.prompt_for_download": False,
            "profile.default_content_setting_values.automatic_downloads": 1,
        })
        driver_path = chromedriver_program()
        service = Service(driver_path, log_output=os.path.join(self.dir, "chromedriver.log"))
        self.driver = webdriver.Chrome(options=options, service=service)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": self.downloads})

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.dir, ignore_errors=True)

    def before_load(self, script):
        """Runs `script` in every document the page loads, before its own;
        gives the id that forget_before_load takes."""
        return self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                                           {"source": script})["identifier"]

    def forget_before_load(self, identifier):
        self.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument",
                                    {"identifier": identifier})

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def keys(self, *keys):
        """WebDriver key events, as a user typing them: Keys.F1, "100"."""
        chain = ActionChains(self.driver)
        for k in keys:
            chain.send_keys(k)
        chain.perform()


# Each row's spans, each a run of cells: their characters and colours, and
# whether the span stands where its cells are, each character one cell
# wide; a cell out of its place reads as "?" and its character.
_READ_SCREEN = """
const screen = document.getElementById('screen');
const box = screen.getBoundingClientRect();
const cw = box.width / 80;
const out = [];
for (const row of [...screen.children].filter(e => e.id !== 'cursor')) {
  const cells = [];
  for (const s of row.children) {
    const st = getComputedStyle(s);
    const drawn = s.classList.contains('g');
    let fg = drawn ? getComputedStyle(s, '::before').backgroundColor : st.color;
    // Blinking cells are caught in either phase: the one without the text
    // shows the colour it blinks in.
    if (fg === 'rgba(0, 0, 0, 0)' && st.animationName !== 'none') fg = st.getPropertyValue('--fg').trim();
    const r = s.getBoundingClientRect();
    const n = s.textContent.length;
    const placed = Math.abs(r.left - box.left - cells.length * cw) < 0.5 && Math.abs(r.width - n * cw) < 0.5;
    for (const ch of s.textContent) cells.push([placed ? ch : '?' + ch, fg, st.backgroundColor, st.animationName]);
  }
  out.push(cells);
}
return out;
"""


def _colour(css):
    if css.startswith("#"):
        return RGB_TO_COLOUR.get(tuple(int(css[i:i + 2], 16) for i in (1, 3, 5)))
    nums = [int(float(x)) for x in css[css.index("(") + 1:css.index(")")].split(",")[:3]]
    return RGB_TO_COLOUR.get(tuple(nums))


# A cell of the page: its character, its colours as text-mode colour
# numbers, and whether it blinks.
PageCell = collections.namedtuple("PageCell", "ch fg bg blinks")


def read_screen(browser):
    """What the page shows: 25 rows of 80 PageCells."""
    raw = browser.js(_READ_SCREEN)
    return Screen([[PageCell(ch, _colour(fg), _colour(bg), anim != "none")
                    for ch, fg, bg, anim in row] for row in raw])


def golden_differences(screen, golden, cells=None, limit=12):
    """Cells where the page shows something other than the fixture: the
    character and background always, the foreground and blinking where a
    character can be seen."""
    def problems(r, c):
        got, want_ch, attr = screen.cell(r, c), golden.char(r, c), golden.attr(r, c)
        found = []
        if got.ch != want_ch:
            found.append(f"char {got.ch!r} != {want_ch!r}")
        if got.bg != (attr >> 4) & 7:
            found.append(f"bg {got.bg} != {(attr >> 4) & 7}")
        if want_ch != " ":
            if got.fg != attr & 15:
                found.append(f"fg {got.fg} != {attr & 15}")
            if got.blinks != bool(attr & 0x80):
                found.append(f"blink {got.blinks}")
        return ", ".join(found)
    return cell_differences(problems, cells=cells, limit=limit)


def screen_differences(got, want, cells=None):
    """Cells where two reads of the page differ."""
    def problems(r, c):
        a, b = got.cell(r, c), want.cell(r, c)
        return "" if a == b else f"{a} != {b}"
    return cell_differences(problems, cells=cells)
