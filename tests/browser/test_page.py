"""The web edition in headless Chromium, served from 127.0.0.1: the golden
screens of the terminal tests read back from the page, whole sessions
typed as WebDriver key events, the keys the page keeps from the browser,
waiting without a timer, the paced opening animation, the beep, scaling,
the on-screen keys, the exit and a new start, and the downloads against
threephase-report's own files.

THREEPHASE_SITE names the built site folder, THREEPHASE_REPORT the
threephase-report program, THREEPHASE_CHROMEDRIVER the chromedriver to
drive the browser with.
"""

import os
import re
import tempfile
import time
import unittest

from page import Browser, Keys, Server, golden_differences, read_screen, screen_differences
from testkit.programs import REPORT, WORKED_EXAMPLE, run
from testkit.screens import ABOUT_CELLS, CREDIT_LINE, SOURCE_STATUS, glyph, golden

SITE = os.environ.get("THREEPHASE_SITE", "")
PROBE = os.environ.get("THREEPHASE_PROBE", "")


def report_files(circuit=WORKED_EXAMPLE):
    """threephase-report's own files for `circuit`, by the names the page
    gives them: the tables of each format, the pictures of --plots with
    --beta all and the file of --report."""
    def report(*args):
        return run([REPORT, *circuit, *args], check=True).stdout

    def read(path):
        with open(path, "rb") as f:
            return f.read()

    files = {"threephase.txt": report(), "threephase.csv": report("--format", "csv"),
             "threephase-ru.csv": report("--format", "csv", "--csv-style", "ru"),
             "threephase.json": report("--format", "json")}
    with tempfile.TemporaryDirectory() as scratch:
        plots, html = os.path.join(scratch, "plots"), os.path.join(scratch, "report.html")
        report("--plots", plots, "--beta", "all")
        report("--report", html)
        for name in os.listdir(plots):
            files[name] = read(os.path.join(plots, name))
        files["threephase-report.html"] = read(html)
    return files


# Everything the page asks of the browser's timers, counted from before the
# page's own scripts run; and the tones it starts.
INSTRUMENT = """
window.__calls = {timeout: 0, interval: 0, frame: 0};
for (const [name, key] of [['setTimeout', 'timeout'], ['setInterval', 'interval'],
                           ['requestAnimationFrame', 'frame']]) {
  const original = window[name].bind(window);
  window[name] = (...args) => { window.__calls[key] += 1; return original(...args); };
}
window.__tones = [];
const originalOscillator = AudioContext.prototype.createOscillator;
AudioContext.prototype.createOscillator = function () {
  const o = originalOscillator.call(this);
  const start = o.start.bind(o), stop = o.stop.bind(o);
  const tone = {type: null, frequency: null, start: null, stop: null};
  window.__tones.push(tone);
  o.start = (when) => { tone.type = o.type; tone.frequency = o.frequency.value;
                        tone.start = when; start(when); };
  o.stop = (when) => { tone.stop = when; stop(when); };
  return o;
};
window.__log = [];
const originalLog = console.log.bind(console);
console.log = (...args) => { window.__log.push(args.join(' ')); originalLog(...args); };
"""


class PageTest(unittest.TestCase):
    # Each test starts a browser of its own: one ctest each, run side by side.
    CTEST_PER_TEST = True

    width, height = 1024, 768

    site = SITE

    def setUp(self):
        if not self.site or not os.path.exists(os.path.join(self.site, "index.html")):
            self.fail(f"no page at {self.site!r}")
        self.server = Server(self.site)
        self.addCleanup(self.server.close)
        self.browser = Browser(self.width, self.height)
        self.addCleanup(self.browser.close)
        self.browser.before_load(INSTRUMENT)
        self.browser.driver.get(self.server.url)
        self.browser.js("window.__notReloaded = true")
        self.loaded()

    def loaded(self):
        self.shows("shell_main_menu")

    # -- looking -----------------------------------------------------------

    def screen(self):
        return read_screen(self.browser)

    def wait(self, predicate, what, timeout=10.0):
        deadline = time.monotonic() + timeout
        while True:
            screen = self.screen()
            if predicate(screen):
                return screen
            if time.monotonic() > deadline:
                self.fail(f"timed out waiting for {what}; screen:\n{screen}")
            time.sleep(0.05)

    def shows(self, name, cells=None, timeout=10.0):
        """Waits until the page shows the fixture, every cell of it."""
        want = golden(name)
        deadline = time.monotonic() + timeout
        while True:
            screen = self.screen()
            diffs = golden_differences(screen, want, cells)
            if not diffs:
                return screen
            if time.monotonic() > deadline:
                self.fail(f"{name} not on the page:\n" + "\n".join(diffs) + f"\n{screen}")
            time.sleep(0.05)

    def unchanged(self, before, cells=None):
        self.wait(lambda s: not screen_differences(s, before, cells), "the screen back as it was")

    # -- typing --------------------------------------------------------------

    def press(self, *keys):
        self.browser.keys(*keys)

    def enter(self, *values):
        for v in values:
            if v:
                self.press(v)
            self.press(Keys.ENTER)

    def about_over(self, before):
        self.press(Keys.F5)
        self.shows("about_over_main_menu", cells=ABOUT_CELLS)
        self.assertEqual(screen_differences(self.screen(), before, lambda r, c: not ABOUT_CELLS(r, c)),
                         [], "the about window changed what lies outside it")
        self.press(Keys.ENTER)
        self.unchanged(before)

    def not_reloaded(self):
        self.assertTrue(self.browser.js("return window.__notReloaded === true"), "the page reloaded")
        self.assertEqual(len(self.browser.driver.window_handles), 1, "another window opened")

    def enter_worked_example(self):
        self.shows("shell_main_menu")
        self.press(Keys.ENTER)
        # The EMF from the numeric keypad.
        self.enter(Keys.NUMPAD1 + Keys.NUMPAD0 + Keys.NUMPAD0, "1", "1", "2", "1")
        self.wait(lambda s: s.text(20, 52, 11) == "Принять это", "the check dialog")
        self.assertEqual(self.screen().text(15, 16, 52),
                         "║   100   ║   1     │  1      ║   2     │   1      ║")
        self.press(Keys.ENTER)
        self.shows("shell_main_menu")
        self.press(Keys.ARROW_DOWN, Keys.ENTER)
        self.enter("10", "", "", "", "", "")
        self.wait(lambda s: s.cell(21, 45)[1:3] == (0, 7), "the load check dialog")
        self.press(Keys.ARROW_UP, Keys.ENTER)
        self.shows("shell_main_menu")


class Screens(PageTest):
    """The golden screens of the terminal sessions, reached the same way."""

    def test_menu_help_about_and_the_incomplete_data_message(self):
        before = self.screen()
        self.assertFalse(self.browser.driver.find_element("id", "cursor").is_displayed(),
                         "the program hides the cursor")
        self.press(Keys.F1)
        self.shows("help_menu_over_main_menu")
        self.press(Keys.F5)
        self.shows("about_over_help_menu")
        self.press("q")
        self.shows("help_menu_over_main_menu")
        self.press(Keys.ESCAPE)
        self.shows("shell_main_menu")
        self.about_over(before)
        self.press(Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ENTER)
        self.shows("shell_data_incomplete")
        self.press("ж")  # any key, a Cyrillic letter too
        self.wait(lambda s: s.cell(13, 20)[1:3] == (0, 7) and s.text(10, 35, 10) == "Что делать",
                  "the menu back, its bar on entry 3")

    def test_the_source_form_with_its_bar_help_check_and_element_dialogs(self):
        self.press(Keys.ENTER)
        self.enter("220")
        self.press("1000", Keys.ENTER)
        self.shows("entry_message_bar")
        self.press(Keys.ESCAPE)
        self.wait(lambda s: s.text(25) == SOURCE_STATUS, "the status line back")
        self.press(Keys.SUBTRACT + "5", Keys.ENTER)  # the keypad's minus
        self.wait(lambda s: s.text(25, 16, 12) == "Вводимое зна", "the sign message")
        self.press("x")
        self.wait(lambda s: s.text(25) == SOURCE_STATUS, "the status line back")
        self.press("0.6", Keys.BACKSPACE, "5")
        self.wait(lambda s: s.text(15, 30, 5) == "0.5▄ ", "the corrected value")
        self.press(Keys.ENTER)
        self.press("1", Keys.F1)
        self.shows("entry_source_help")
        self.press(Keys.ESCAPE)
        before = self.wait(lambda s: s.text(15, 39, 3) == "1▄ " and s.text(11, 5, 1) == " ",
                           "the form after the help")
        self.about_over(before)
        self.press(".2", Keys.ENTER)
        self.enter("3")
        self.press("4.5")
        self.shows("entry_source_form")
        self.press(Keys.ENTER)
        self.shows("entry_source_check")
        self.press(Keys.ARROW_DOWN, Keys.ENTER, "-4.")
        self.shows("entry_source_element")
        self.press(Keys.F10)
        self.shows("shell_exit")
        self.not_reloaded()

    def test_the_load_form_with_its_help_and_branch_dialog(self):
        self.press(Keys.ARROW_DOWN, Keys.ENTER)
        self.enter("10", "4")
        self.wait(lambda s: s.text(12, 42, 3) == "0.1", "the loss tangent")
        self.press(Keys.F1)
        self.shows("entry_load_help")
        self.press("a")
        self.wait(lambda s: s.text(12, 52, 2) == "▄ " and s.text(9, 5, 1) == " ",
                  "the form after the help")
        self.press(Keys.ENTER)
        self.wait(lambda s: s.text(14, 22, 2) == "▄ ", "Rвн skipped")
        # Z1 again through the dialog, then the values of the fixture, some
        # from the keypad.
        self.enter("", "", "")
        self.wait(lambda s: s.cell(21, 45)[1:3] == (0, 7), "the check dialog on its second item")
        self.press(Keys.ARROW_DOWN, Keys.ENTER)  # repeat the input
        self.wait(lambda s: s.text(12, 22, 2) == "▄ " and s.text(12, 42, 3) != "0.1", "the fresh form")
        self.enter("10", "", "", "20", "5", "8")
        self.press(Keys.NUMPAD2 + Keys.DECIMAL + Keys.NUMPAD5)
        self.shows("entry_load_form")
        self.press(Keys.ENTER, Keys.ARROW_UP, Keys.ENTER, "1.95")  # branch 2
        self.shows("entry_load_branch")


class Session(PageTest):
    """The whole assignment: both forms, all four pages, help, about, the
    exit, a new start, and F1, F5 and F10 kept from the browser."""

    def test_worked_example_on_every_page_then_the_exit_and_a_new_start(self):
        self.browser.js("""
            window.__keys = [];
            window.addEventListener('keydown', e => window.__keys.push([e.key, e.defaultPrevented]));
        """)
        self.enter_worked_example()
        self.press(Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ENTER)
        screen = self.shows("results_phase_a")
        self.assertEqual(screen.text(12, 23, 8), "   90.54")
        self.assertEqual(screen.text(21, 49, 21), "   29.69      -22.071")
        for title, angle in [(" Фаза B ", "-125.194"), (" Фаза C ", " 114.806")]:
            self.press(Keys.PAGE_DOWN)
            screen = self.wait(lambda s: s.text(6, 37, 8) == title, title)
            self.assertEqual(screen.text(12, 35, 8), angle)
        self.press(Keys.ARROW_DOWN)
        self.shows("results_neutral")
        self.press(Keys.PAGE_UP, Keys.ARROW_UP, Keys.PAGE_UP)
        before = self.shows("results_phase_a")
        self.press(Keys.F1)
        self.shows("results_help_over_phase_a")
        self.press(Keys.ESCAPE)
        self.shows("results_phase_a")
        self.about_over(before)
        self.press(Keys.F10)
        self.shows("shell_exit")
        self.assertIn(CREDIT_LINE, self.screen().text(2))

        # The exit screen stays with a button to start again, and keys do
        # nothing meanwhile.
        restart = self.browser.driver.find_element("id", "restart")
        self.assertTrue(restart.is_displayed())
        exit_screen = self.screen()
        self.press(Keys.ESCAPE, "1", Keys.F5, Keys.F1)
        time.sleep(0.3)
        self.assertEqual(self.screen(), exit_screen)
        for key in ("F1", "F5", "F10"):
            pressed = [p for k, p in self.browser.js("return window.__keys") if k == key]
            self.assertTrue(pressed, f"{key} never reached the page")
            self.assertTrue(all(pressed), f"{key} went on to the browser")
        self.not_reloaded()
        restart.click()
        self.shows("shell_main_menu")
        self.assertFalse(restart.is_displayed())
        self.assertFalse(self.browser.driver.find_element("id", "downloads").is_displayed(),
                         "the last run's downloads are withdrawn")
        # A fresh program: no data entered.
        self.press(Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ENTER)
        self.shows("shell_data_incomplete")
        self.press(Keys.ENTER)
        self.press(Keys.ARROW_DOWN, Keys.ENTER)  # entry 4: the exit as by F10
        self.shows("shell_exit")
        self.not_reloaded()


class Waiting(PageTest):
    def test_everything_the_page_loads_comes_from_its_own_folder(self):
        names = self.browser.js("return performance.getEntriesByType('resource').map(e => e.name)")
        self.assertTrue(any(n.endswith("/threephase.wasm") for n in names), names)
        self.assertEqual([n for n in names if not n.startswith(self.server.url)], [])

    def test_opened_from_the_disk_as_a_folder_handed_out(self):
        self.browser.driver.get("file://" + os.path.abspath(os.path.join(self.site, "index.html")))
        before = self.shows("shell_main_menu")
        scripts = self.browser.js("return [...document.scripts].map(s => s.src)")
        self.assertTrue(any(s.endswith("/threephase-file.js") for s in scripts), scripts)
        self.about_over(before)

    def test_no_timer_while_waiting_and_the_page_answers(self):
        calls = self.browser.js("return Object.assign({}, window.__calls)")
        started = time.monotonic()
        time.sleep(2)
        answered = time.monotonic()
        self.assertEqual(self.browser.js("return 6 * 7"), 42)
        self.assertLess(time.monotonic() - answered, 1.0, "the page is busy")
        self.assertEqual(self.browser.js("return window.__calls"), calls,
                         f"timers or frames asked for while waiting {answered - started:.1f} s")
        # A key still wakes the program at once.
        self.press(Keys.ARROW_DOWN)
        self.wait(lambda s: s.cell(12, 20)[1:3] == (0, 7), "the bar on entry 2", timeout=2)

    def test_the_opening_animation_is_paced_as_in_the_terminal(self):
        self.browser.js("""
            window.__frames = [];
            new MutationObserver(() => {
              const text = [...document.querySelectorAll('#screen > div')]
                  .slice(6, 19).map(r => r.textContent).join('');
              window.__frames.push([performance.now(), text]);
            }).observe(document.getElementById('screen'),
                       {subtree: true, childList: true, characterData: true, attributes: true});
        """)
        self.press(Keys.ENTER)
        self.wait(lambda s: s.text(15, 20, 2) == "▄ ", "the source form")
        frames = self.browser.js("return window.__frames")
        distinct = []
        for t, text in frames:
            if not distinct or distinct[-1][1] != text:
                distinct.append((t, text))
        # The form's window, 13 rows by 67, grows in nine frames of 4,129
        # cells in all, at 64 microseconds a cell: 264 ms.
        self.assertGreaterEqual(len(distinct), 5, "the window did not grow frame by frame")
        span = distinct[-1][0] - distinct[0][0]
        self.assertGreater(span, 0.8 * 264, "the animation ran faster than the terminal's")
        self.assertLess(span, 3 * 264, "the animation dragged")


    def test_f5_in_the_middle_of_the_opening_animation(self):
        self.press(Keys.ENTER, Keys.F5)
        # About comes at the next safe point, between two frames: the form's
        # window, outside the about window, has not reached its left edge.
        screen = self.shows("about_over_main_menu", cells=ABOUT_CELLS)
        self.assertNotEqual(screen.text(12, 7, 1), "║", "about came only after the animation")
        self.press(Keys.ENTER)
        screen = self.wait(lambda s: s.text(15, 20, 2) == "▄ ", "the source form")
        self.assertEqual(screen.text(12, 7, 1), "║", "the animation went on where it stopped")


class Looks(PageTest):
    def test_only_the_rows_that_change_are_repainted(self):
        before = self.screen()
        self.browser.js("""
            window.__touched = new Set();
            const rows = [...document.querySelectorAll('#screen > div')];
            new MutationObserver(records => {
              for (const r of records) {
                const node = r.target.nodeType === 1 ? r.target : r.target.parentNode;
                window.__touched.add(rows.findIndex(row => row.contains(node)));
              }
            }).observe(document.getElementById('screen'),
                       {subtree: true, childList: true, characterData: true, attributes: true});
        """)
        self.press(Keys.ARROW_DOWN)
        after = self.wait(lambda s: s.cell(12, 20)[1:3] == (0, 7), "the bar on entry 2")
        time.sleep(0.3)
        touched = sorted(self.browser.js("return [...window.__touched]"))
        changed = sorted({r - 1 for r in range(1, 26) for c in range(1, 81)
                          if after.cell(r, c) != before.cell(r, c)})
        # The bar leaves entry 1 for entry 2: those two rows alone.
        self.assertEqual(changed, [10, 11])
        self.assertEqual(touched, changed)

    def pixels(self):
        from PIL import Image
        import io
        png = self.browser.driver.find_element("id", "screen").screenshot_as_png
        return Image.open(io.BytesIO(png)).convert("RGB")

    def test_box_lines_join_and_the_screen_keeps_its_shape_at_any_size(self):
        for width, height in [(1024, 768), (700, 500), (1500, 600), (500, 900)]:
            self.browser.driver.set_window_size(width, height)
            time.sleep(0.3)
            box = self.browser.js("""
                const r = document.getElementById('screen').getBoundingClientRect();
                return [r.width, r.height, innerWidth, innerHeight, devicePixelRatio];
            """)
            w, h, vw, vh, ratio = box
            self.assertAlmostEqual(w / h, 80 / 50, places=3, msg=f"{width}x{height}")
            self.assertLessEqual(w, vw)
            self.assertLessEqual(h, vh)
            # One device pixel more per cell would not fit.
            self.assertTrue((w / 80 + 1 / ratio) * 80 > vw or (w / 80 + 1 / ratio) * 50 > vh,
                            f"the screen could be larger at {width}x{height}")
            self.assertEqual((w / 80 * ratio) % 1, 0, "a cell is a whole number of pixels")

            # The main menu's frame: its bottom line (row 15, columns 18
            # to 63) runs in white without a gap from corner to corner, and
            # so does its left edge down rows 10 to 15.
            image = self.pixels()
            cw = image.width / 80
            ch = image.height / 25
            white = lambda p: min(p) > 200

            def runs_unbroken(points):
                return all(any(white(image.getpixel((x, y))) for x, y in group) for group in points)

            bottom = [[(x, int(14 * ch + dy)) for dy in range(int(ch))] for x in
                      range(int(17 * cw + cw / 2), int(62 * cw + cw / 2))]
            left = [[(int(17 * cw + dx), y) for dx in range(int(cw))] for y in
                    range(int(9 * ch + ch / 2), int(14 * ch + ch / 2))]
            self.assertTrue(runs_unbroken(bottom), f"a gap in the bottom frame line at {width}x{height}")
            self.assertTrue(runs_unbroken(left), f"a gap in the left frame line at {width}x{height}")
        self.shows("shell_main_menu")
        self.not_reloaded()

    def test_the_beep_is_a_short_tone(self):
        self.assertEqual(self.browser.js("return window.__tones.length"), 0)
        self.press(Keys.ENTER, "1000", Keys.ENTER)
        self.shows("entry_message_bar", cells=lambda r, c: r == 25)
        tones = self.browser.js("return window.__tones")
        self.assertEqual(len(tones), 1)
        tone = tones[0]
        self.assertEqual(tone["frequency"], 800)
        self.assertAlmostEqual(tone["stop"] - tone["start"], 0.2, places=3)


class TouchKeys(PageTest):
    def test_buttons_for_a_device_without_a_keyboard(self):
        keys = self.browser.driver.find_element("id", "touch-keys")
        self.assertFalse(keys.is_displayed(), "buttons on a device with a mouse")
        self.browser.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                            {"enabled": True, "maxTouchPoints": 1})
        self.assertTrue(keys.is_displayed())
        # The screen makes room for them.
        bottom, height = self.browser.js("""
            return [document.getElementById('touch-keys').getBoundingClientRect().bottom,
                    innerHeight];""")
        self.assertLessEqual(bottom, height)
        button = lambda name: keys.find_element("css selector", f"button[data-key='{name}']")
        names = [b.get_attribute("data-key") for b in keys.find_elements("css selector", "button")]
        # The keys of the menus, pages and windows, and those a form needs.
        self.assertEqual(sorted(names), sorted(["F1", "F5", "F10", "Escape", "Enter", "ArrowUp",
                                                "ArrowDown", "ArrowLeft", "ArrowRight", "PageUp",
                                                "PageDown", "Backspace", ".", "-"] +
                                               [str(d) for d in range(10)]))
        button("F1").click()
        self.shows("help_menu_over_main_menu")
        button("F5").click()
        self.shows("about_over_help_menu")
        button("Escape").click()
        self.shows("help_menu_over_main_menu")
        button("Enter").click()
        self.shows("shell_main_menu")
        button("ArrowDown").click()
        self.wait(lambda s: s.cell(12, 20)[1:3] == (0, 7), "the bar on entry 2")
        button("ArrowUp").click()
        self.shows("shell_main_menu")
        # A number typed into the source form by the buttons alone.
        button("Enter").click()
        self.wait(lambda s: s.text(15, 20, 2) == "▄ ", "the source form")
        for name in ["1", "2", "Backspace", "0", ".", "5"]:
            button(name).click()
        self.wait(lambda s: s.text(15, 20, 5) == "10.5▄", "10.5 typed")
        # The screen keeps the focus: the keyboard goes on working.
        self.press(Keys.BACKSPACE, "7")
        self.wait(lambda s: s.text(15, 20, 5) == "10.7▄", "10.7 typed")
        button("F10").click()
        self.shows("shell_exit")


class Working(PageTest):
    def test_the_circuit_and_the_steps_for_the_load_factor_picked(self):
        js = self.browser.js
        driver = self.browser.driver
        button, panel = driver.find_element("id", "show-working"), driver.find_element("id", "working")
        self.assertFalse(button.is_displayed(), "the working offered before any results")
        self.enter_worked_example()
        self.press(Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ENTER)
        self.shows("results_phase_a")
        self.wait(lambda s: js("return !!document.querySelector('#working .steps').textContent"),
                  "the working once results are computed")
        # Closed until the student opens it from the bar.
        self.assertFalse(panel.is_displayed())
        button.click()
        self.assertTrue(panel.is_displayed())
        self.assertEqual(button.get_attribute("aria-expanded"), "true")
        # The circuit drawn: Z2 of the worked example is absent.
        ids = js("return [...document.querySelectorAll('#working svg g[id]')].map(g => g.id)")
        for ident in ("node-N", "node-n", "neutral", "voltage-UnN", "load-A-Z1", "current-IN"):
            self.assertIn(ident, ids)
        self.assertNotIn("load-A-Z2", ids)
        for beta in ("1", "0", "10"):
            if beta != "1":  # β = 1 is the one shown first
                js("const p = document.getElementById('working-beta');"
                   "p.value = arguments[0]; p.dispatchEvent(new Event('change'));", beta)
            steps = js("return document.querySelector('#working .steps').textContent")
            self.assertIn(f"Ход решения, β = {beta}", steps)
            # Every polar form threephase-report --working writes is there.
            text = run([REPORT, *WORKED_EXAMPLE, "--working", "--beta", beta], check=True).stdout.decode()
            polar = re.findall(r"[−\d.·^]+∠[−\d.·^]+°", text)
            self.assertGreater(len(polar), 10)
            for value in polar:
                self.assertIn(value.replace("·10^", "·10"), steps.replace(" ", ""), beta)
            # Laid out as mathematics: a fraction's numerator over its denominator.
            fractions = js("""return [...document.querySelectorAll('#working mfrac')].map(f => {
                const [n, d] = [...f.children].map(c => c.getBoundingClientRect());
                return f.getBoundingClientRect().height > 0 && n.bottom <= d.top + 0.5; })""")
            self.assertGreater(len(fractions), 4)
            self.assertTrue(all(fractions), fractions)
        self.assertIn("фаза A разомкнута", js(
            "const p = document.getElementById('working-beta'); p.value = '0';"
            "p.dispatchEvent(new Event('change'));"
            "return document.querySelector('#working .steps').textContent"))


class Downloads(PageTest):
    def test_the_files_are_threephase_reports_own(self):
        report = self.browser.driver.find_element("id", "report")
        self.assertFalse(report.is_displayed(), "downloads before any results")
        self.enter_worked_example()
        self.assertFalse(report.is_displayed(), "downloads before the results were computed")
        self.press(Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ENTER)
        self.shows("results_phase_a")
        self.assertTrue(report.is_displayed())
        self.browser.driver.find_element("id", "show-pictures").click()
        self.browser.driver.find_element("css selector", "#downloads summary").click()
        links = self.browser.driver.find_elements("css selector", "#downloads a")

        want = report_files()
        self.assertEqual(sorted(l.get_attribute("download") for l in links), sorted(want))

        for link in links:
            link.click()
            time.sleep(0.1)  # the browser drops downloads that come too fast
        folder = self.browser.downloads
        deadline = time.monotonic() + 20
        while True:
            got = {n for n in os.listdir(folder) if not n.endswith(".crdownload")}
            if got >= set(want) or time.monotonic() > deadline:
                break
            time.sleep(0.1)
        self.assertEqual(got, set(want))
        for name, data in want.items():
            with open(os.path.join(folder, name), "rb") as f:
                self.assertEqual(f.read(), data, f"{name} differs from threephase-report's")
        # The program went on meanwhile.
        self.press(Keys.PAGE_DOWN)
        self.wait(lambda s: s.text(6, 37, 8) == " Фаза B ", "phase B")


    def offered_csv(self):
        """The page's threephase.csv as it stands, or None without one."""
        return self.browser.js("""
            const a = [...document.querySelectorAll('#downloads a')]
                .find(a => a.download === 'threephase.csv');
            if (!a || document.getElementById('report').hidden) return null;
            const x = new XMLHttpRequest();
            x.open('GET', a.href, false);
            x.send();
            return x.responseText;""")

    def test_the_files_follow_the_inputs_not_the_last_results(self):
        def report_csv(emf):
            return run([REPORT, "--emf", emf, "--line", "1,1", "--neutral", "2,1", "--z1", "10,0,0,0",
                        "--format", "csv"], check=True).stdout.decode()

        self.enter_worked_example()
        self.press(Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ENTER)
        self.shows("results_phase_a")
        self.assertEqual(self.offered_csv(), report_csv("100"))
        self.press(Keys.ESCAPE)
        # The source form anew: the EMF of 100 V is gone from the inputs.
        self.press(Keys.ARROW_UP, Keys.ARROW_UP, Keys.ENTER)
        self.wait(lambda s: s.text(25) == SOURCE_STATUS, "the source form")
        self.enter("200")
        self.wait(lambda s: "║   200   ║   ▄" in s.text(15), "the EMF taken")
        self.assertIsNone(self.offered_csv(), "the 100 V files while the form holds 200 V")
        self.enter("1", "1", "2", "1")
        self.wait(lambda s: s.text(20, 52, 11) == "Принять это", "the check dialog")
        self.press(Keys.ENTER)
        self.assertIsNone(self.offered_csv(), "the 100 V files for the 200 V circuit")
        self.press(Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ENTER)
        self.wait(lambda s: "Фаза А" in s.text(6), "the results")
        self.wait(lambda s: self.offered_csv() is not None, "the new files")
        self.assertEqual(self.offered_csv(), report_csv("200"))


class Probe(PageTest):
    """The browser backend alone: every code and attribute it paints, and
    the keys it hands over, as the terminal probe shows them for the
    terminal."""

    site = PROBE

    def loaded(self):
        self.wait(lambda s: s.text(18, 1, 13) == "browser probe", "the probe's chart")

    def test_every_code_and_attribute_as_painted(self):
        screen = self.screen()
        wrong = []
        for code in range(256):
            got = screen.cell(code // 16 + 1, code % 16 + 1)
            if got != (glyph(code), 7, 0, False):
                wrong.append(f"code {code}: {got} != {glyph(code)!r} grey on black")
        for attr in range(256):
            got = screen.cell(attr // 16 + 1, attr % 16 + 21)
            want = ("#", attr & 15, (attr >> 4) & 7, bool(attr & 0x80))
            if got != want:
                wrong.append(f"attribute {attr:02x}: {got} != {want}")
        self.assertEqual(wrong, [])
        # The cursor under cell (20, 5), blinking; the program's screens hide it.
        cursor, cell = self.browser.js("""
            const box = e => { const r = e.getBoundingClientRect(); return [r.left, r.bottom, r.width]; };
            const screen = box(document.getElementById('screen'));
            const cw = screen[2] / 80;
            return [box(document.getElementById('cursor')), [screen[0] + 4 * cw, screen[1] - 5 * 2 * cw, cw]];""")
        self.assertEqual(cursor[0], cell[0])
        self.assertEqual(cursor[2], cell[2])
        self.assertAlmostEqual(cursor[1], cell[1], delta=cell[2] / 2)

    def test_keys_arrive_as_the_terminal_delivers_them(self):
        from selenium.webdriver.common.action_chains import ActionChains
        sent = [
            (Keys.F1, "0:59"), (Keys.F2, "0:60"), (Keys.F3, "0:61"), (Keys.F4, "0:62"),
            (Keys.F5, "0:63"), (Keys.F6, "0:64"), (Keys.F7, "0:65"), (Keys.F8, "0:66"),
            (Keys.F9, "0:67"), (Keys.F11, None), (Keys.F12, None),
            (Keys.ARROW_UP, "0:72"), (Keys.ARROW_DOWN, "0:80"), (Keys.ARROW_LEFT, "0:75"),
            (Keys.ARROW_RIGHT, "0:77"), (Keys.PAGE_UP, "0:73"), (Keys.PAGE_DOWN, "0:81"),
            (Keys.HOME, "0:71"), (Keys.END, "0:79"), (Keys.INSERT, "0:82"), (Keys.DELETE, "0:83"),
            (Keys.ENTER, "13"), (Keys.ESCAPE, "27"), (Keys.BACKSPACE, "8"), (Keys.TAB, "9"),
            ("0", "48"), ("9", "57"), (".", "46"), (",", "44"), ("-", "45"), (" ", "32"),
            (Keys.NUMPAD0, "48"), (Keys.NUMPAD7, "55"), (Keys.DECIMAL, "46"), (Keys.SUBTRACT, "45"),
            (Keys.ADD, "43"), (Keys.MULTIPLY, "42"), (Keys.DIVIDE, "47"),
            ("a", "97"), ("Z", "90"), ("Ж", "134"), ("я", "239"), ("ё", "241"), ("€", None),
        ]
        for key, _ in sent:
            self.press(key)
        sent = list(sent)
        # Shifted function and cursor keys name nothing, as on a terminal;
        # with Ctrl the key is the browser's.
        for modifier, key in [(Keys.SHIFT, Keys.F1), (Keys.SHIFT, Keys.ARROW_DOWN),
                              (Keys.CONTROL, "a"), (Keys.ALT, "x")]:
            ActionChains(self.browser.driver).key_down(modifier).send_keys(key).key_up(modifier).perform()
        # The keypad with Num Lock off: still the characters printed on it.
        for key, code, vk in [("Home", "Numpad7", 36), ("Clear", "Numpad5", 12),
                              ("Delete", "NumpadDecimal", 46)]:
            for kind in ("rawKeyDown", "keyUp"):
                self.browser.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
                    "type": kind, "key": key, "code": code, "windowsVirtualKeyCode": vk})
        sent += [(None, "55"), (None, "53"), (None, "46")]
        self.press(Keys.F10)
        self.wait(lambda s: "key 0:68" in self.browser.js("return window.__log"), "the probe's F10",
                  timeout=5)
        got = [line[4:] for line in self.browser.js("return window.__log") if line.startswith("key ")]
        self.assertEqual(got, [code for _, code in sent if code] + ["0:68"])
        self.assertTrue(self.browser.driver.find_element("id", "restart").is_displayed())
        self.not_reloaded()


if __name__ == "__main__":
    unittest.main()
