"""The results beside the web edition's screen in headless Chromium: the
pictures for a chosen load factor, the ZIP of every file and the printable
report against threephase-report's own files, the print; the loading state
and the failures, the program's first screen drawn before the program has
come and the keys typed meanwhile; the service worker and the manifest.

The same environment as test_page.py.
"""

import base64
import io
import os
import shutil
import subprocess
import tempfile
import time
import unittest
import zipfile

from page import Browser, Keys, Server, golden_differences, screen_differences
from test_page import INSTRUMENT, SITE, PageTest, golden, report_files

# The contents of a blob: or same-origin URL, as bytes.
FETCH_BYTES = """
const x = new XMLHttpRequest();
x.open('GET', arguments[0], false);
x.overrideMimeType('text/plain; charset=x-user-defined');
x.send();
return [...x.responseText].map(c => c.charCodeAt(0) & 0xff);
"""


def pdf_pages_and_text(pdf):
    """The page count and the text of each page of a PDF, by poppler."""
    with tempfile.NamedTemporaryFile(suffix=".pdf") as f:
        f.write(pdf)
        f.flush()
        info = subprocess.run(["pdfinfo", f.name], check=True, capture_output=True, text=True).stdout
        pages = int(next(l.split()[1] for l in info.splitlines() if l.startswith("Pages:")))
        text = subprocess.run(["pdftotext", "-layout", f.name, "-"], check=True,
                              capture_output=True, text=True).stdout
    return pages, text.split("\f")[:pages]


class Results(PageTest):
    width, height = 1280, 800

    def setUp(self):
        super().setUp()
        self.enter_worked_example()
        self.press(Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ENTER)
        self.shows("results_phase_a")
        self.want = report_files()

    def fetch(self, url):
        return bytes(self.browser.js(FETCH_BYTES, url))

    def element(self, id_):
        return self.browser.driver.find_element("id", id_)

    def test_the_bar_in_view_and_the_pictures_of_the_chosen_load_factor(self):
        # On a laptop's window the bar is in view under the whole screen,
        # without a scrollbar.
        screen, bar, room = self.browser.js("""
            const box = id => document.getElementById(id).getBoundingClientRect();
            return [box('screen').toJSON(), box('report-bar').toJSON(),
                    [innerWidth, innerHeight, document.documentElement.scrollHeight,
                     document.documentElement.scrollWidth]];""")
        width, height, scroll_height, scroll_width = room
        self.assertGreaterEqual(screen["top"], 0)
        self.assertLessEqual(screen["bottom"], bar["top"] + 0.5)
        self.assertLessEqual(bar["bottom"], height)
        self.assertLessEqual(scroll_height, height, "the page scrolls")
        self.assertLessEqual(scroll_width, width, "the page scrolls sideways")
        pictures = self.element("pictures")
        self.assertFalse(pictures.is_displayed())
        self.element("show-pictures").click()
        self.assertTrue(pictures.is_displayed())
        self.assertEqual(self.element("show-pictures").get_attribute("aria-expanded"), "true")

        def shown(id_):
            image = self.element(id_)
            self.browser.driver.execute_script("arguments[0].scrollIntoView()", image)
            deadline = time.monotonic() + 5
            while not self.browser.js("return arguments[0].complete && arguments[0].naturalWidth > 0",
                                      image):
                self.assertLess(time.monotonic(), deadline, f"{id_} never drawn")
                time.sleep(0.05)
            return self.fetch(image.get_attribute("src"))

        for curve in ("curves-voltages", "curves-currents"):
            self.assertEqual(shown(curve), self.want[curve + ".svg"], curve)
        betas = [b.text for b in self.browser.driver.find_elements("css selector", "#betas button")]
        self.assertEqual(betas, ["0", "0.5", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"])
        # The balanced load at first, then what the student picks.
        for pick in (None, "0", "5", "10"):
            if pick:
                self.browser.driver.find_element("css selector", f"#betas [data-beta='{pick}']").click()
            beta = pick or "1"
            pressed = self.browser.js("return [...document.querySelectorAll('#betas [aria-pressed=true]')]"
                                      ".map(b => b.dataset.beta)")
            self.assertEqual(pressed, [beta])
            for kind in ("voltages", "currents"):
                self.assertEqual(shown(f"vectors-{kind}"), self.want[f"vectors-{kind}-beta-{beta}.svg"],
                                 f"{kind} at β = {beta}")
        # The keys still reach the program.
        self.press(Keys.PAGE_DOWN)
        self.wait(lambda s: s.text(6, 37, 8) == " Фаза B ", "phase B")

    def test_one_zip_of_every_file(self):
        self.element("zip").click()
        path = os.path.join(self.browser.downloads, "threephase.zip")
        deadline = time.monotonic() + 20
        while not os.path.exists(path):
            self.assertLess(time.monotonic(), deadline, "no threephase.zip")
            time.sleep(0.1)
        with zipfile.ZipFile(path) as archive:
            self.assertIsNone(archive.testzip(), "an entry fails its CRC")
            infos = archive.infolist()
            # One folder, each file once, and what the page offers singly.
            names = [i.filename for i in infos]
            self.assertEqual(len(names), len(set(names)), "a file twice")
            self.assertEqual(sorted(names), sorted(f"threephase/{n}" for n in self.offered_names()))
            got = {i.filename.split("/", 1)[1]: archive.read(i) for i in infos}
            for i in infos:
                self.assertEqual(i.compress_type, zipfile.ZIP_STORED)
                self.assertEqual(i.date_time[0], time.localtime().tm_year)
        self.assertEqual(sorted(got), sorted(self.want))
        for name, data in self.want.items():
            self.assertEqual(got[name], data, f"{name} in the ZIP differs from threephase-report's")

    def offered_names(self):
        return self.browser.js("return [...document.querySelectorAll('#downloads a')].map(a => a.download)")

    def test_the_printable_report_in_a_tab(self):
        driver = self.browser.driver
        main = driver.current_window_handle
        link = self.element("printable")
        self.assertTrue(link.is_displayed())
        self.assertFalse(self.browser.js("return arguments[0].hasAttribute('download')", link),
                         "the report is to be opened, not saved")
        link.click()
        deadline = time.monotonic() + 10
        while len(driver.window_handles) < 2:
            self.assertLess(time.monotonic(), deadline, "no tab opened")
            time.sleep(0.05)
        tab = next(h for h in driver.window_handles if h != main)
        driver.switch_to.window(tab)
        self.wait_for(lambda: driver.execute_script("return document.readyState") == "complete",
                      "the report loaded")
        self.assertEqual(driver.title, "Трёхфазная цепь с несимметричной нагрузкой фазы A")
        self.assertEqual(self.fetch(driver.current_url), self.want["threephase-report.html"])
        # Printed from the tab: the report's own pages.
        alone = self.print_pdf()
        driver.close()
        driver.switch_to.window(main)
        self.press(Keys.PAGE_DOWN)
        self.wait(lambda s: s.text(6, 37, 8) == " Фаза B ", "phase B")

        # Printed from the page itself: the same pages, not the screen.
        pages, texts = pdf_pages_and_text(self.print_pdf())
        alone_pages, alone_texts = pdf_pages_and_text(alone)
        self.assertGreaterEqual(pages, 5)
        self.assertEqual(pages, alone_pages)
        self.assertEqual(texts, alone_texts)
        self.assertIn("Исходные данные", texts[0])
        # The diagrams of every load factor, and the working of those shown.
        for title in ("Векторные диаграммы, β = 10", "Ход решения, β = 1"):
            self.assertTrue(any(title in t for t in texts), title)
        self.assertTrue(all(t.strip() for t in texts), "a blank page")
        for screen_text in ("F10-ВЫХОД", "PgDwn", "Графики и диаграммы", "Отчёт для печати"):
            self.assertNotIn(screen_text, "".join(texts))

    def wait_for(self, predicate, what, timeout=10):
        deadline = time.monotonic() + timeout
        while not predicate():
            self.assertLess(time.monotonic(), deadline, f"timed out waiting for {what}")
            time.sleep(0.05)

    def print_pdf(self):
        pdf = self.browser.driver.execute_cdp_cmd("Page.printToPDF", {"preferCSSPageSize": True})
        return base64.b64decode(pdf["data"])


class PrintBeforeResults(PageTest):
    def test_the_print_says_how_to_get_a_report(self):
        pdf = self.browser.driver.execute_cdp_cmd("Page.printToPDF", {"preferCSSPageSize": True})
        pages, texts = pdf_pages_and_text(base64.b64decode(pdf["data"]))
        self.assertEqual(pages, 1)
        self.assertIn("Отчёт печатается после расчёта", " ".join(texts[0].split()))
        self.assertNotIn("Что делать", texts[0])


class Offline(PageTest):
    def test_the_service_worker_serves_the_page_without_a_network(self):
        driver = self.browser.driver
        driver.set_script_timeout(20)
        scope = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            navigator.serviceWorker.ready.then(r => done(r.scope));""")
        self.assertEqual(scope, self.server.url)
        # The manifest an installed app starts from, and its icons.
        manifest = driver.execute_cdp_cmd("Page.getAppManifest", {})
        self.assertEqual(manifest["errors"], [])
        self.assertTrue(manifest["url"].endswith("/manifest.webmanifest"))
        from PIL import Image
        for size in (192, 512):
            png = self.fetch_bytes(f"icon-{size}.png")
            self.assertEqual(Image.open(io.BytesIO(png)).size, (size, size))
        # No server and no network at all.
        self.server.close()
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        driver.refresh()
        before = self.shows("shell_main_menu")
        self.about_over(before)
        self.press(Keys.ENTER)
        self.wait(lambda s: s.text(15, 20, 2) == "▄ ", "the source form, offline")
        # Every file of the page's folder is kept, not only those the first
        # screen needs (the browser's own cache would hide one left out);
        # the copy for the disk and the worker itself are not the page's.
        kept = driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            caches.keys().then(names => caches.open(names[0])).then(c => c.keys())
                .then(requests => done(requests.map(r => new URL(r.url).pathname.split('/').pop())));""")
        folder = set(os.listdir(self.site)) - {"threephase-file.js", "service-worker.js"}
        self.assertEqual(set(kept), folder | {""})

    def fetch_bytes(self, name):
        return bytes(self.browser.js(FETCH_BYTES, self.server.url + name))

    def test_the_copy_on_the_disk_stays_a_page(self):
        self.browser.driver.get("file://" + os.path.abspath(os.path.join(self.site, "index.html")))
        self.shows("shell_main_menu")
        time.sleep(0.5)
        self.assertEqual(self.browser.js("return document.querySelectorAll('link[rel=manifest]').length"), 0)
        self.assertFalse(self.browser.js("return !!(navigator.serviceWorker && navigator.serviceWorker.controller)"))


class Starting(PageTest):
    """The page before the program's first screen, and when it never comes."""

    def setUp(self):
        if not SITE or not os.path.exists(os.path.join(SITE, "index.html")):
            self.fail(f"no page at {SITE!r}")
        self.browser = Browser(self.width, self.height)
        self.addCleanup(self.browser.close)
        self.browser.before_load(INSTRUMENT)

    def serve(self, site=SITE):
        self.server = Server(site)
        self.addCleanup(self.server.close)
        return self.server.url

    def loading_text(self):
        return self.browser.js("""
            const l = document.getElementById('loading');
            return l && l.getClientRects().length ? l.innerText : null;""")

    def test_a_loading_state_at_once_on_a_slow_network(self):
        driver = self.browser.driver
        driver.execute_cdp_cmd("Network.enable", {})
        # About a slow mobile link: 150 ms a round trip, 200 kB/s.
        driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": False, "latency": 150, "downloadThroughput": 200_000, "uploadThroughput": 100_000})
        self.browser.before_load("""
            window.__firstPaint = null;
            new PerformanceObserver(list => {
              for (const e of list.getEntries()) {
                if (e.name === 'first-contentful-paint' && window.__firstPaint === null) {
                  const loading = document.getElementById('loading');
                  const screen = document.getElementById('screen');
                  const shown = !!screen && screen.getClientRects().length > 0 &&
                      getComputedStyle(screen).visibility === 'visible';
                  window.__firstPaint = [e.startTime, loading && loading.innerText,
                                         shown ? screen.textContent : null];
                }
              }
            }).observe({type: 'paint', buffered: true});""")
        driver.set_page_load_timeout(60)
        driver.get(self.serve())
        # While the .wasm is still on its way, the loading state shows, and
        # with it the program's first screen.
        self.assertEqual(self.loading_text(), "Загрузка программы…")
        self.assertEqual(golden_differences(self.screen(), golden("shell_main_menu")), [])
        self.assertFalse(self.browser.js("""return performance.getEntriesByType('resource')
            .some(e => e.name.endsWith('/threephase.wasm') && e.responseEnd > 0)"""))
        self.shows("shell_main_menu", timeout=60)
        # It goes once the program has come.
        deadline = time.monotonic() + 60
        while self.loading_text() is not None:
            self.assertLess(time.monotonic(), deadline, "the loading state stays over the program")
            time.sleep(0.05)
        self.assertTrue(self.browser.js("""return performance.getEntriesByType('resource')
            .some(e => e.name.endsWith('/threephase.wasm') && e.responseEnd > 0)"""))
        painted, text, screen = self.browser.js("return window.__firstPaint")
        arrived = self.browser.js("return performance.getEntriesByType('navigation')[0].responseEnd")
        self.assertEqual(text, "Загрузка программы…", "the first paint is not the loading state")
        # With it, once the page has come whole, the program's first screen;
        # never an empty one.
        self.assertIn(screen, (None, "".join(golden("shell_main_menu").text)), "the screen at the first paint")
        self.assertLess(painted - arrived, 100, "the loading state came later than 100 ms after the page")

    # The program's script held back when the page asks for it, to be let
    # go by window.__release().
    HOLD = """
        window.__release = null;
        const src = Object.getOwnPropertyDescriptor(HTMLScriptElement.prototype, 'src');
        Object.defineProperty(HTMLScriptElement.prototype, 'src', {
          configurable: true,
          get() { return src.get.call(this); },
          set(value) {
            if (!/threephase(-file)?\\.js$/.test(value)) return src.set.call(this, value);
            window.__release = () => src.set.call(this, value);
          },
        });"""

    def held(self, url):
        """The page at `url`, its program held back; its screen as read."""
        self.browser.before_load(self.HOLD)
        self.browser.driver.get(url)
        deadline = time.monotonic() + 10
        while not self.browser.js("return !!window.__release"):
            self.assertLess(time.monotonic(), deadline, "the page never asked for the program")
            time.sleep(0.05)
        return self.screen()

    def test_the_first_paint_is_the_programs_own_first_screen(self):
        for url in (self.serve(), "file://" + os.path.abspath(os.path.join(SITE, "index.html"))):
            before = self.held(url)
            self.assertEqual(golden_differences(before, golden("shell_main_menu")), [], url)
            self.assertEqual(self.loading_text(), "Загрузка программы…", url)
            # The program's first frame, cell for cell the same, writes no
            # row anew.
            self.browser.js("""
                window.__rewritten = 0;
                new MutationObserver(records => { window.__rewritten += records.length; })
                    .observe(document.getElementById('screen'), {subtree: true, childList: true,
                                                                 characterData: true});
                window.__release();""")
            deadline = time.monotonic() + 10
            while not self.browser.js("return performance.getEntriesByName('threephase-first-screen').length"):
                self.assertLess(time.monotonic(), deadline, f"no first screen from the program at {url}")
                time.sleep(0.05)
            self.assertEqual(self.browser.js("return window.__rewritten"), 0, url)
            self.assertEqual(screen_differences(self.screen(), before), [], url)
            self.assertIsNone(self.loading_text(), url)

    def test_keys_typed_before_the_program_has_come_reach_it_in_order(self):
        before = self.held(self.serve())
        # Entry 3 without data: the message; Enter first would open the
        # source form.
        self.press(Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ENTER)
        time.sleep(0.3)
        self.assertEqual(screen_differences(self.screen(), before), [], "the screen changed without the program")
        self.browser.js("window.__release()")
        self.shows("shell_data_incomplete")

    def test_a_missing_wasm_is_explained_in_russian(self):
        site = tempfile.mkdtemp(prefix="threephase-site-")
        self.addCleanup(shutil.rmtree, site, ignore_errors=True)
        shutil.copytree(SITE, site, dirs_exist_ok=True)
        os.remove(os.path.join(site, "threephase.wasm"))
        os.remove(os.path.join(site, "service-worker.js"))
        self.browser.driver.get(self.serve(site))
        deadline = time.monotonic() + 10
        while "Не удалось" not in (self.loading_text() or ""):
            self.assertLess(time.monotonic(), deadline, f"no failure told: {self.loading_text()!r}")
            time.sleep(0.05)
        text = self.loading_text()
        self.assertIn("Не удалось загрузить программу: файл threephase.wasm не получен "
                      "(ответ сервера 404).", text)
        for advice in ("загрузите страницу заново", "в другом браузере", "файл index.html"):
            self.assertIn(advice, text)
        body = self.browser.js("return document.body.innerText")
        for english in ("Aborted", "RuntimeError", "wasm streaming", "both async"):
            self.assertNotIn(english, body)
        again = self.browser.driver.find_element("css selector", "#loading button")
        self.assertEqual(again.text, "Загрузить заново")
        self.assertEqual(self.browser.js("return document.getElementById('loading').getAttribute('role')"),
                         "alert")

    def test_older_browsers_work_or_are_told_why(self):
        url = self.serve()
        # No MediaQueryList.addEventListener: the page listens the older way.
        old = self.browser.before_load("""
            window.__addListener = 0;
            Object.defineProperty(MediaQueryList.prototype, 'addEventListener', {value: undefined});
            const add = MediaQueryList.prototype.addListener;
            MediaQueryList.prototype.addListener = function (f) { window.__addListener += 1; return add.call(this, f); };""")
        self.browser.driver.get(url)
        before = self.shows("shell_main_menu")
        self.about_over(before)
        self.assertGreaterEqual(self.browser.js("return window.__addListener"), 1)
        self.browser.forget_before_load(old)
        # No WebAssembly at all: said in Russian, with what to do.
        self.browser.before_load("delete window.WebAssembly;")
        self.browser.driver.get(url + "?again")
        deadline = time.monotonic() + 10
        while "не может" not in (self.loading_text() or ""):
            self.assertLess(time.monotonic(), deadline, f"nothing told: {self.loading_text()!r}")
            time.sleep(0.05)
        self.assertIn("Этот браузер не может запустить программу.", self.loading_text())
        self.assertIn("в свежей версии", self.loading_text())


if __name__ == "__main__":
    unittest.main()
